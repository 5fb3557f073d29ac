#include "persistent_data_entities/attachment_state.h"

#include <QDebug>

AttachmentState AttachmentState::fromInt(int value)
{
    switch (value) {
    case Initial:
    case ChecksumCalculationOnClientSideInProgress:
    case ChecksumCalculationOnClientSideFailed:
    case UploadFromClientToServerInProgress:
    case UploadFromClientToServerFailed:
    case ChecksumVerificationOnServerSideInProgress:
    case ChecksumVerificationOnServerSideMismatch:
    case ChecksumVerificationOnServerSideFailed:
    case ReadyForDownloadFromServerToClient:
        return AttachmentState(static_cast<Value>(value));
    }
    qCritical() << "Unexpected intValue:" << value;
    return AttachmentState(Initial);
}

QString AttachmentState::name() const
{
    switch (m_value) {
    case Initial:
        return QStringLiteral("Initial");
    case ChecksumCalculationOnClientSideInProgress:
        return QStringLiteral("ChecksumCalculationOnClientSideInProgress");
    case ChecksumCalculationOnClientSideFailed:
        return QStringLiteral("ChecksumCalculationOnClientSideFailed");
    case UploadFromClientToServerInProgress:
        return QStringLiteral("UploadFromClientToServerInProgress");
    case UploadFromClientToServerFailed:
        return QStringLiteral("UploadFromClientToServerFailed");
    case ChecksumVerificationOnServerSideInProgress:
        return QStringLiteral("ChecksumVerificationOnServerSideInProgress");
    case ChecksumVerificationOnServerSideMismatch:
        return QStringLiteral("ChecksumVerificationOnServerSideMismatch");
    case ChecksumVerificationOnServerSideFailed:
        return QStringLiteral("ChecksumVerificationOnServerSideFailed");
    case ReadyForDownloadFromServerToClient:
        return QStringLiteral("ReadyForDownloadFromServerToClient");
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(int(m_value));
}
