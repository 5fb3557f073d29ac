#pragma once

#include <QString>

// Text a peer chose (a request line, a header or cookie, a message's fields)
// made fit to stand inside one of our log lines. The logger turns the escapes
// of Qt's debug stream (\n, \r, \t, \") back into their characters, and raw
// line breaks end a line: a peer's text holding either could write lines of
// its own, time stamp and level included.
class PeerText {
public:
    // Control characters (C0, DEL, C1) become \xNN, the line and paragraph
    // separators \uNNNN, and the backslash \x5c, so that the result holds no
    // line break and no escape the logger undoes, whether it is then written
    // quoted or not. Every other character stays. Never logs.
    static QString escapedForLog(const QString &text);
    // The same between double quotes, as Qt's debug stream would show it;
    // for a log call with noquote().
    static QString quotedForLog(const QString &text);
};
