#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// Stored in the database: the numbers must not change.
class AttachmentDownloadTaskState {
    Q_GADGET

public:
    enum Value : quint8 {
        Active = 1,
        Paused = 2,
        Completed = 3,
    };
    Q_ENUM(Value)

    constexpr AttachmentDownloadTaskState(Value value = Active)
        : m_value(value)
    {
    }

    // Any number outside the table gives Active after one critical line.
    static AttachmentDownloadTaskState fromInt(int value);

    quint8 value() const { return m_value; }
    QString name() const;

    bool operator==(AttachmentDownloadTaskState other) const { return m_value == other.m_value; }
    bool operator!=(AttachmentDownloadTaskState other) const { return m_value != other.m_value; }

private:
    Value m_value;
};
