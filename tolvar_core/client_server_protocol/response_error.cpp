/*
 * Turns a response error into bytes and back, with empty bytes standing for no error. Writing and
 * reading must keep the same order, code and then text. Damaged bytes read as no error, while an
 * unknown code still reads as an error.
 */
#include "client_server_protocol/response_error.h"

#include <QtDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/to_string_builder.h"

using client_server_protocol::ResponseError;

ResponseError::ResponseError(const QString &errorText)
    : m_errorCode(ResponseErrorCode::CommonError)
    , m_errorText(errorText)
{
}

ResponseError::ResponseError(ResponseErrorCode errorCode, const QString &errorText)
    : m_errorCode(errorCode)
    , m_errorText(errorText)
{
}

QByteArray ResponseError::toByteArray() const
{
    // The text is lost here: NoError with the text "x" gives empty bytes and reads back with an
    // empty text.
    if (m_errorCode == ResponseErrorCode::NoError)
        return QByteArray();
    ArgList args;
    args.appendInt8(m_errorCode.value());
    args.appendString(m_errorText);
    return args.toByteArray();
}

ResponseError ResponseError::fromByteArray(const QByteArray &serializedResponseError)
{
    if (serializedResponseError.isEmpty())
        return ResponseError();
    ArgList args;
    if (!ArgList::fromByteArray(serializedResponseError, &args)) {
        qCritical() << "Invalid serializedResponseError";
        return ResponseError();
    }
    ArgReader it(args);
    const qint8 errorCode = it.readInt8();
    const QString errorText = it.readString();
    // One check covers both reads, so neither value is used before it.
    if (it.hasError()) {
        qCritical() << "Wrong args; it=" + it.toString();
        return ResponseError();
    }
    // An unknown code such as 9 becomes CommonError and keeps its text.
    return ResponseError(ResponseErrorCode::fromInt(errorCode), errorText);
}

QString ResponseError::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addString(QStringLiteral("m_errorCode.name()"), m_errorCode.name());
    builder.addString(QStringLiteral("m_errorText"), m_errorText);
    return builder.toString();
}
