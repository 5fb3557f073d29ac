#pragma once

#include <QString>
#include <QtGlobal>

// A network endpoint: a host text and a 16-bit port, printed as "HOST:PORT".
class HostPort {
public:
    // The null value: no host, port 0.
    HostPort() = default;
    // Keeps both exactly as given; see isValid for the checks.
    HostPort(const QString &host, quint16 port);

    // Cut at the last ":", so an IPv6 address needs brackets ("[::1]:443")
    // or loses its last group to the port. Null when the text does not parse.
    static HostPort fromString(const QString &text);

    bool isNull() const { return m_isNull; }
    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }

    // Not null, the host is not blank and the port is not 0.
    bool isValid() const;
    // host + ":" + port; no brackets are added around an IPv6 address.
    QString toText() const;
    QString toString() const;

    bool operator==(const HostPort &other) const;
    bool operator!=(const HostPort &other) const { return !(*this == other); }

private:
    bool m_isNull = true;
    QString m_host;
    quint16 m_port = 0;
};
