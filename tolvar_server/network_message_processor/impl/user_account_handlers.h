#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "client_server_protocol/create_user_request.h"
#include "client_server_protocol/force_user_to_change_its_password_request.h"
#include "client_server_protocol/import_users_request.h"
#include "client_server_protocol/is_user_name_available_request.h"
#include "client_server_protocol/search_user_request.h"
#include "client_server_protocol/search_user_response.h"
#include "client_server_protocol/set_user_admin_role_request.h"
#include "client_server_protocol/set_user_name_request.h"
#include "client_server_protocol/set_user_name_response.h"
#include "client_server_protocol/set_user_password_request.h"
#include "client_server_protocol/set_user_picture_request.h"
#include "client_server_protocol/set_user_profile_fields_request.h"
#include "client_server_protocol/set_user_status_request.h"
#include "client_server_protocol/user_picture_request.h"
#include "client_server_protocol/user_picture_response.h"
#include "client_server_protocol/user_pictures_checksum_request.h"
#include "client_server_protocol/user_pictures_checksum_response.h"
#include "client_server_protocol/user_thumbnails_request.h"
#include "client_server_protocol/users_by_user_ids_request.h"
#include "client_server_protocol/users_by_user_ids_response.h"
#include "network_message_processor/async_request_handler.h"

class Connection;
class Engine;
class TolvarServer;
class User;
class UserSession;

// The handlers that read and change user accounts. Users sent to clients
// never carry a password hash, and no handler logs a password, a hash or a
// temporary password.
//
// The handlers that store a password derive its stored form (PasswordHash)
// on the global pool: a derivation takes tens of milliseconds, and an import
// makes one per user. They are asynchronous; on the result they read the
// user again and repeat their checks, since the data may have changed while
// the derivation ran.
namespace network_message_processor_impl {

struct UserPicturesChecksumRequestHandler {
    static client_server_protocol::UserPicturesChecksumResponse
    handle(const client_server_protocol::UserPicturesChecksumRequest &request, qint64 userId, TolvarServer *server);

    // Over the users one shares a room with.
    static QByteArray byMutualRoomsUserPicturesChecksum(qint64 userId, Engine *engine);
    // Over every user; the requester plays no part.
    static QByteArray allUserPicturesChecksum(Engine *engine);
};

struct UserPictureRequestHandler {
    static client_server_protocol::UserPictureResponse handle(const client_server_protocol::UserPictureRequest &request,
                                                              qint64 userId, TolvarServer *server);
};

// A new active account with the password's stored form; the reply carries
// the validator's text and a null user when the name is refused, also when
// it was taken while the password was derived.
class CreateUserRequestHandler : public AsyncRequestHandler {
    Q_OBJECT

public:
    CreateUserRequestHandler(const client_server_protocol::CreateUserRequest &request, qint64 userId,
                             TolvarServer *server);
    void start() override;

private:
    // The validators' refusal, if any.
    QString checkName() const;
    void onStoredPassword(const QString &storedPassword);
    void answer(const QString &errorText, const User &user);

    client_server_protocol::CreateUserRequest m_request;
};

struct UsersByUserIdsRequestHandler {
    static client_server_protocol::UsersByUserIdsResponse
    handle(const client_server_protocol::UsersByUserIdsRequest &request, qint64 userId, TolvarServer *server);
};

struct SetUserNameRequestHandler {
    static client_server_protocol::SetUserNameResponse handle(const client_server_protocol::SetUserNameRequest &request,
                                                              qint64 userId, TolvarServer *server);
};

// A non-administrator proves the current password; both the check and the
// new stored form are derived side by side on the pool. A change clears the
// "forced to change" flag.
class SetUserPasswordRequestHandler : public AsyncRequestHandler {
    Q_OBJECT

public:
    SetUserPasswordRequestHandler(const client_server_protocol::SetUserPasswordRequest &request, qint64 userId,
                                  TolvarServer *server);
    void start() override;

private:
    // What the derivations were started from; the result counts only while
    // it still holds.
    struct Basis {
        bool isRequesterAdmin = false;
        QString storedPassword;
        bool operator==(const Basis &other) const
        {
            return isRequesterAdmin == other.isRequesterAdmin && storedPassword == other.storedPassword;
        }
    };
    // The refusal before any derivation, if any; fills the basis otherwise.
    QString check(Basis *basis) const;
    void onDerivation();
    void answer(const QString &errorText);

