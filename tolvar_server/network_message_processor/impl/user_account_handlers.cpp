/*
 * Serves requests on user accounts: lookup, pictures, names, passwords, roles, profiles and bulk
 * import. Plain handlers read a User, rebuild it through RebuiltUser with some members changed and
 * write it back in one go. Handlers that hash passwords are objects: start checks the request and
 * hands the slow work to the pool through derive, a callback on the main thread checks again
 * because accounts may have changed meanwhile, and finalize sends the response. Error texts travel
 * as strings, where an empty one means success. User lists and created users have their password
 * hashes removed before they are sent.
 */
#include "network_message_processor/impl/user_account_handlers.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QVector>

#include <utility>

#include "client_server_protocol/create_user_response.h"
#include "client_server_protocol/data_sync_required_event.h"
#include "client_server_protocol/force_user_to_change_its_password_response.h"
#include "client_server_protocol/import_users_response.h"
#include "client_server_protocol/is_user_name_available_response.h"
#include "client_server_protocol/set_user_password_response.h"
#include "client_server_protocol/user_thumbnails_response.h"
#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/tolvar_user_name_input_validator.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/can_see_other_users_properties_personal_details_permission_watcher.h"
#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_list.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_list.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/tolvar_server.h"
#include "vudov_core/password_input_validator.h"
#include "vudov_core/pool_task.h"
#include "vudov_core/random_util.h"
#include "vudov_core/user_name_input_validator.h"

using namespace client_server_protocol;
using client_server_protocol_impl::UserToImport;
using client_server_protocol_impl::UserToImportList;

namespace network_message_processor_impl {

namespace {

// Upper limit on the hits a single search returns, however many users match.
constexpr int SearchUserMaxCount = 5;
// Any non-zero value turns on the printable-ASCII rule.
constexpr int AsciiOnlyPasswords = 1;

// A stored user with some members changed and the current time as its last
// change.
struct RebuiltUser {
    // Starts from the stored values, so a caller sets only what it wants changed. The stored User
    // is held by reference and must outlive this object: it may be a local variable or a
    // function's parameter, but not a temporary passed straight to this constructor.
    explicit RebuiltUser(const User &stored)
        : stored(stored)
        , userName(stored.userName())
        , storedPassword(stored.passwordHash())
        , status(stored.status())
        , isAdmin(stored.isAdmin())
        , properties(stored.properties())
    {
    }
    User make() const
    {
        // The id and the creation time come from the stored user and cannot be altered through
        // this struct. The last-change time is taken at this call, not when the struct was built.
        return User(stored.userId(), userName, storedPassword, status, isAdmin, properties, stored.createdUtcMillis(),
                    QDateTime::currentMSecsSinceEpoch());
    }

