/*
 * Keeps the pending verification codes and the sending times of code mails in memory, both aged by
 * the same clock. add stores a code, findByUserName gives a copy of the entry, and matches on that
 * copy compares what the client sent. takeCodeMail and add do not call each other, so the caller
 * has to ask for the mail's permission itself. removeExpired clears old codes and old sending
 * times alike, on the timer and at the start of add and takeCodeMail.
 */
#include "network_message_processor/impl/email_address_verification_data_pool.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>
#include <iterator>

#include "vudov_core/random_util.h"
#include "vudov_core/string_util.h"

namespace network_message_processor_impl {

bool EmailAddressVerificationData::matches(const QString &userName, const QString &emailAddress,
                                           const QString &verificationCode) const
{
    // The null test comes first because a null entry holds three empty strings and would otherwise
    // match three empty arguments.
    return !m_isNull && m_userName == userName && m_emailAddress == emailAddress
           && m_verificationCode == verificationCode;
}

EmailAddressVerificationDataPool::EmailAddressVerificationDataPool(QObject *parent, int lifetimeMs, int purgeIntervalMs,
                                                                   const CodeMailWindows &codeMailWindows,
                                                                   int loginGraceMs)
    : QObject(parent)
    , m_purgeTimer(new QTimer(this))
    , m_clock(&QDateTime::currentMSecsSinceEpoch)
    , m_lifetimeMs(lifetimeMs)
    , m_codeMailWindows(codeMailWindows)
    , m_loginGraceMs(loginGraceMs)
{
    // instance finds the pool by this name; without it, each call would make another pool.
    setObjectName(poolObjectName());
    // Never without interval: a zero interval would run the purge at every
    // pass of the event loop and keep the main thread busy.
    m_purgeTimer->setInterval(std::max(purgeIntervalMs, 1));
    connect(m_purgeTimer, &QTimer::timeout, this, &EmailAddressVerificationDataPool::removeExpired);
    m_purgeTimer->start();
}

EmailAddressVerificationDataPool::~EmailAddressVerificationDataPool() = default;

EmailAddressVerificationDataPool *EmailAddressVerificationDataPool::instance(QObject *parent)
{
    auto *pool = parent->findChild<EmailAddressVerificationDataPool *>(poolObjectName(), Qt::FindDirectChildrenOnly);
    // The new pool need not be stored: as a named child of the parent it is found by the next call
    // and deleted with the parent.
    return pool != nullptr ? pool : new EmailAddressVerificationDataPool(parent);
}

const QString &EmailAddressVerificationDataPool::poolObjectName()
{
    // Computed at the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QString name = StringUtil::fullClassNameFromFullMethodName(
        QStringLiteral("network_message_processor_impl::EmailAddressVerificationDataPool::instance"));
    return name;
}

EmailAddressVerificationData EmailAddressVerificationDataPool::add(const QString &userName, const QString &emailAddress)
{
    removeExpired();
    // A match on either field removes the entry. With the entries U1/A1 and U2/A2, adding U1/A2
    // removes both and leaves just the new one. So no user name and no address is held twice.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const std::unique_ptr<EmailAddressVerificationData> &entry) {
                                       return entry->m_userName == userName || entry->m_emailAddress == emailAddress;
                                   }),
                    m_entries.end());
    auto entry = std::make_unique<EmailAddressVerificationData>();
    entry->m_isNull = false;
    entry->m_userName = userName;
    entry->m_emailAddress = emailAddress;
    // matches compares exactly, so the upper case chosen here is the one the client has to send.
    entry->m_verificationCode =
        QString::fromLatin1(RandomUtil::randomBytes(VerificationCodeByteCount).toHex().toUpper());
    entry->m_createdUtcMillis = m_clock();
    m_entries.push_back(std::move(entry));
    return *m_entries.back();
}

