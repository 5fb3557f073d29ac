#pragma once

#include <QString>

// One line of an SMTP server reply: a code from 200 to 599, whether it ends
// the reply, the first word after the code and the rest of the line.
class SmtpLine {
public:
    SmtpLine() = default;
    SmtpLine(bool isLast, int code);
    SmtpLine(bool isLast, int code, const QString &keyword, const QString &text);

    bool isValid() const { return m_isValid; }
    bool isLast() const { return m_isLast; }
    int code() const { return m_code; }
    const QString &keyword() const { return m_keyword; }
    const QString &text() const { return m_text; }

private:
    bool m_isValid = false;
    bool m_isLast = false;
    int m_code = 0;
    QString m_keyword;
    QString m_text;
};
