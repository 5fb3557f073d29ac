#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// How far an attachment's file has come from the sending client through the
// server to the receivers. The numbers are stored and sent; gaps are not values.
class AttachmentState {
    Q_GADGET

public:
    enum Value : quint8 {
        Initial = 1,
        ChecksumCalculationOnClientSideInProgress = 5,
        ChecksumCalculationOnClientSideFailed = 7,
        UploadFromClientToServerInProgress = 8,
        UploadFromClientToServerFailed = 9,
        ChecksumVerificationOnServerSideInProgress = 12,
        ChecksumVerificationOnServerSideMismatch = 13,
        ChecksumVerificationOnServerSideFailed = 14,
        ReadyForDownloadFromServerToClient = 15,
    };
    Q_ENUM(Value)

    constexpr AttachmentState(Value value = Initial)
        : m_value(value)
    {
    }

    // Any number outside the table gives Initial after one critical line.
    static AttachmentState fromInt(int value);

    quint8 value() const { return m_value; }
    QString name() const;

    bool operator==(AttachmentState other) const { return m_value == other.m_value; }
    bool operator!=(AttachmentState other) const { return m_value != other.m_value; }

private:
    Value m_value;
};
