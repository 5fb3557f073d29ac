/*
 * Defines the picture response and both conversions of its status: castToStatus turns the wire
 * number into a Status, and displayName turns a Status into text.
 */
#include "client_server_protocol/user_picture_response.h"

namespace client_server_protocol {

TOLVAR_DEFINE_MESSAGE(UserPictureResponse)

QString UserPictureResponse::displayName(Status status)
{
    // Without a default label, compilers can warn when a new enumerator has no case; a number
    // outside the enum falls through to the log line.
    switch (status) {
    case StatusNotFound:
        return QStringLiteral("StatusNotFound");
    case StatusNotModified:
        return QStringLiteral("StatusNotModified");
    case CreatedOrUpdated:
        return QStringLiteral("CreatedOrUpdated");
    }
    qCritical() << "Unexpected status:" << int(status);
    return QString::number(int(status));
}

UserPictureResponse::Status UserPictureResponse::castToStatus(qint8 statusValue)
{
    // A new enumerator must be listed here too, or its number would be read as StatusNotModified.
    switch (statusValue) {
    case StatusNotFound:
    case StatusNotModified:
    case CreatedOrUpdated:
        return Status(statusValue);
    }
    qCritical() << "Unexpected statusValue:" << int(statusValue);
    return StatusNotModified;
}

} // namespace client_server_protocol
