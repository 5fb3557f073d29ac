#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/intercom_peers.h"

// Which rooms a session takes intercom audio and camera from and sends them to.
class UserIntercomSummary {
public:
    UserIntercomSummary() = default;
    UserIntercomSummary(qint64 userId, const QVector<qint64> &peersToReceiveAudioFrom,
                        const QVector<qint64> &peersToStreamAudioTo, const QVector<qint64> &peersToReceiveCameraFrom,
                        const QVector<qint64> &peersToStreamCameraTo);

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    const IntercomPeers &peersToReceiveAudioFrom() const { return m_peersToReceiveAudioFrom; }
    const IntercomPeers &peersToStreamAudioTo() const { return m_peersToStreamAudioTo; }
    const IntercomPeers &peersToReceiveCameraFrom() const { return m_peersToReceiveCameraFrom; }
    const IntercomPeers &peersToStreamCameraTo() const { return m_peersToStreamCameraTo; }

    bool operator==(const UserIntercomSummary &other) const;
    bool operator!=(const UserIntercomSummary &other) const { return !(*this == other); }

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_userId = 0;
    IntercomPeers m_peersToReceiveAudioFrom;
    IntercomPeers m_peersToStreamAudioTo;
    IntercomPeers m_peersToReceiveCameraFrom;
    IntercomPeers m_peersToStreamCameraTo;
};
