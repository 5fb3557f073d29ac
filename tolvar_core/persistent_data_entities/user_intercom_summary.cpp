#include "persistent_data_entities/user_intercom_summary.h"

#include "vudov_core/to_string_builder.h"

UserIntercomSummary::UserIntercomSummary(qint64 userId, const QVector<qint64> &peersToReceiveAudioFrom,
                                         const QVector<qint64> &peersToStreamAudioTo,
                                         const QVector<qint64> &peersToReceiveCameraFrom,
                                         const QVector<qint64> &peersToStreamCameraTo)
    : m_isNull(false)
    , m_userId(userId)
    , m_peersToReceiveAudioFrom(peersToReceiveAudioFrom)
    , m_peersToStreamAudioTo(peersToStreamAudioTo)
    , m_peersToReceiveCameraFrom(peersToReceiveCameraFrom)
    , m_peersToStreamCameraTo(peersToStreamCameraTo)
{
}

bool UserIntercomSummary::operator==(const UserIntercomSummary &other) const
{
    return m_isNull == other.m_isNull && m_userId == other.m_userId
           && m_peersToReceiveAudioFrom == other.m_peersToReceiveAudioFrom
           && m_peersToStreamAudioTo == other.m_peersToStreamAudioTo
           && m_peersToReceiveCameraFrom == other.m_peersToReceiveCameraFrom
           && m_peersToStreamCameraTo == other.m_peersToStreamCameraTo;
}

QString UserIntercomSummary::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_userId"), m_userId);
    builder.addString(QStringLiteral("m_peersToReceiveAudioFrom.toString()"), m_peersToReceiveAudioFrom.toString());
    builder.addString(QStringLiteral("m_peersToStreamAudioTo.toString()"), m_peersToStreamAudioTo.toString());
    builder.addString(QStringLiteral("m_peersToReceiveCameraFrom.toString()"), m_peersToReceiveCameraFrom.toString());
    builder.addString(QStringLiteral("m_peersToStreamCameraTo.toString()"), m_peersToStreamCameraTo.toString());
    return builder.toString();
}
