#pragma once

#include <QString>
#include <QStringList>

// The text rules of the server's command line as the control panel builds it.
namespace ServerCommandLine {

// Splits the other-options text into arguments: whitespace separates outside
// quotes, a backslash takes the next character as it is, ' and " quote (and
// are dropped). Unclosed quotes run to the end; a trailing backslash is
// dropped.
QStringList tokenize(const QString &text);
// The options text as typed, with the value of a password option (as
// displayString() names them) replaced by "***". A value given with "="
// is masked from just after the "="; an empty one is left as it is.
QString maskedOptions(const QString &text);

// Up to three dots between groups of at most three digits of value at most
// 255; at least 7 characters. Neither four groups nor a digit after the last
// dot is required.
bool isIpv4Host(const QString &host);
// Groups of at most four hex digits split by ":", with at most one "::";
// eight groups without it, fewer than eight with it.
bool isIpv6Host(const QString &host);

// The arguments for the log line: each followed by one space, between
// apostrophes when it holds white space. The value of a password option
// ("--password x", "-password x", "--password=x", "-password=x") shows as
// "***"; the arguments themselves are not changed.
QString displayString(const QStringList &arguments);

} // namespace ServerCommandLine
