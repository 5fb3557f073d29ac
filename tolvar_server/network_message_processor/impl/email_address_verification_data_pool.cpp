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
    return !m_isNull && m_userName == userName && m_emailAddress == emailAddress
           && m_verificationCode == verificationCode;
}

EmailAddressVerificationDataPool::EmailAddressVerificationDataPool(QObject *parent, int lifetimeMs, int purgeIntervalMs,
                                                                   int codeMailWindowMs, int loginGraceMs)
    : QObject(parent)
    , m_purgeTimer(new QTimer(this))
    , m_clock(&QDateTime::currentMSecsSinceEpoch)
    , m_lifetimeMs(lifetimeMs)
    , m_codeMailWindowMs(codeMailWindowMs)
    , m_loginGraceMs(loginGraceMs)
{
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
    return pool != nullptr ? pool : new EmailAddressVerificationDataPool(parent);
}

const QString &EmailAddressVerificationDataPool::poolObjectName()
{
    static const QString name = StringUtil::fullClassNameFromFullMethodName(
        QStringLiteral("network_message_processor_impl::EmailAddressVerificationDataPool::instance"));
    return name;
}

EmailAddressVerificationData EmailAddressVerificationDataPool::add(const QString &userName, const QString &emailAddress)
{
    removeExpired();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const std::unique_ptr<EmailAddressVerificationData> &entry) {
                                       return entry->m_userName == userName || entry->m_emailAddress == emailAddress;
                                   }),
                    m_entries.end());
    auto entry = std::make_unique<EmailAddressVerificationData>();
    entry->m_isNull = false;
    entry->m_userName = userName;
    entry->m_emailAddress = emailAddress;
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
        if (entry->m_userName == userName)
            return isExpired(*entry, now) ? EmailAddressVerificationData() : *entry;
    }
    return EmailAddressVerificationData();
}

bool EmailAddressVerificationDataPool::takeCodeMail(const QString &emailAddress, const QObject *connection)
{
    removeExpired();
    const QString address = emailAddress.toLower();
    if (m_codeMailsByAddress.value(address).size() >= MaxCodeMailsPerWindow
        || m_codeMailsByConnection.value(connection).size() >= MaxCodeMailsPerWindow)
        return false;
    const qint64 now = m_clock();
    m_codeMailsByAddress[address].append(now);
    if (!m_codeMailsByConnection.contains(connection))
        connect(connection, &QObject::destroyed, this,
                [this, connection] { m_codeMailsByConnection.remove(connection); });
    m_codeMailsByConnection[connection].append(now);
    return true;
}

template <class Key>
void EmailAddressVerificationDataPool::dropOldMails(QHash<Key, QVector<qint64>> *mails, qint64 windowStartUtcMillis)
{
    for (auto it = mails->begin(); it != mails->end();) {
        QVector<qint64> &times = it.value();
        times.erase(times.begin(), std::upper_bound(times.begin(), times.end(), windowStartUtcMillis));
        it = times.isEmpty() ? mails->erase(it) : std::next(it);
    }
}

void EmailAddressVerificationDataPool::removeExpired()
{
    const qint64 now = m_clock();
    dropOldMails(&m_codeMailsByAddress, now - m_codeMailWindowMs);
    dropOldMails(&m_codeMailsByConnection, now - m_codeMailWindowMs);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const std::unique_ptr<EmailAddressVerificationData> &entry) {
                                       return isExpired(*entry, now);
                                   }),
                    m_entries.end());
}

bool EmailAddressVerificationDataPool::isExpired(const EmailAddressVerificationData &entry, qint64 nowUtcMillis) const
{
    return entry.m_createdUtcMillis + m_lifetimeMs < nowUtcMillis;
}

} // namespace network_message_processor_impl
