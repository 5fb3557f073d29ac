/*
 * Walks an ArgList with one index and one sticky error text. Each typed read passes its ArgList
 * getter and a failure value to read(), which advances the index on success or records the first
 * error. The list is either borrowed from the caller or decoded from bytes and owned; the code
 * after construction sees just m_args.
 */
#include "vudov_core/arg_reader.h"

#include "vudov_core/to_string_builder.h"

ArgReader::ArgReader(const ArgList &args)
    : m_args(&args)
{
}

ArgReader::ArgReader(const QByteArray &bytes)
    : m_ownedArgs(new ArgList)
{
    // Set before decoding, so that after a failure m_args still points to a valid, empty list,
    // which hasNext() and toString() dereference.
    m_args = m_ownedArgs.get();
    if (!ArgList::fromByteArray(bytes, m_ownedArgs.get()))
        m_errorText = QStringLiteral("Cannot create ArgList from QByteArray");
}

ArgReader::~ArgReader() = default;

bool ArgReader::hasNext() const
{
    // Also false after an error, so a loop on hasNext() ends instead of retrying the element that
    // failed.
    return m_nextIndex >= 0 && m_nextIndex < m_args->count() && !hasError();
}

template <typename T, typename Getter>
T ArgReader::read(Getter getter, const char *typeText, T failureValue)
{
    if (hasError())
        return failureValue;
    T value = failureValue;
    // Fails both past the end and on another tag. The index then stays put: for [Int32:5,
    // String[abc]], a second readInt32() returns 0 with "Cannot read qint32 by index 1".
    if (!(m_args->*getter)(m_nextIndex, &value)) {
        m_errorText = QStringLiteral("Cannot read ") + QLatin1String(typeText) + QStringLiteral(" by index ")
                      + QString::number(m_nextIndex);
        return failureValue;
    }
    ++m_nextIndex;
    return value;
}

bool ArgReader::readBool()
{
    return read<bool>(&ArgList::getBool, "bool", false);
}

qint8 ArgReader::readInt8()
{
    return read<qint8>(&ArgList::getInt8, "qint8", 0);
}

qint16 ArgReader::readInt16()
{
    return read<qint16>(&ArgList::getInt16, "qint16", 0);
}

quint16 ArgReader::readUInt16()
{
    return read<quint16>(&ArgList::getUInt16, "quint16", 0);
}

qint32 ArgReader::readInt32()
{
    return read<qint32>(&ArgList::getInt32, "qint32", 0);
}

quint32 ArgReader::readUInt32()
{
    return read<quint32>(&ArgList::getUInt32, "quint32", 0);
}

qint64 ArgReader::readInt64()
{
    return read<qint64>(&ArgList::getInt64, "qint64", 0);
}

QVector<qint16> ArgReader::readInt16Vector()
{
    return read<QVector<qint16>>(&ArgList::getInt16Vector, "QVector<qint16>", QVector<qint16>());
}

QVector<qint64> ArgReader::readInt64Vector()
{
    return read<QVector<qint64>>(&ArgList::getInt64Vector, "QVector<qint64>", QVector<qint64>());
}

QByteArray ArgReader::readByteArray()
{
    return read<QByteArray>(&ArgList::getByteArray, "QByteArray", QByteArray());
}

QString ArgReader::readString()
{
    return read<QString>(&ArgList::getString, "QString", QString());
}

QSize ArgReader::readSize()
{
    // A QSize with negative sides is invalid, so a failed read differs from a stored 0 x 0.
    return read<QSize>(&ArgList::getSize, "QSize", QSize(-1, -1));
}

QString ArgReader::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addString(QStringLiteral("m_args"), m_args->toString());
    builder.addInt(QStringLiteral("m_nextIndex"), m_nextIndex);
    builder.addString(QStringLiteral("m_errorText"), m_errorText);
    return builder.toString();
}
