/*
 * Collects names and values as text in one flat list and joins them into a single line. The typed
 * add methods turn their value into text and hand it to addString, which stores the name and then
 * the value, so the list always has an even length. toString reads it two entries at a time and
 * gives a leading m_isNull pair a special meaning, so a caller with a null flag must add it first.
 */
#include "vudov_core/to_string_builder.h"

namespace {

template <typename T>
QString vectorText(const QVector<T> &values)
{
    // An empty vector gives "{}".
    QStringList parts;
    parts.reserve(values.size());
    for (const T value : values)
        parts << QString::number(value);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

ToStringBuilder::ToStringBuilder(const QString &className)
    : m_className(className)
{
}

void ToStringBuilder::addString(const QString &name, const QString &value)
{
    static const QString suffix = QStringLiteral(".toString()");
    // The name "m_range.toString()" is stored as "m_range".
    if (name.endsWith(suffix, Qt::CaseSensitive))
        m_items << name.left(name.size() - suffix.size());
    else
        m_items << name;
    m_items << value;
}

void ToStringBuilder::addInt(const QString &name, int value)
{
    addString(name, QString::number(value));
}

void ToStringBuilder::addInt64(const QString &name, qint64 value)
{
    addString(name, QString::number(value));
}

void ToStringBuilder::addDouble(const QString &name, double value)
{
    // Six significant digits: 1234567.0 becomes "1.23457e+06".
    addString(name, QString::number(value, 'g', 6));
}

void ToStringBuilder::addBool(const QString &name, bool value)
{
    addString(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void ToStringBuilder::addSize(const QString &name, const QSize &value)
{
    addString(name, QStringLiteral("QSize[%1x%2]").arg(value.width()).arg(value.height()));
}

void ToStringBuilder::addInt16Vector(const QString &name, const QVector<qint16> &value)
{
    addString(name, vectorText(value));
}

void ToStringBuilder::addInt64Vector(const QString &name, const QVector<qint64> &value)
{
    addString(name, vectorText(value));
}

QString ToStringBuilder::toString() const
{
    int first = 0;
    // Only the first pair is read as the null flag: "true" hides the other items, and a different
    // value just drops that pair from the output.
    if (m_items.size() >= 2 && m_items.at(0) == QLatin1String("m_isNull")) {
        if (m_items.at(1) == QLatin1String("true"))
            return m_className + QStringLiteral("[Null]");
        first = 2;
    }
    QString result = m_className;
    result += QLatin1Char('[');
    for (int i = first; i + 1 < m_items.size(); i += 2) {
        if (i > first)
            result += QStringLiteral(", ");
        result += m_items.at(i);
        result += QLatin1Char('=');
        result += m_items.at(i + 1);
    }
    result += QLatin1Char(']');
    return result;
}