    client_server_protocol::SetUserPasswordRequest m_request;
    Basis m_basis;
    QString m_newPasswordRefusal;
    int m_pendingDerivations = 0;
    bool m_currentPasswordMatches = false;
    QString m_newStoredPassword;
};

struct SetUserProfileFieldsRequestHandler {
    static client_server_protocol::SetUserProfileFieldsResponse
    handle(const client_server_protocol::SetUserProfileFieldsRequest &request, qint64 userId, TolvarServer *server);
};

struct SetUserAdminRoleRequestHandler {
    static client_server_protocol::SetUserAdminRoleResponse
    handle(const client_server_protocol::SetUserAdminRoleRequest &request, qint64 userId, TolvarServer *server);
};

struct SetUserPictureRequestHandler {
    // Empty data deletes the picture.
    static client_server_protocol::SetUserPictureResponse
    handle(const client_server_protocol::SetUserPictureRequest &request, qint64 userId, TolvarServer *server);
};

struct SetUserStatusRequestHandler {
    static client_server_protocol::SetUserStatusResponse
    handle(const client_server_protocol::SetUserStatusRequest &request, qint64 userId, TolvarServer *server);
};

struct SearchUserRequestHandler {
    // At most five users, by match position.
    static client_server_protocol::SearchUserResponse handle(const client_server_protocol::SearchUserRequest &request,
                                                             qint64 userId, TolvarServer *server);
};

struct UserThumbnailsRequestHandler {
    static void handle(const client_server_protocol::UserThumbnailsRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct IsUserNameAvailableRequestHandler {
    // Exact comparison; a name the rules refuse is never available.
    static void handle(const client_server_protocol::IsUserNameAvailableRequest &request, TolvarServer *server,
                       Connection *connection);
};

// A temporary password of 32 upper-case hex digits, which only the reply
// carries; refused while the directory server is enabled.
class ForceUserToChangeItsPasswordRequestHandler : public AsyncRequestHandler {
    Q_OBJECT

public:
    ForceUserToChangeItsPasswordRequestHandler(
        const client_server_protocol::ForceUserToChangeItsPasswordRequest &request, qint64 userId,
        TolvarServer *server);
    void start() override;

    static constexpr int TemporaryPasswordBytes = 16;

private:
    QString check() const;
    void onStoredPassword(const QString &storedPassword);
    void answer(const QString &errorText);

    client_server_protocol::ForceUserToChangeItsPasswordRequest m_request;
    QString m_temporaryPassword;
};

// Creates the listed users with their rooms. Every stored password is derived
// first, on the pool; the import itself then runs in one event-loop turn with
// the engine's signals blocked, and the sessions of the users that existed
// before get one DataSyncRequiredEvent instead of the events the import made.
class ImportUsersRequestHandler : public AsyncRequestHandler {
    Q_OBJECT

public:
    ImportUsersRequestHandler(const client_server_protocol::ImportUsersRequest &request, qint64 userId,
                              TolvarServer *server);
    void start() override;

    // The import proper, one entry after another; `storedPasswords` holds
    // the stored form for each entry (unused for entries it refuses). A
    // refused entry or room costs one critical line and the import goes on.
    static void doImport(const client_server_protocol_impl::UserToImportList &usersToImport,
                         const QStringList &storedPasswords, Engine *engine);

    // The trimmed password of an entry; letter case stays.
    static QString normalisedPassword(const client_server_protocol_impl::UserToImport &entry);

private:
    void onStoredPassword(int index, const QString &storedPassword);
    void finish();

    client_server_protocol::ImportUsersRequest m_request;
    QStringList m_storedPasswords;
    int m_pendingDerivations = 0;
};

} // namespace network_message_processor_impl
