#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>

#include "email_kit/impl/smtp_line.h"

namespace email_kit_impl {

// Cuts the server's replies on a device into SmtpLine values. Lines that are
// no reply line (no code from 200 to 599, a continuation without keyword)
// are dropped.
class SmtpLineReader : public QObject {
    Q_OBJECT

public:
    // A reply line holds at most 512 octets; this much without a line feed
    // is no SMTP server talking, and the reader stops taking it.
    static constexpr qint64 MaxPendingBytes = 64 * 1024;

    SmtpLineReader(QIODevice *device, QObject *parent);

    // One line as read from the device, its line feed included. False when
    // the line is dropped; *out is then left alone.
    static bool parseLine(const QByteArray &rawLine, SmtpLine *out);

    // Drops every byte the device holds now, also the rest of the chunk
    // being read (what came before a TLS handshake must not count after it).
    void discardPending();

signals:
    void ready(const SmtpLine &line);
    // More than MaxPendingBytes arrived without a line feed.
    void overflowed();

private slots:
    void onDeviceReadyRead();

private:
    QIODevice *m_device;
    bool m_discarded = false;
};

} // namespace email_kit_impl
