#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Workflow state of an issue message. 6 is not a value.
// The number is the stored and transmitted form.
class IssueStatus {
    Q_GADGET

public:
    enum Value : qint8 {
        Backlog = 1,
        ToDo = 2,
        InProgress = 3,
        ToVerify = 4,
        Done = 5,
        Declined = 7,
    };
    Q_ENUM(Value)

    IssueStatus(Value value = Backlog)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the class logs "Unexpected value:" and gives Backlog.
    static IssueStatus fromInt(int intValue);
    QString name() const;

    // The six statuses in the order 1, 2, 3, 4, 5, 7; a new vector on every call.
    static QVector<IssueStatus> values();

    friend bool operator==(IssueStatus a, IssueStatus b) { return a.m_value == b.m_value; }
    friend bool operator!=(IssueStatus a, IssueStatus b) { return a.m_value != b.m_value; }

private:
    qint8 m_value;
};

// Lets IssueStatus key hashes and sets.
uint qHash(IssueStatus status, uint seed = 0);
