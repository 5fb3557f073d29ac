#pragma once

#include <QDebug>
#include <QHash>
#include <QMetaEnum>
#include <QString>
#include <QVector>

// A QMessageLogger that names the file, line and function where it stands, as
// qCritical() does. The enumeration helpers below log through one the caller
// builds, so their lines keep naming the caller's own file and function.
#define VUDOV_LOGGER_HERE QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

// Names and values of an enumeration declared with Q_ENUM in a Q_GADGET class,
// as moc recorded them. The enumeration classes whose names equal their
// enumerators take their fromInt and name from here instead of a hand switch;
// a class whose name differs keeps its own. The tables are built once per
// enumeration, on any thread.
class MetaEnumUtil {
public:
    // How name's log line shows the number: 7, or "7" (a QString).
    enum class NumberInLog { Plain, Quoted };

    template <class Enum>
    static bool contains(int value)
    {
        return names<Enum>().contains(value);
    }

    // The enumerator's name; a null string for a number the enumeration lacks.
    template <class Enum>
    static QString name(int value)
    {
        return names<Enum>().value(value);
    }

    // Every value in declaration order, each made into Element.
    template <class Enum, class Element = Enum>
    static QVector<Element> values()
    {
        const QMetaEnum meta = QMetaEnum::fromType<Enum>();
        QVector<Element> result;
        result.reserve(meta.keyCount());
        for (int i = 0; i < meta.keyCount(); ++i)
            result.append(Element(Enum(meta.value(i))));
        return result;
    }

    // The body of fromInt: the number as Enum when the enumeration has it;
    // else one critical line "<logPrefix> <number>" through logger, and fallback.
    template <class Enum>
    static Enum fromInt(int value, Enum fallback, const QMessageLogger &logger, const char *logPrefix)
    {
        if (contains<Enum>(value))
            return Enum(value);
        logger.critical() << logPrefix << value;
        return fallback;
    }

    // The body of name: the enumerator's name; for a number the enumeration
    // lacks (a value built unchecked), one critical line "Unexpected m_value:
    // <number>" through logger, and the number in decimal.
    template <class Enum>
    static QString nameOrNumber(int value, const QMessageLogger &logger, NumberInLog form = NumberInLog::Plain)
    {
        const QString found = name<Enum>(value);
        if (!found.isNull())
            return found;
        const QString number = QString::number(value);
        if (form == NumberInLog::Quoted)
            logger.critical() << "Unexpected m_value:" << number;
        else
            logger.critical() << "Unexpected m_value:" << value;
        return number;
    }

private:
    template <class Enum>
    static const QHash<int, QString> &names()
    {
        static const QHash<int, QString> table = [] {
            const QMetaEnum meta = QMetaEnum::fromType<Enum>();
            QHash<int, QString> result;
            for (int i = 0; i < meta.keyCount(); ++i) {
                if (!result.contains(meta.value(i))) // the first of two aliases, as valueToKey
                    result.insert(meta.value(i), QString::fromLatin1(meta.key(i)));
            }
            return result;
        }();
        return table;
    }
};
