#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// Stored in the database: the numbers must not change.
class AttachmentUploadTaskState {
    Q_GADGET

public:
    enum Value : quint8 {
        Active = 1,
        Paused = 2,
    };
    Q_ENUM(Value)

    constexpr AttachmentUploadTaskState(Value value = Active)
        : m_value(value)
    {
    }

    // Any number outside the table gives Active after one critical line.
    static AttachmentUploadTaskState fromInt(int value);

    quint8 value() const { return m_value; }
    QString name() const;

    bool operator==(AttachmentUploadTaskState other) const { return m_value == other.m_value; }
    bool operator!=(AttachmentUploadTaskState other) const { return m_value != other.m_value; }

private:
    Value m_value;
};
