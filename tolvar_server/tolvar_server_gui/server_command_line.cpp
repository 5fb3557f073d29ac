#include "tolvar_server_gui/server_command_line.h"

#include <QRegularExpression>

namespace {

const QLatin1String PasswordMask("***");

bool isPasswordOption(const QString &argument)
{
    return argument == QLatin1String("--password") || argument == QLatin1String("-password");
}

// "--password=" or "-password=", or -1.
int passwordValueStart(const QString &argument)
{
    for (const QLatin1String prefix : {QLatin1String("--password="), QLatin1String("-password=")}) {
        if (argument.startsWith(prefix))
            return prefix.size();
    }
    return -1;
}

} // namespace

QStringList ServerCommandLine::tokenize(const QString &text)
{
    QStringList arguments;
    QString current;
    bool escaped = false;
    bool inQuotes = false;
    QChar quote;
    for (const QChar c : text) {
        if (escaped) {
            current += c;
            escaped = false;
        } else if (c.isSpace() && !inQuotes) {
            if (!current.isEmpty()) {
                arguments.append(current);
                current.clear();
            }
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if ((c == QLatin1Char('\'') || c == QLatin1Char('"')) && (!inQuotes || c == quote)) {
            inQuotes = !inQuotes;
            quote = c;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        arguments.append(current);
    return arguments;
}

bool ServerCommandLine::isIpv4Host(const QString &host)
{
    if (host.size() < 7)
        return false;
    int value = 0;
    int digits = 0;
    int dots = 0;
    for (const QChar c : host) {
        if (c.isDigit()) {
            value = value * 10 + c.digitValue();
            ++digits;
            if (digits > 3 || value > 255)
                return false;
        } else if (c == QLatin1Char('.')) {
            if (digits == 0 || ++dots > 3)
                return false;
            value = 0;
            digits = 0;
        } else {
            return false;
        }
    }
    return true;
}

bool ServerCommandLine::isIpv6Host(const QString &host)
{
    if (host.size() < 2)
        return false;
    int groups = 0;
    int digits = 0;
    bool hasDoubleColon = false;
    for (int i = 0; i < host.size(); ++i) {
        const QChar c = host.at(i);
        const bool isHex = c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (isHex) {
            if (++digits > 4)
                return false;
        } else if (c == QLatin1Char(':')) {
            if (digits > 0) {
                if (++groups > 7)
                    return false;
                digits = 0;
            } else {
                if (hasDoubleColon)
                    return false;
                if (i == 0) {
                    if (host.size() < 2 || host.at(1) != QLatin1Char(':'))
                        return false;
                    ++i;
                } else if (host.at(i - 1) != QLatin1Char(':')) {
                    return false;
                }
                hasDoubleColon = true;
            }
        } else {
            return false;
        }
    }
    const int total = groups + (digits > 0 ? 1 : 0);
    return hasDoubleColon ? total < 8 : total == 8;
}

QString ServerCommandLine::displayString(const QStringList &arguments)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    QString text;
    bool nextIsPassword = false;
    for (const QString &argument : arguments) {
        QString shown = argument;
        if (nextIsPassword) {
            shown = PasswordMask;
            nextIsPassword = false;
        } else if (isPasswordOption(argument)) {
            nextIsPassword = true;
        } else {
            const int valueStart = passwordValueStart(argument);
            if (valueStart >= 0)
                shown = argument.left(valueStart) + PasswordMask;
        }
        if (shown.contains(whiteSpace))
            shown = QLatin1Char('\'') + shown + QLatin1Char('\'');
        text += shown + QLatin1Char(' ');
    }
    return text;
}
