/*
 * Turns the bytes arriving on a device into parsed reply lines and emits one signal for each.
 * Every readyRead takes as many whole lines as the device holds; an unfinished line stays in the
 * device until more arrives, and overflowed reports when that rest grows too large. A receiver of
 * ready may call discardPending, which empties the device and ends the running loop through
 * m_discarded.
 */
#include "email_kit/impl/smtp_line_reader.h"

#include <QPointer>

namespace email_kit_impl {

namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

SmtpLineReader::SmtpLineReader(QIODevice *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
    connect(m_device, &QIODevice::readyRead, this, &SmtpLineReader::onDeviceReadyRead);
}

bool SmtpLineReader::parseLine(const QByteArray &rawLine, SmtpLine *out)
{
    // The line ending is the line feed and a carriage return before it; a
    // server that ends its lines with a lone line feed keeps its last
    // character.
    int size = rawLine.size();
    if (size > 0 && rawLine.at(size - 1) == '\n')
        --size;
    if (size > 0 && rawLine.at(size - 1) == '\r')
        --size;
    if (size < 3)
        return false;
    const char *bytes = rawLine.constData();
    for (int i = 0; i < 3; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    }
    const int code = (bytes[0] - '0') * 100 + (bytes[1] - '0') * 10 + (bytes[2] - '0');
    if (code < 200 || code > 599)
        return false;
    if (size == 3) {
        *out = SmtpLine(true, code);
        return true;
    }
    // A space after the code marks the last line, a hyphen a continuation. "250-SIZE 1000" gives
    // code 250, not last, keyword "SIZE" and text "1000"; the one white space between keyword and
    // text is dropped.
    const bool isLast = bytes[3] == ' ';
    int keywordEnd = 4;
    while (keywordEnd < size && !isWhiteSpace(bytes[keywordEnd]))
        ++keywordEnd;
    const int keywordSize = keywordEnd - 4;
    if (!isLast && (bytes[3] != '-' || keywordSize == 0))
        return false;
    const QString keyword = QString::fromUtf8(bytes + 4, keywordSize);
    const QString text =
        keywordEnd < size ? QString::fromUtf8(bytes + keywordEnd + 1, size - keywordEnd - 1) : QString();
    *out = SmtpLine(isLast, code, keyword, text);
    return true;
}

void SmtpLineReader::discardPending()
{
    m_device->readAll();
    m_discarded = true;
}

void SmtpLineReader::onDeviceReadyRead()
{
    // A receiver may end the connection, and this reader with it.
    QPointer<SmtpLineReader> self(this);
    // Clears what an earlier discard left, or the loop would not run.
    m_discarded = false;
    while (self && !m_discarded && m_device->canReadLine()) {
        SmtpLine line;
        if (parseLine(m_device->readLine(), &line))
            emit ready(line);
    }
    if (self && !m_discarded && m_device->bytesAvailable() > MaxPendingBytes)
        emit overflowed();
}

} // namespace email_kit_impl
