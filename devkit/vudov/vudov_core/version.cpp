/*
 * Parses, prints and compares four-part versions; a text that cannot be parsed comes back as the
 * null version.
 */
#include "vudov_core/version.h"

#include <QStringList>
#include <QtDebug>

Version::Version(int first, int second, int third, int fourth)
    : m_isNull(false)
    , m_first(first)
    , m_second(second)
    , m_third(third)
    , m_fourth(fourth)
{
}

Version Version::fromString(const QString &text)
{
    // Empty parts are kept so that they fail the number check: "1..2" and an empty text are
    // rejected.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Must come before the loop, as numbers has room for only four.
    if (parts.size() > 4) {
        qCritical() << "Invalid version format:" << text;
        return Version();
    }
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok, 10);
        if (!ok) {
            qCritical() << "Invalid version format:" << text;
            return Version();
        }
    }
    return Version(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString Version::toThreeNumberString() const
{
    return QStringLiteral("%1.%2.%3").arg(m_first).arg(m_second).arg(m_third);
}

QString Version::toString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(m_first).arg(m_second).arg(m_third).arg(m_fourth);
}

bool Version::operator==(const Version &other) const
{
    return m_isNull == other.m_isNull && m_first == other.m_first && m_second == other.m_second
           && m_third == other.m_third && m_fourth == other.m_fourth;
}
