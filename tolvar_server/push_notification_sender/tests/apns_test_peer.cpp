/*
 * Runs nghttpd as a child process and rebuilds the requests it received from its verbose output.
 * The constructor only sets the command line, start() launches it, and baseUrl() is for use after
 * that, when the port is known. requests() parses the whole output again at each call, so its
 * result grows with what the peer has printed so far.
 */
#include "apns_test_peer.h"

#include <QMap>
#include <QRegularExpression>

#include "test_support/test_ca.h"

namespace push_test {

QByteArray Http2Request::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        // An exact match is enough, since HTTP/2 sends header names in lower case.
        if (header.first == name)
            return header.second;
    }
    return QByteArray();
}

QList<QByteArray> Http2Request::regularHeaderNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers) {
        if (!header.first.startsWith(':'))
            names << header.first;
    }
    return names;
}

ApnsTestPeer::ApnsTestPeer(bool untrusted, bool echo)
{
    const test_support::TestCa &ca = test_support::TestCa::instance();
    QStringList arguments = {"-oL", "nghttpd", "-a", "127.0.0.1", "-v"};
    if (echo)
        arguments << "--echo-upload";
    arguments << "-d"
              << "EMPTY"
              << "{port}" << (untrusted ? ca.otherCaKeyPath() : ca.serverKeyPath())
              << (untrusted ? ca.otherCaCertificatePath() : ca.serverCertificatePath());
    // Line-buffered, so that each request shows while the peer runs.
    m_peer.setProgram(QStringLiteral("stdbuf"), arguments);
    m_peer.setReadyLine(QRegularExpression(QStringLiteral("listen 127\\.0\\.0\\.1:")));
}

bool ApnsTestPeer::start()
{
    return m_peer.start();
}

QString ApnsTestPeer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:") + QString::number(m_peer.port());
}

QList<Http2Request> ApnsTestPeer::requests() const
{
    // For example "[id=1] [  0.5] recv (stream_id=13) :path: /x" gives connection 1, stream 13,
    // name ":path" and value "/x"; the optional first colon lets pseudo-headers match.
    static const QRegularExpression line(
        QStringLiteral("^\\[id=(\\d+)\\] \\[[^\\]]*\\] recv \\(stream_id=(\\d+)\\) (:?[^:]+): (.*)$"),
        QRegularExpression::MultilineOption);
    // Stream numbers start again on each connection, so the key is the pair. The map sorts by key,
    // so the list beside it keeps the order of arrival.
    QMap<QPair<int, int>, Http2Request> byStream;
    QList<QPair<int, int>> order;
    auto it = line.globalMatch(QString::fromUtf8(m_peer.output()));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QPair<int, int> key(match.captured(1).toInt(), match.captured(2).toInt());
        if (!byStream.contains(key))
            order << key;
        byStream[key].headers.append({match.captured(3).toUtf8(), match.captured(4).toUtf8()});
    }
    QList<Http2Request> requests;
    for (const auto &key : order)
        requests << byStream.value(key);
    return requests;
}

} // namespace push_test
