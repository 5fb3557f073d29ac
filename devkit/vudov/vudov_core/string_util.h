#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class StringUtil {
public:
    // "ns::Class::method" gives "ns::Class"; a null string (and a critical log
    // line) when the name is empty or not qualified.
    static QString fullClassNameFromFullMethodName(const QString &fullMethodName);
    // "ns::Class::method" gives "Class"; failures as above.
    static QString shortClassNameFromFullMethodName(const QString &fullMethodName);
    // Lines separated by CR LF, CR or LF; empty parts are kept.
    static QStringList splitLines(const QString &text);
    // The values as signed numbers in the base, joined by "," ("5,-1,12").
    static QString joinInt64(const QVector<qint64> &values, int base);

    // "ns::Class::method" out of a compiler signature such as
    // "virtual QString ns::Class<T>::method(int) const [with T = int]".
    // A text that has no parameter list is returned as it is.
    static QString functionNameFromSignature(const char *signature);
    static QString functionNameFromSignature(const QString &signature);
};