    const User &stored;
    QString userName;
    QString storedPassword;
    UserStatus status;
    bool isAdmin;
    UserProperties properties;
};

// No text is no error.
ResponseError errorFrom(const QString &errorText)
{
    // Lets the checks return a plain QString: an empty text becomes the default ResponseError,
    // which stands for success.
    return errorText.isEmpty() ? ResponseError() : ResponseError(errorText);
}

// The stored form of a password; runs on a pool thread.
QString storedFormOf(const QString &password)
{
    return PasswordHash::make(User::passwordHashFromPassword(password));
}

// Runs the derivation on the pool and `then` with its result on the main
// thread. A server deleted meanwhile (shutdown) ends the handler instead:
// there is nobody left to answer.
template <typename Work, typename Then>
void derive(AsyncRequestHandler *handler, Work work, Then then)
{
    // The weak pointer is made here, on the calling side, and turns null when the server is
    // destroyed. The callback needs that because the handler's own server() could not tell it.
    // Work must bring its input by value and leave the engine alone, since it runs on another
    // thread.
    QPointer<TolvarServer> server(handler->server());
    PoolTask::run(handler, std::move(work), [handler, server, then = std::move(then)](auto &&...result) mutable {
        // This test has to come before `then`, whose functions reach the engine through the
        // server. The handler is disposed of here because finalize will not be reached on this
        // path.
        if (server.isNull()) {
            handler->deleteLater();
            return;
        }
        then(std::forward<decltype(result)>(result)...);
    });
}

QString passwordRefusal(const QString &password)
{
    // Looks at the text only and needs no engine, so its outcome for a given password does not
    // change while a derivation runs.
    const InputValidationResult result = PasswordInputValidator(AsciiOnlyPasswords).validate(password);
    return result.isValid() ? QString() : result.message();
}

QString userNameRefusal(const QString &userName, Engine *engine)
{
    // Given the engine, this validator also refuses names already taken, so the outcome can change
    // between two calls. Handlers that wait for the pool must ask again afterwards.
    const InputValidationResult result = TolvarUserNameInputValidator(engine).validate(userName);
    return result.isValid() ? QString() : result.message();
}

// The form of a user list that leaves the server: no hashes, and the others'
// personal details hidden unless the requester may see them.
UserList forRequester(UserList users, qint64 userId, Engine *engine)
{
    // The list is a by-value copy, so stripping it leaves the engine's users untouched. Hashes go
    // for every requester, whatever the permission; the requester's own personal details stay
    // readable, as the id passed below is the exception to the hiding.
    users.removePasswordHashes();
    const CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher watcher(userId, engine);
    if (!watcher.permission().isGranted())
        users.hidePersonalDetails({userId});
    return users;
}

// Writes the new stored password and the "forced to change" flag.
void storePassword(Engine *engine, const User &stored, const QString &storedPassword, bool isForcedToChange)
{
    // Password and flag go into one update, so no reader finds a new password beside an old flag.
    // The user's own change passes false and clears the flag; an imposed temporary password passes
    // true.
    RebuiltUser rebuilt(stored);
    rebuilt.storedPassword = storedPassword;
    rebuilt.properties.setIsUserForcedToChangeItsPassword(isForcedToChange);
    engine->userEngine()->updateUser(rebuilt.make());
}

// Shared frame for changes that need an existing target: looks the user up, answers not-found if
// there is none, or else runs `change` with the stored user and turns the text it returns into the
// response. `change` must do the writing itself.
template <typename Response, typename Change>
Response changeUser(qint32 requestId, qint64 targetUserId, TolvarServer *server, Change change)
{
    const User stored = server->engine()->userEngine()->findUserByUserId(targetUserId);
    if (stored.isNull())
        return Response(requestId, ResponseError(userNotFoundText(targetUserId)));
    return Response(requestId, errorFrom(change(stored)));
}

} // namespace

UserPicturesChecksumResponse UserPicturesChecksumRequestHandler::handle(const UserPicturesChecksumRequest &request,
                                                                        qint64 userId, TolvarServer *server)
{
    // Gives two checksums from the same engine call, one over the users sharing a room with the
    // requester and one over all users, so that a client can compare the one that fits the
    // pictures it holds.
    Engine *engine = server->engine();
    return UserPicturesChecksumResponse(request.requestId(), byMutualRoomsUserPicturesChecksum(userId, engine),
                                        allUserPicturesChecksum(engine));
}

QByteArray UserPicturesChecksumRequestHandler::byMutualRoomsUserPicturesChecksum(qint64 userId, Engine *engine)
{
    const FlatSet<qint64> userIds = engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId);
    return engine->userPictureEngine()->usersPicturesChecksumByUsersIds(userIds.vector());
}

QByteArray UserPicturesChecksumRequestHandler::allUserPicturesChecksum(Engine *engine)
{
    const FlatSet<qint64> userIds(engine->userEngine()->selectAllUsers().userIds());
    return engine->userPictureEngine()->usersPicturesChecksumByUsersIds(userIds.vector());
}

UserPictureResponse UserPictureRequestHandler::handle(const UserPictureRequest &request, qint64, TolvarServer *server)
{
    UserPictureEngine *pictures = server->engine()->userPictureEngine();
    // The modification time is asked for first, so the picture itself is loaded only when it has
    // to be sent. The value -1 means that there is no picture.
    const qint64 lastModified = pictures->userPictureLastModifiedUtcMillisByUserId(request.userId());
    if (lastModified == -1)
        return UserPictureResponse(request.requestId(), UserPictureResponse::StatusNotFound, request.userId(),
                                   UserPicture());
    // Tested for equality, not for order: with 500 stored, a client holding 500 gets "not
    // modified", while one holding 400 or 700 gets the picture. A client's copy with a later time
    // is thus replaced as well.
    if (lastModified == request.userPictureLastModifiedUtcMillis())
        return UserPictureResponse(request.requestId(), UserPictureResponse::StatusNotModified, request.userId(),
                                   UserPicture());
    return UserPictureResponse(request.requestId(), UserPictureResponse::CreatedOrUpdated, request.userId(),
                               pictures->findUserPictureByUserId(request.userId()));
}

