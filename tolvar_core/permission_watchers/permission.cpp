/*
 * Builds one sentence from the decision's flag and reason.
 */
#include "permission_watchers/permission.h"

#include <QLatin1Char>

QString Permission::toString() const
{
    QString text = QStringLiteral("Permission ");
    if (m_isGranted) {
        text += QStringLiteral("granted");
    } else {
        text += QStringLiteral("denied");
        if (!m_denialReason.isEmpty())
            text += QStringLiteral(": ") + m_denialReason;
    }
    // A reason that already ends in a full stop, such as "UserStatus must be active.", gets no
    // second one.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
