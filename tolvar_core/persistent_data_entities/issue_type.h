#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Kind of an issue message.
// The number is the stored and transmitted form.
class IssueType {
    Q_GADGET

public:
    enum Value : qint8 {
        Task = 1,
        Subtask = 2,
        Bug = 3,
        Epic = 4,
        Story = 5,
        FeatureRequest = 6,
        MergeRequest = 7,
    };
    Q_ENUM(Value)

    IssueType(Value value = Task)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the class logs "Unexpected value:" and gives Task.
    static IssueType fromInt(int intValue);
    QString name() const;

    // All seven types in ascending order; one vector for the life of the process.
    static const QVector<IssueType> &values();

    friend bool operator==(IssueType a, IssueType b) { return a.m_value == b.m_value; }
    friend bool operator!=(IssueType a, IssueType b) { return a.m_value != b.m_value; }

private:
    qint8 m_value;
};
