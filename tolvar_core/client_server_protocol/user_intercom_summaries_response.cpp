/*
 * Writes toString by hand so that each summary prints its own text, in list order, inside one pair
 * of braces; the macros supply reading, writing and cloning.
 */
#include "client_server_protocol/user_intercom_summaries_response.h"

#include <QStringList>

namespace client_server_protocol {

TOLVAR_DEFINE_MESSAGE_FROM_ARGS(UserIntercomSummariesResponse)
TOLVAR_DEFINE_MESSAGE_TO_ARGS(UserIntercomSummariesResponse)
TOLVAR_DEFINE_MESSAGE_CLONE(UserIntercomSummariesResponse)

QString UserIntercomSummariesResponse::toString() const
{
    const QString name = type().name();
    // A null response ends here, before its request id, error or summaries are used.
    if (isNull())
        return name + QStringLiteral("[Null]");
    // An empty list leaves "m_userIntercomSummaries={}"; join puts separators only between
    // entries.
    QStringList summaries;
    for (const UserIntercomSummary &summary : m_userIntercomSummaries)
        summaries.append(summary.toString());
    return name + QStringLiteral("[m_requestId=") + QString::number(requestId()) + QStringLiteral(", m_error=")
           + error().toString() + QStringLiteral(", m_userIntercomSummaries={") + summaries.join(QStringLiteral(", "))
           + QStringLiteral("}]");
}

} // namespace client_server_protocol
