#pragma once

#include <QSharedPointer>
#include <QString>

#include "client_server_protocol/response.h"

// What a synchronous handler gave: a response, or (null response) the reason
// why there is none.
class RequestResult {
public:
    explicit RequestResult(const QSharedPointer<client_server_protocol::Response> &response)
        : response(response)
    {
    }
    explicit RequestResult(const QString &errorText)
        : errorText(errorText)
    {
    }

    QSharedPointer<client_server_protocol::Response> response;
    QString errorText;
};
