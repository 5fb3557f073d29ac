#include "vudov_core/string_util.h"

#include <QtDebug>

namespace {

bool splitQualifiedName(const QString &fullMethodName, QStringList *parts)
{
    if (fullMethodName.isEmpty()) {
        qCritical() << "fullMethodName is empty";
        return false;
    }
    *parts = fullMethodName.split(QStringLiteral("::"), Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (parts->size() < 2) {
        qCritical() << "Wrong fullMethodName:" << fullMethodName;
        return false;
    }
    return true;
}

// Removes every "<...>" group (nesting counted) from a qualified name.
QString withoutTemplateArguments(const QString &name)
{
    QString result;
    result.reserve(name.size());
    int depth = 0;
    for (const QChar c : name) {
        if (c == QLatin1Char('<')) {
            ++depth;
        } else if (c == QLatin1Char('>')) {
            if (depth > 0)
                --depth;
        } else if (depth == 0) {
            result.append(c);
        }
    }
    return result;
}

} // namespace

QString StringUtil::fullClassNameFromFullMethodName(const QString &fullMethodName)
{
    QStringList parts;
    if (!splitQualifiedName(fullMethodName, &parts))
        return QString();
    parts.removeLast();
    return parts.join(QStringLiteral("::"));
}

QString StringUtil::shortClassNameFromFullMethodName(const QString &fullMethodName)
{
    QStringList parts;
    if (!splitQualifiedName(fullMethodName, &parts))
        return QString();
    return parts.at(parts.size() - 2);
}

QStringList StringUtil::splitLines(const QString &text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normalized.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
}

QString StringUtil::joinInt64(const QVector<qint64> &values, int base)
{
    QString result;
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            result += QLatin1Char(',');
        result += QString::number(values.at(i), base);
    }
    return result;
}

QString StringUtil::functionNameFromSignature(const char *signature)
{
    return functionNameFromSignature(QString::fromLatin1(signature ? signature : ""));
}

QString StringUtil::functionNameFromSignature(const QString &signatureIn)
{
    QString signature = signatureIn;
    // GCC appends template bindings as " [with T = ...]".
    const int withPos = signature.indexOf(QStringLiteral(" [with "));
    if (withPos >= 0)
        signature.truncate(withPos);
    // Inside a lambda the signature continues with "::<lambda(...)>": the
    // enclosing function is what a log line means.
    const int lambdaPos = signature.indexOf(QStringLiteral("::<lambda"));
    if (lambdaPos >= 0)
        signature.truncate(lambdaPos);

    // The parameter list is the last balanced "(...)" group; what follows it
    // (const, noexcept, ref qualifiers) is dropped.
    int end = signature.lastIndexOf(QLatin1Char(')'));
    if (end < 0)
        return signature.trimmed();
    int depth = 0;
    int open = -1;
    for (int i = end; i >= 0; --i) {
        const QChar c = signature.at(i);
        if (c == QLatin1Char(')')) {
            ++depth;
        } else if (c == QLatin1Char('(')) {
            if (--depth == 0) {
                open = i;
                break;
            }
        }
    }
    if (open < 0)
        return signature.trimmed();

    // The name runs back from the parameter list to the first blank outside
    // template brackets (before it stand the return type and specifiers).
    int start = open;
    int angle = 0;
    while (start > 0) {
        const QChar c = signature.at(start - 1);
        if (c == QLatin1Char('>'))
            ++angle;
        else if (c == QLatin1Char('<'))
            --angle;
        else if (c == QLatin1Char(' ') && angle <= 0)
            break;
        else if ((c == QLatin1Char('*') || c == QLatin1Char('&')) && angle <= 0)
            break;
        --start;
    }
    return withoutTemplateArguments(signature.mid(start, open - start));
}
