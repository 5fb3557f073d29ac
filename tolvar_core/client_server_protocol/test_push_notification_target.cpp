#include "client_server_protocol/test_push_notification_target.h"

QString TestPushNotificationTarget::name() const
{
    switch (m_value) {
    case SenderOnly:
        return QStringLiteral("SenderOnly");
    case AllUsers:
        return QStringLiteral("AllUsers");
    }
    return QStringLiteral("Unknown");
}
