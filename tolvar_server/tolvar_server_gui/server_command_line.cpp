/*
 * Splits option text into arguments, hides password values and checks the form of IP addresses.
 * scan() does the splitting and records where each character came from: tokenize() keeps just the
 * arguments, while maskedOptions() uses the positions to cut the typed text. displayString()
 * applies the same password helpers to a finished argument list. No function keeps changing state
 * between calls.
 */
#include "tolvar_server_gui/server_command_line.h"

#include <QPair>
#include <QRegularExpression>
#include <QVector>

namespace {

const QLatin1String PasswordMask("***");

// Matches the whole argument, case included; the value is then the next argument.
bool isPasswordOption(const QString &argument)
{
    return argument == QLatin1String("--password") || argument == QLatin1String("-password");
}

// "--password=" or "-password=", or -1.
int passwordValueStart(const QString &argument)
{
    // Gives the index just after the "=": 11 for "--password=x" and 10 for "-password=x".
    for (const QLatin1String prefix : {QLatin1String("--password="), QLatin1String("-password=")}) {
        if (argument.startsWith(prefix))
            return prefix.size();
    }
    return -1;
}

// One argument and where it stands in the options text: [start, end), and
// the position each of its characters came from.
struct Token {
    QString argument;
    int start = 0;
    int end = 0;
    QVector<int> sources;
};

// The tokenizer's rules, keeping the spans.
QVector<Token> scan(const QString &text)
{
    QVector<Token> tokens;
    Token current;
    bool started = false;
    bool escaped = false;
    bool inQuotes = false;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The start is set before the character is interpreted, so an opening quote or a backslash
        // belongs to the span though not to the argument. Masking relies on this.
        if (!started && (!c.isSpace() || inQuotes || escaped)) {
            current.start = i;
            started = true;
        }
        // Tested first, so an escaped space, quote or backslash is plain text, inside quotes too.
        if (escaped) {
            current.argument += c;
            current.sources.append(i);
            escaped = false;
        } else if (c.isSpace() && !inQuotes) {
            // A pair of quotes with nothing in it leaves the argument empty and makes no token.
            if (!current.argument.isEmpty()) {
                current.end = i;
                tokens.append(current);
            }
            current = Token();
            started = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if ((c == QLatin1Char('\'') || c == QLatin1Char('"')) && (!inQuotes || c == quote)) {
            // Only the kind of quote that opened can close: "it's" in double quotes keeps its
            // apostrophe.
            inQuotes = !inQuotes;
            quote = c;
        } else {
            current.argument += c;
            current.sources.append(i);
        }
    }
    // The last argument has no white space after it to close it. Its span runs to the end of the
    // text, over an unclosed quote or trailing backslash.
    if (!current.argument.isEmpty()) {
        current.end = text.size();
        tokens.append(current);
    }
    return tokens;
}

} // namespace

QStringList ServerCommandLine::tokenize(const QString &text)
{
    QStringList arguments;
    for (const Token &token : scan(text))
        arguments.append(token.argument);
    return arguments;
}

QString ServerCommandLine::maskedOptions(const QString &text)
{
    // The spans to replace, found by the rules of displayString().
    QVector<QPair<int, int>> spans;
    bool nextIsPassword = false;
    for (const Token &token : scan(text)) {
        if (nextIsPassword) {
            spans.append({token.start, token.end});
            nextIsPassword = false;
        } else if (isPasswordOption(token.argument)) {
            nextIsPassword = true;
        } else {
            // In --password="a b" the value starts at index 11 of the argument, but its first
            // character came from 12. One past the source of the "=" (10) is 11, so the quote is
            // masked too.
            const int valueStart = passwordValueStart(token.argument);
            // The text after the "=" as typed, quotes and escapes included.
            if (valueStart >= 0 && valueStart < token.argument.size())
                spans.append({token.sources.at(valueStart - 1) + 1, token.end});
        }
    }
    QString masked = text;
    // From the end, so that the spans before stay where they are.
    for (int i = spans.size() - 1; i >= 0; --i)
        masked.replace(spans.at(i).first, spans.at(i).second - spans.at(i).first, PasswordMask);
    return masked;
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
            // Checked after each digit, so value cannot overflow: "256" goes 2, 25, 256 and fails.
            value = value * 10 + c.digitValue();
            ++digits;
            if (digits > 3 || value > 255)
                return false;
        } else if (c == QLatin1Char('.')) {
            // A dot needs a digit before it, which rejects "1..2" and a leading dot.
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
            // A colon closes the group before it. Eight groups need only seven colons, so an
            // eighth closed group fails.
            if (digits > 0) {
                if (++groups > 7)
                    return false;
                digits = 0;
            } else {
                if (hasDoubleColon)
                    return false;
                // A leading colon must be the first half of "::"; both are consumed here, so in
                // "::1" the loop goes on at the "1".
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
    // The last group has no colon after it and is added here: "fe80::1" counts 1 + 1 = 2, which
    // passes because of the "::".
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
            // Unlike in maskedOptions(), an empty value after the "=" also shows as "***".
            if (valueStart >= 0)
                shown = argument.left(valueStart) + PasswordMask;
        }
        // Tested after masking, so white space in a password does not show through added
        // apostrophes. Apostrophes inside an argument are not escaped: the result is for reading,
        // not for splitting again.
        if (shown.contains(whiteSpace))
            shown = QLatin1Char('\'') + shown + QLatin1Char('\'');
        text += shown + QLatin1Char(' ');
    }
    return text;
}
