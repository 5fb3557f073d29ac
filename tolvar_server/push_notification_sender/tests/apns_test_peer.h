#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

#include "test_support/test_peer.h"

namespace push_test {

// One HTTP/2 request as nghttpd printed it: its headers in order (the
// pseudo-headers first).
struct Http2Request {
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const;
    // The names of the regular headers, without the pseudo-headers.
    QList<QByteArray> regularHeaderNames() const;
};

// nghttpd on 127.0.0.1 answering every POST with its own body (HTTP/2 over
// TLS only), with the test CA's server certificate or the second CA's.
class ApnsTestPeer {
public:
    explicit ApnsTestPeer(bool untrusted = false, bool echo = true);

    bool start();
    QString errorString() const { return m_peer.errorString(); }
    QString baseUrl() const;
    QList<Http2Request> requests() const;

private:
    test_support::TestPeer m_peer;
};

} // namespace push_test
