/*
 * Turns a message and its request table row into a permission by calling the row's rule with this
 * checker as context. Without a row or a rule, it logs the message and refuses it.
 */
#include "network_message_processor/impl/permission_checker.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

#include "client_server_protocol/network_message.h"
#include "network_message_processor/impl/request_table.h"
#include "vudov_core/peer_text.h"

using namespace client_server_protocol;

// An empty Clock is replaced here, because calling an empty std::function from nowUtcMillis()
// would throw.
network_message_processor_impl::PermissionChecker::PermissionChecker(qint64 userId, Engine *engine, const Clock &clock)
    : m_userId(userId)
    , m_engine(engine)
    , m_clock(clock ? clock : Clock(&QDateTime::currentMSecsSinceEpoch))
{
}

Permission network_message_processor_impl::PermissionChecker::checkPermission(const NetworkMessage &message) const
{
    return checkPermission(message, findRequestRow(message.type()));
}

Permission network_message_processor_impl::PermissionChecker::checkPermission(const NetworkMessage &message,
                                                                              const RequestRow *row) const
{
    // The row is tested before its rule, since findRequestRow() gives null for an unknown type.
    if (row != nullptr && row->rule != nullptr)
        return row->rule(message, *this);
    // The message's fields are the peer's text: escaped in the log line, sent
    // back as they are.
    const QString text = QStringLiteral("Unexpected NetworkMessage: ") + message.toString();
    qWarning().noquote() << PeerText::escapedForLog(text);
    return Permission::denied(QStringLiteral("PermissionManager: ") + text);
}
