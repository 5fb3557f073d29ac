/*
 * Parses, checks and prints a host and port pair. Parsing gives the null value on failure, while
 * the constructor accepts anything, so isValid is a separate test.
 */
#include "vudov_core/host_port.h"

#include "vudov_core/string_util.h"
#include "vudov_core/to_string_builder.h"

HostPort::HostPort(const QString &host, quint16 port)
    : m_isNull(false)
    , m_host(host)
    , m_port(port)
{
}

HostPort HostPort::fromString(const QString &text)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return HostPort();
    // Both parts are trimmed, so " host : 80 " gives "host" and 80.
    const QString host = text.left(colon).trimmed();
    if (host.isEmpty())
        return HostPort();
    quint16 port = 0;
    if (!StringUtil::toUInt16(text.mid(colon + 1).trimmed(), &port, 10))
        return HostPort();
    return HostPort(host, port);
}

bool HostPort::isValid() const
{
    // The constructor can store a blank host, so HostPort("  ", 80) is not null and still not
    // valid.
    return !m_isNull && !m_host.trimmed().isEmpty() && m_port != 0;
}

QString HostPort::toText() const
{
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

QString HostPort::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addString(QStringLiteral("m_host"), m_host);
    builder.addInt(QStringLiteral("m_port"), int(m_port));
    return builder.toString();
}

bool HostPort::operator==(const HostPort &other) const
{
    // The null flag counts too: HostPort() differs from HostPort(QString(), 0).
    return m_isNull == other.m_isNull && m_host == other.m_host && m_port == other.m_port;
}
