/*
 * Both constructors mark the line as valid; a default-constructed one stays invalid, with code 0.
 */
#include "email_kit/impl/smtp_line.h"

SmtpLine::SmtpLine(bool isLast, int code)
    : m_isValid(true)
    , m_isLast(isLast)
    , m_code(code)
{
}

SmtpLine::SmtpLine(bool isLast, int code, const QString &keyword, const QString &text)
    : m_isValid(true)
    , m_isLast(isLast)
    , m_code(code)
    , m_keyword(keyword)
    , m_text(text)
{
}
