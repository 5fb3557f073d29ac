#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

#include "tolvar_server_core/tolvar_server_settings.h"

namespace network_message_processor_impl {

// One verification code mailed for a user name and an e-mail address, both
// as the client sent them.
struct EmailAddressVerificationData {
    bool isNull() const { return m_isNull; }
    // Exact, case-sensitive comparisons of all three.
    bool matches(const QString &userName, const QString &emailAddress, const QString &verificationCode) const;

    // True only in the value a failed lookup gives.
    bool m_isNull = true;
    QString m_userName;
    QString m_emailAddress;
    // 16 upper-case hexadecimal digits.
    QString m_verificationCode;
    qint64 m_createdUtcMillis = 0;
};

// The windows of the code mail limits: the server's SMTP account is no open
// relay for peers that never logged in, and a peer that spends a recipient's
// mails locks him out for minutes only.
struct CodeMailWindows {
    static constexpr int DefaultRecipientMs = 600000;
    static constexpr int DefaultAddressGroupMs = 3600000;
    static constexpr int DefaultAllMs = 3600000;

    int m_recipientMs = DefaultRecipientMs;
    int m_addressGroupMs = DefaultAddressGroupMs;
    int m_allMs = DefaultAllMs;
};

// The pending verification codes of a server, in memory only. One per
// server object, its child, found by its object name; main thread only.
class EmailAddressVerificationDataPool : public QObject {
    Q_OBJECT

public:
    // How long a code stays valid.
    static constexpr int DefaultLifetimeMs = 300000;
    // How often expired codes are dropped; lookups skip them meanwhile.
    static constexpr int DefaultPurgeIntervalMs = 1000;
    // Random bytes of a code, written as twice as many hexadecimal digits.
    static constexpr int VerificationCodeByteCount = 8;
    using CodeMailLimits = TolvarServerSettings::CodeMailLimits;
    // How long after a code's lifetime a client that registers its user may
    // still take to register and log in on the same connection.
    static constexpr int DefaultLoginGraceMs = 60000;

    // UTC milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    // Under the parent, named as instance() looks for it, its purge started;
    // with the default code mail limits.
    explicit EmailAddressVerificationDataPool(QObject *parent, int lifetimeMs = DefaultLifetimeMs,
                                              int purgeIntervalMs = DefaultPurgeIntervalMs,
                                              const CodeMailWindows &codeMailWindows = CodeMailWindows(),
                                              int loginGraceMs = DefaultLoginGraceMs);
    ~EmailAddressVerificationDataPool() override;

    // The pool among the parent's direct children; made there when none is.
    static EmailAddressVerificationDataPool *instance(QObject *parent);
    // "network_message_processor_impl::EmailAddressVerificationDataPool".
    static const QString &poolObjectName();

    // Tests move time on; the purge timer keeps its interval.
    void setClock(const Clock &clock) { m_clock = clock; }

    // Replaces every entry of the user name or of the address (and the
    // expired ones) with a new entry and a fresh code; gives a copy of it.
    EmailAddressVerificationData add(const QString &userName, const QString &emailAddress);
    // The unexpired entry of exactly this user name, else a null entry.
    EmailAddressVerificationData findByUserName(const QString &userName) const;
    // Entries held, the expired ones not yet purged among them.
    int size() const { return int(m_entries.size()); }
    // How long a connection without login may stay after each answer to a
    // self-registration request: a code's lifetime and the login grace.
    qint64 registrationWaitMs() const { return qint64(m_lifetimeMs) + m_loginGraceMs; }

    // Logs the limits with their windows, once at start-up.
    void setCodeMailLimits(const CodeMailLimits &limits);
    // Counts one code mail to the address (in any letter case) asked for by
    // a peer of the address group (PeerAddressGroup::keyOf) and gives true
    // while the recipient, the group and all mails together are each below
    // their limit within their window; otherwise gives false and counts
    // nothing.
    bool takeCodeMail(const QString &emailAddress, const QString &addressGroupKey);

    // Also drops the code mails older than the window.
    void removeExpired();

private:
    bool isExpired(const EmailAddressVerificationData &entry, qint64 nowUtcMillis) const;
    // Drops the times at or before the window's start, and keys left without any.
    static void dropOldMails(QHash<QString, QVector<qint64>> *mails, qint64 windowStartUtcMillis);
    static void dropOldMails(QVector<qint64> *times, qint64 windowStartUtcMillis);

    std::vector<std::unique_ptr<EmailAddressVerificationData>> m_entries;
    QTimer *m_purgeTimer;
    Clock m_clock;
    int m_lifetimeMs;
    CodeMailWindows m_codeMailWindows;
    CodeMailLimits m_codeMailLimits;
    int m_loginGraceMs;
    // Sending times, oldest first.
    QHash<QString, QVector<qint64>> m_codeMailsByAddress;
    QHash<QString, QVector<qint64>> m_codeMailsByAddressGroup;
    QVector<qint64> m_allCodeMails;
};

} // namespace network_message_processor_impl