EmailAddressVerificationData EmailAddressVerificationDataPool::findByUserName(const QString &userName) const
{
    const qint64 now = m_clock();
    for (const std::unique_ptr<EmailAddressVerificationData> &entry : m_entries) {
        // The first hit settles the lookup, even an expired one, since add leaves no second entry
        // with that name.
        if (entry->m_userName == userName)
            return isExpired(*entry, now) ? EmailAddressVerificationData() : *entry;
    }
    return EmailAddressVerificationData();
}

void EmailAddressVerificationDataPool::setCodeMailLimits(const CodeMailLimits &limits)
{
    // Sending times already counted are kept, so the new limits also weigh mails sent before this
    // call.
    m_codeMailLimits = limits;
    qInfo().noquote() << QStringLiteral("Verification code mails: at most %1 per recipient in %2 s, %3 per address "
                                        "group in %4 s, %5 in all in %6 s")
                             .arg(limits.m_perRecipient)
                             .arg(m_codeMailWindows.m_recipientMs / 1000)
                             .arg(limits.m_perAddressGroup)
                             .arg(m_codeMailWindows.m_addressGroupMs / 1000)
                             .arg(limits.m_inAll)
                             .arg(m_codeMailWindows.m_allMs / 1000);
}

bool EmailAddressVerificationDataPool::takeCodeMail(const QString &emailAddress, const QString &addressGroupKey)
{
    // The list sizes below are the counts, so times that have left their window must go first.
    removeExpired();
    const QString address = emailAddress.toLower();
    // All three limits are tested before anything is appended. With a limit of 3, a mail passes at
    // size 2 and is refused at size 3. value() is used because operator[] would leave an empty key
    // behind for a refused mail.
    if (m_codeMailsByAddress.value(address).size() >= m_codeMailLimits.m_perRecipient
        || m_codeMailsByAddressGroup.value(addressGroupKey).size() >= m_codeMailLimits.m_perAddressGroup
        || m_allCodeMails.size() >= m_codeMailLimits.m_inAll)
        return false;
    const qint64 now = m_clock();
    m_codeMailsByAddress[address].append(now);
    m_codeMailsByAddressGroup[addressGroupKey].append(now);
    m_allCodeMails.append(now);
    return true;
}

void EmailAddressVerificationDataPool::dropOldMails(QHash<QString, QVector<qint64>> *mails, qint64 windowStartUtcMillis)
{
    // The loop advances in its body because erase invalidates the current iterator and gives the
    // next one. Dropping emptied keys keeps the hash from growing with each address seen.
    for (auto it = mails->begin(); it != mails->end();) {
        dropOldMails(&it.value(), windowStartUtcMillis);
        it = it.value().isEmpty() ? mails->erase(it) : std::next(it);
    }
}

void EmailAddressVerificationDataPool::dropOldMails(QVector<qint64> *times, qint64 windowStartUtcMillis)
{
    // The binary search needs the times in ascending order. For 100, 200 and 300 with a window
    // start of 200, just 300 remains.
    times->erase(times->begin(), std::upper_bound(times->begin(), times->end(), windowStartUtcMillis));
}

void EmailAddressVerificationDataPool::removeExpired()
{
    const qint64 now = m_clock();
    dropOldMails(&m_codeMailsByAddress, now - m_codeMailWindows.m_recipientMs);
    dropOldMails(&m_codeMailsByAddressGroup, now - m_codeMailWindows.m_addressGroupMs);
    dropOldMails(&m_allCodeMails, now - m_codeMailWindows.m_allMs);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const std::unique_ptr<EmailAddressVerificationData> &entry) {
                                       return isExpired(*entry, now);
                                   }),
                    m_entries.end());
}

bool EmailAddressVerificationDataPool::isExpired(const EmailAddressVerificationData &entry, qint64 nowUtcMillis) const
{
    // The last millisecond still counts: with a lifetime of 300000, a code created at 0 is valid
    // at 300000 and expired at 300001.
    return entry.m_createdUtcMillis + m_lifetimeMs < nowUtcMillis;
}

} // namespace network_message_processor_impl