CreateUserRequestHandler::CreateUserRequestHandler(const CreateUserRequest &request, qint64 userId,
                                                   TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

// Refuses a bad name or password at once, before any hashing is paid for. Otherwise control
// returns to the caller and the work goes on in onStoredPassword.
void CreateUserRequestHandler::start()
{
    const QString refusal = checkName();
    if (!refusal.isEmpty()) {
        answer(refusal, User());
        return;
    }
    // The password is copied into the task, so the pool thread does not read the handler's
    // members.
    derive(
        this, [password = m_request.password()] { return storedFormOf(password); },
        [this](const QString &storedPassword) { onStoredPassword(storedPassword); });
}

QString CreateUserRequestHandler::checkName() const
{
    // The name's refusal comes first: if both are bad, the client hears only about the name.
    const QString refusal = userNameRefusal(m_request.userName(), server()->engine());
    return refusal.isEmpty() ? passwordRefusal(m_request.password()) : refusal;
}

void CreateUserRequestHandler::onStoredPassword(const QString &storedPassword)
{
    // The name may have been taken while the password was derived.
    const QString refusal = checkName();
    if (!refusal.isEmpty()) {
        answer(refusal, User());
        return;
    }
    UserEngine *users = server()->engine()->userEngine();
    // The id is drawn and used without a return to the event loop in between. The new account is
    // active, is no administrator and has empty properties; its creation and last-change times are
    // the same value.
    const qint64 id = users->nextUserId();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    users->createUser(
        User(id, m_request.userName(), storedPassword, UserStatus::Active, false, UserProperties(), now, now));
    // Reading the user back is how a failed insert is noticed, and it also makes the response show
    // what is really stored.
    const User created = users->findUserByUserId(id);
    if (created.isNull()) {
        answer(QStringLiteral("Cannot create user"), User());
        return;
    }
    answer(QString(), created);
}

void CreateUserRequestHandler::answer(const QString &errorText, const User &user)
{
    // The detour through a list is there to use removePasswordHashes, since the created user
    // carries its stored password. On a refusal the list holds an empty User, so first() has an
    // element in both cases.
    UserList users;
    users << user;
    users.removePasswordHashes();
    finalize(std::make_unique<CreateUserResponse>(m_request.requestId(), errorFrom(errorText), users.first()));
}

UsersByUserIdsResponse UsersByUserIdsRequestHandler::handle(const UsersByUserIdsRequest &request, qint64 userId,
                                                            TolvarServer *server)
{
    Engine *engine = server->engine();
    // Ids of unknown users raise no error here; the response holds what the selection gives, made
    // fit for the requester by forRequester.
    return UsersByUserIdsResponse(
        request.requestId(),
        forRequester(engine->userEngine()->selectUsersByUserIds(request.userIds()), userId, engine));
}

SetUserNameResponse SetUserNameRequestHandler::handle(const SetUserNameRequest &request, qint64, TolvarServer *server)
{
    Engine *engine = server->engine();
    const User stored = engine->userEngine()->findUserByUserId(request.userId());
    if (stored.isNull())
        return SetUserNameResponse(request.requestId(), ResponseError(userNotFoundText(request.userId())),
                                   request.userId());
    // One's own current name counts as taken too.
    const QString refusal = userNameRefusal(request.userName(), engine);
    if (!refusal.isEmpty())
        return SetUserNameResponse(request.requestId(), ResponseError(refusal), request.userId());
    // Only the name changes: the password, status, role and properties are carried over from the
    // stored user.
    RebuiltUser rebuilt(stored);
    rebuilt.userName = request.userName();
    engine->userEngine()->updateUser(rebuilt.make());
    return SetUserNameResponse(request.requestId(), ResponseError(), request.userId());
}

SetUserPasswordRequestHandler::SetUserPasswordRequestHandler(const SetUserPasswordRequest &request, qint64 userId,
                                                             TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

// Judges the request against m_basis, a snapshot of the requester's role and the target's stored
// password. Up to two tasks run on the pool: checking the current password and hashing the new
// one. It can run again from onDerivation, so every field it relies on is set anew here.
void SetUserPasswordRequestHandler::start()
{
    const QString refusal = check(&m_basis);
    if (!refusal.isEmpty()) {
        answer(refusal);
        return;
    }
    // Kept and not answered yet, so that a wrong current password is reported ahead of a bad new
    // one.
    m_newPasswordRefusal = passwordRefusal(m_request.newPassword());
    // An administrator need not give the current password, so the match is taken as given; for
    // others it is false until the check on the pool says otherwise.
    m_currentPasswordMatches = m_basis.isRequesterAdmin;
    m_pendingDerivations = 0;
    if (!m_basis.isRequesterAdmin) {
        // The count is raised before the task is handed over, so its callback always finds itself
        // counted.
        ++m_pendingDerivations;
        derive(
            this,
            [candidate = m_request.currentPassword(), stored = m_basis.storedPassword] {
                return PasswordHash::verify(candidate, stored);
            },
            [this](bool matches) {
                m_currentPasswordMatches = matches;
                onDerivation();
            });
    }
    if (m_newPasswordRefusal.isEmpty()) {
        ++m_pendingDerivations;
        derive(
            this, [password = m_request.newPassword()] { return storedFormOf(password); },
            [this](const QString &storedPassword) {
                m_newStoredPassword = storedPassword;
                onDerivation();
            });
    }
    if (m_pendingDerivations == 0)
        // An administrator with an invalid new password: nothing to derive.
        onDerivation();
}

// Fills the basis only when both the target and the requester exist. They may be the same user:
// then the role and the stored password come from one account.
QString SetUserPasswordRequestHandler::check(Basis *basis) const
{
    UserEngine *users = server()->engine()->userEngine();
    const User target = users->findUserByUserId(m_request.userId());
    if (target.isNull())
        return userNotFoundText(m_request.userId());
    const User requester = users->findUserByUserId(userId());
    if (requester.isNull())
        return userNotFoundText(userId());
    basis->isRequesterAdmin = requester.isAdmin();
    basis->storedPassword = target.passwordHash();
    return QString();
}

void SetUserPasswordRequestHandler::onDerivation()
{
    // Waits for the last of the pending tasks. With two running, the first callback lowers the
    // count from 2 to 1 and returns; the second lowers it to 0 and goes on. Called directly from
    // start with a count of 0, the first half of the condition is false, nothing is subtracted and
    // the method goes on at once.
    if (m_pendingDerivations > 0 && --m_pendingDerivations > 0)
        return;
    Basis now;
    const QString refusal = check(&now);
    if (!refusal.isEmpty()) {
        answer(refusal);
        return;
    }
    if (!(now == m_basis)) {
        // The password or the requester's role changed meanwhile: the check
        // ran against what no longer holds, so it runs again.
        m_basis = now;
        // start takes a fresh snapshot and derives again. This repeats until a derivation ends
        // with the basis unchanged, so the match below was made against the password still stored.
        start();
        return;
    }
    if (!m_currentPasswordMatches) {
        answer(QStringLiteral("Provided current password and real current password do not match."));
        return;
    }
    if (!m_newPasswordRefusal.isEmpty()) {
        answer(m_newPasswordRefusal);
        return;
    }
    // The user is read again to carry over other changes made during the derivation, such as a new
    // name. It cannot be missing, as check has just found it in this same call. The false ends any
    // forced password change.
    storePassword(server()->engine(), server()->engine()->userEngine()->findUserByUserId(m_request.userId()),
                  m_newStoredPassword, false);
    answer(QString());
}

void SetUserPasswordRequestHandler::answer(const QString &errorText)
{
    finalize(
        std::make_unique<SetUserPasswordResponse>(m_request.requestId(), errorFrom(errorText), m_request.userId()));
}

SetUserProfileFieldsResponse SetUserProfileFieldsRequestHandler::handle(const SetUserProfileFieldsRequest &request,
                                                                        qint64, TolvarServer *server)
{
    Engine *engine = server->engine();
    const User stored = engine->userEngine()->findUserByUserId(request.userId());
    if (stored.isNull()) {
        // The permission rule refuses a missing user before; this is a race.
        qCritical().noquote() << userNotFoundText(request.userId());
        return SetUserProfileFieldsResponse(request.requestId(), ResponseError());
    }
    const UserProperties &fields = request.userProfileFields();
    // The stored properties are the starting point and only the fields listed here are taken from
    // the request. Others, such as the forced password change flag, keep their stored value even
    // if the request's properties hold something else. A profile field left empty by the client is
    // written as empty.
    RebuiltUser rebuilt(stored);
    UserProperties &properties = rebuilt.properties;
    properties.setTitle(fields.title());
    properties.setFirstName(fields.firstName());
    properties.setMiddleName(fields.middleName());
    properties.setLastName(fields.lastName());
    properties.setNickname(fields.nickname());
    properties.setDateOfBirth(fields.dateOfBirth());
    properties.setJobTitle(fields.jobTitle());
    properties.setJobDepartment(fields.jobDepartment());
    properties.setJobDescription(fields.jobDescription());
    properties.setPhoneNumbers(fields.phoneNumbers());
    properties.setSocialProfileUrls(fields.socialProfileUrls());
    properties.setPostalAddresses(fields.postalAddresses());
    properties.setEmailAddress(fields.emailAddress());
    engine->userEngine()->updateUser(rebuilt.make());
    return SetUserProfileFieldsResponse(request.requestId(), ResponseError());
}

SetUserAdminRoleResponse SetUserAdminRoleRequestHandler::handle(const SetUserAdminRoleRequest &request, qint64,
                                                                TolvarServer *server)
{
    return changeUser<SetUserAdminRoleResponse>(request.requestId(), request.userId(), server, [&](const User &stored) {
        // Inside changeUser the stored user outlives this function, so RebuiltUser may hold its
        // reference. The empty text returned at the end reports success; a missing user has been
        // answered before this point.
        RebuiltUser rebuilt(stored);
        rebuilt.isAdmin = request.isAdmin();
        server->engine()->userEngine()->updateUser(rebuilt.make());
        return QString();
    });
}

SetUserPictureResponse SetUserPictureRequestHandler::handle(const SetUserPictureRequest &request, qint64,
                                                            TolvarServer *server)
{
    return changeUser<SetUserPictureResponse>(request.requestId(), request.userId(), server, [&](const User &) {
        UserPictureEngine *pictures = server->engine()->userPictureEngine();
        // Empty picture data is the request to remove the picture; there is no separate one for
        // that. The User record is not rewritten in either case.
        if (request.userPictureData().isEmpty())
            pictures->deleteUserPictureByUserId(request.userId());
        else
            pictures->setUserPictureData(request.userId(), request.userPictureData(), request.userPictureProperties());
        return QString();
    });
}

SetUserStatusResponse SetUserStatusRequestHandler::handle(const SetUserStatusRequest &request, qint64,
                                                          TolvarServer *server)
{
    return changeUser<SetUserStatusResponse>(request.requestId(), request.userId(), server, [&](const User &stored) {
        RebuiltUser rebuilt(stored);
        // Status alone changes; role and password stay, so setting the former status again
        // restores the account as it was.
        rebuilt.status = request.userStatus();
        server->engine()->userEngine()->updateUser(rebuilt.make());
        return QString();
    });
}

SearchUserResponse SearchUserRequestHandler::handle(const SearchUserRequest &request, qint64 userId,
                                                    TolvarServer *server)
{
    Engine *engine = server->engine();
    // The limit is applied by the search over all users, and forRequester then strips the hits, so
    // hashes and hidden details are gone before the list is sent.
    const UserList found = engine->userEngine()->selectAllUsers().search(request.searchPhrase(), SearchUserMaxCount);
    return SearchUserResponse(request.requestId(), forRequester(found, userId, engine));
}

void UserThumbnailsRequestHandler::handle(const UserThumbnailsRequest &request, TolvarServer *server, UserSession *,
                                          Connection *connection)
{
    client_server_protocol_impl::UserThumbnailMap thumbnails;
    UserPictureEngine *pictures = server->engine()->userPictureEngine();
    // Each asked id is put into the map with whatever the picture engine returns for it, without a
    // check that such a user exists. The answer goes to the asking connection only, not to the
    // user's other sessions.
    for (qint64 id : request.userIds())
        thumbnails.insert(id, pictures->userThumbnailByUserId(id));
    connection->sendToClient(UserThumbnailsResponse(request.requestId(), thumbnails));
}

void IsUserNameAvailableRequestHandler::handle(const IsUserNameAvailableRequest &request, TolvarServer *server,
                                               Connection *connection)
{
    // Starts from "not available", which is also the answer to a name of invalid form, without a
    // search. The plain validator is used here because the one given an engine would mix both
    // questions. The answer reserves nothing: creating a user checks the name again.
    bool isAvailable = false;
    if (UserNameInputValidator().validate(request.userName()).isValid())
        isAvailable = server->engine()->userEngine()->findUserByUserName(request.userName()).isNull();
    connection->sendToClient(IsUserNameAvailableResponse(request.requestId(), isAvailable));
}

ForceUserToChangeItsPasswordRequestHandler::ForceUserToChangeItsPasswordRequestHandler(
    const ForceUserToChangeItsPasswordRequest &request, qint64 userId, TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

// Replaces the target's password with a random one that must be changed. The clear text lives in
// m_temporaryPassword until the response carries it out; what the engine stores is the derived
// form.
void ForceUserToChangeItsPasswordRequestHandler::start()
{
    const QString refusal = check();
    if (!refusal.isEmpty()) {
        answer(refusal);
        return;
    }
    // Hex turns each byte into two characters from 0-9 and A-F, so the password has twice
    // TemporaryPasswordBytes characters; a byte of 0x3f becomes "3F". These are plain ASCII, so
    // the conversion from Latin-1 loses nothing.
    m_temporaryPassword = QString::fromLatin1(RandomUtil::randomBytes(TemporaryPasswordBytes).toHex().toUpper());
    derive(
        this, [password = m_temporaryPassword] { return storedFormOf(password); },
        [this](const QString &storedPassword) { onStoredPassword(storedPassword); });
}

// Asked before the derivation and once more after it, since the directory server may be turned on
// or the user removed meanwhile.
QString ForceUserToChangeItsPasswordRequestHandler::check() const
{
    Engine *engine = server()->engine();
    if (engine->serverPropertyEngine()->directoryServerOptions().isDirectoryServerEnabled())
        return QStringLiteral("User password reset is not available when using Directory Server");
    if (engine->userEngine()->findUserByUserId(m_request.userId()).isNull())
        return userNotFoundText(m_request.userId());
    return QString();
}

void ForceUserToChangeItsPasswordRequestHandler::onStoredPassword(const QString &storedPassword)
{
    const QString refusal = check();
    if (!refusal.isEmpty()) {
        answer(refusal);
        return;
    }
    Engine *engine = server()->engine();
    // The user is fetched afresh after the check, so changes made during the derivation are kept.
    // The true sets the flag that SetUserPasswordRequestHandler later clears.
    storePassword(engine, engine->userEngine()->findUserByUserId(m_request.userId()), storedPassword, true);
    answer(QString());
}

void ForceUserToChangeItsPasswordRequestHandler::answer(const QString &errorText)
{
    // The temporary password goes out only with success. After a refusal it was never stored, so
    // the field is left empty.
    finalize(std::make_unique<ForceUserToChangeItsPasswordResponse>(
        m_request.requestId(), errorFrom(errorText), m_request.userId(),
        errorText.isEmpty() ? m_temporaryPassword : QString()));
}

ImportUsersRequestHandler::ImportUsersRequestHandler(const ImportUsersRequest &request, qint64 userId,
                                                     TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

QString ImportUsersRequestHandler::normalisedPassword(const UserToImport &entry)
{
    // Surrounding blanks are dropped before hashing: "  secret " becomes "secret", and a password
    // of blanks alone counts as none. CreateUserRequestHandler takes its password as it comes,
    // without this step.
    return entry.password().trimmed();
}

// Prepares one stored password for each entry, at the entry's own index, and imports once all are
// there. Nothing is written to the engine before that.
void ImportUsersRequestHandler::start()
{
    const UserToImportList &entries = m_request.usersToImport();
    m_storedPasswords.clear();
    m_pendingDerivations = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const QString password = normalisedPassword(entries.at(i));
        if (password.isEmpty() || entries.at(i).userName().trimmed().isEmpty()) {
            // No password opens an account made without one; a refused entry
            // needs none.
            m_storedPasswords << PasswordHash::makeUnmatchable();
            continue;
        }
        // An empty place holder keeps later entries at their index. Tasks may end in any order, so
        // each callback carries its i and fills its own place; finish runs only when none is left
        // open.
        m_storedPasswords << QString();
        ++m_pendingDerivations;
        derive(
            this, [password] { return storedFormOf(password); },
            [this, i](const QString &storedPassword) { onStoredPassword(i, storedPassword); });
    }
    // Reached with 0 when the list is empty or no entry needs hashing. No callback would come
    // then, so the import has to be finished from here.
    if (m_pendingDerivations == 0)
        finish();
}

void ImportUsersRequestHandler::onStoredPassword(int index, const QString &storedPassword)
{
    m_storedPasswords[index] = storedPassword;
    // The result is stored before the count is lowered, so finish finds the last password in
    // place.
    if (--m_pendingDerivations == 0)
        finish();
}

void ImportUsersRequestHandler::finish()
{
    Engine *engine = server()->engine();
    // Collected before the import so that the event below goes to the users who had an account
    // already. By then doImport has returned and its signal blocker is gone.
    const QVector<qint64> existingUserIds = engine->userEngine()->selectAllUsers().userIds();
    doImport(m_request.usersToImport(), m_storedPasswords, engine);
    server()->connectionSelector().byUserIds(existingUserIds).sendToClients(DataSyncRequiredEvent());
    // The response reports success even if entries were skipped; those are told in the log only.
    finalize(std::make_unique<ImportUsersResponse>(m_request.requestId(), ResponseError()));
}

void ImportUsersRequestHandler::doImport(const UserToImportList &usersToImport, const QStringList &storedPasswords,
                                         Engine *engine)
{
    // The import's own events would reach watchers and clients one by one;
    // the sessions get one DataSyncRequiredEvent instead.
    const QSignalBlocker blocker(engine);
    UserEngine *users = engine->userEngine();
    // Exact names: "Bob" does not take "bob".
    QSet<QString> takenNames;
    for (const User &user : users->selectAllUsers())
        takenNames.insert(user.userName());
    for (int i = 0; i < usersToImport.size(); ++i) {
        const UserToImport &entry = usersToImport.at(i);
        // Names are stored in lower case without surrounding blanks, so " Bob " and "bob" in one
        // list are the same name.
        const QString userName = entry.userName().toLower().trimmed();
        if (userName.isEmpty()) {
            qCritical() << "The userName required";
            continue;
        }
        if (takenNames.contains(userName)) {
            qCritical().noquote() << "The user" << userName << "already exists. Ignored.";
            continue;
        }
        // Added at once, so a later entry with the same name is skipped and the first one wins. No
        // second query of the users is needed.
        takenNames.insert(userName);
        const qint64 id = users->nextUserId();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The index i is that of the entry, also after skipped ones, because start filled a place
        // for each of them. Status and role come from the entry, unlike for a user created singly.
        users->createUser(User(id, userName, storedPasswords.value(i), entry.status(), entry.isAdmin(),
                               entry.properties(), now, now));

        FlatSet<qint64> memberRoomIds(entry.roomIdsToJoin());
        for (qint64 roomId : FlatSet<qint64>(entry.roomIdsToModerate())) {
            // Taken out before the room is checked, so a room in both lists gives one relation, as
            // moderator. With rooms 3 and 4 to join and 4 to moderate, the user becomes moderator
            // of 4 and plain member of 3. A room refused below is not joined as plain member
            // either.
            memberRoomIds.remove(roomId);
            const Room room = engine->roomEngine()->findRoomByRoomId(roomId);
            if (room.isNull()) {
                qCritical().noquote() << "No such Room:" << roomId;
                continue;
            }
            if (room.roomType() != RoomType::Public) {
                qCritical() << "Public room expected";
                continue;
            }
            UserToRoomRelationProperties properties;
            properties.setIsModerator(true);
            engine->userToRoomRelationEngine()->createUserToRoomRelation(UserToRoomRelation(id, roomId, properties));
        }
        // What is left are rooms to join without moderating. They have to exist, but unlike the
        // moderated ones may be of any type.
        for (qint64 roomId : memberRoomIds) {
            if (engine->roomEngine()->findRoomByRoomId(roomId).isNull()) {
                qCritical().noquote() << "No such Room:" << roomId;
                continue;
            }
            engine->userToRoomRelationEngine()->createUserToRoomRelation(
                UserToRoomRelation(id, roomId, UserToRoomRelationProperties()));
        }
    }
}

} // namespace network_message_processor_impl
