/*
 * Seeds a new server with its first accounts, rooms and messages. create() resolves the passwords
 * before it writes anything, then stores each user with a picture, then the rooms, then the
 * messages, because a room needs user ids and a message needs a room id. The accounts table, the
 * list of names and the picture list are matched by position, so their order has to agree. The
 * message texts are HTML built by two static functions that need no engine.
 */
#include "initial_data_filler/impl/initial_accounts_creator.h"

#include "engine/engine.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "initial_data_filler/impl/initial_user_pictures.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_picture_properties.h"
#include "persistent_data_entities/user_to_room_relation_list.h"

#include <QDateTime>
#include <QStringList>

namespace initial_data_filler_impl {

namespace {

// These addresses are passed to link(), which reads them as Latin-1 and puts them into the markup
// as they stand.
const char GettingStartedUrl[] = "https://tolvar.example.org/getting-started";
const char SupportUrl[] = "https://support.tolvar.example.org";
const char FeedbackUrl[] = "https://tolvar.example.org/feedback";

struct Account {
    const char *userName;
    const char *nickname;
    bool isAdmin;
};

// The order matters: create() takes the administrator, Bob and Alice from positions 0, 1 and 2,
// and initialUserPictures() returns the pictures in this same order. A new entry needs a picture
// name at the same position there.
const Account Accounts[] = {
    {"admin", "Admin", true},
    {"bob", "Bob (Test User)", false},
    {"alice", "Alice (Test User)", false},
};

// Neither argument is escaped, so a caller passes text that is already valid HTML. Both are filled
// in by one arg call, so a "%1" inside the text would stay as it is.
QString link(const char *url, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(QLatin1String(url), text);
}

} // namespace

// The engine is only pointed to and has to outlive this object; the settings are copied.
InitialAccountsCreator::InitialAccountsCreator(Engine *engine, bool isCloudModeEnabled,
                                               const TolvarServerSettings &settings)
    : m_engine(engine)
    , m_isCloudModeEnabled(isCloudModeEnabled)
    , m_settings(settings)
{
}

bool InitialAccountsCreator::create()
{
    QStringList names;
    for (const Account &account : Accounts)
        names << QLatin1String(account.userName);
    QMap<QString, TolvarServerSettings::InitialAccountPassword> passwords;
    // Asked for before the first write, so that a failure leaves the engine untouched and false
    // can mean that no account exists.
    if (!m_settings.initialAccountPasswords(names, &passwords))
        return false;

    UserEngine *userEngine = m_engine->userEngine();
    const QList<QByteArray> &pictures = initialUserPictures();
    for (int i = 0; i < names.size(); ++i) {
        const Account &account = Accounts[i];
        const TolvarServerSettings::InitialAccountPassword &password = passwords.value(names[i]);
        UserProperties properties;
        properties.setNickname(QLatin1String(account.nickname));
        // A generated password was only ever in a file: it must be replaced.
        properties.setIsUserForcedToChangeItsPassword(password.m_isGenerated);
        // In cloud mode the administrator gets 0 as both creation and modification time. Bob and
        // Alice get the current time in either mode.
        const qint64 now = account.isAdmin && m_isCloudModeEnabled ? 0 : QDateTime::currentMSecsSinceEpoch();
        // The id is fixed before the user is created because the picture below is stored under the
        // same id.
        const qint64 userId = userEngine->nextUserId();
        userEngine->createUser(User(userId, names[i],
                                    PasswordHash::make(User::passwordHashFromPassword(password.m_password)),
                                    UserStatus::Active, account.isAdmin, properties, now, now));
        // value(i) gives an empty array, not an assertion, if the picture list is shorter than the
        // accounts table.
        m_engine->userPictureEngine()->setUserPictureData(userId, pictures.value(i), UserPictureProperties());
    }

    const User admin = userEngine->findUserByUserName(names[0]);
    const User bob = userEngine->findUserByUserName(names[1]);
    const User alice = userEngine->findUserByUserName(names[2]);
    RoomEngine *roomEngine = m_engine->roomEngine();
    // Each private room is looked up again by its pair of users, since the messages below need its
    // id.
    roomEngine->createPrivateRoom(admin.userId(), bob.userId());
    const Room adminBobRoom = roomEngine->findPrivateRoomByUserIds(admin.userId(), bob.userId());
    roomEngine->createPrivateRoom(admin.userId(), alice.userId());
    const Room adminAliceRoom = roomEngine->findPrivateRoomByUserIds(admin.userId(), alice.userId());

    // Taken anew: the time inside the loop belongs to one account and may be 0.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The room object comes first because the relations passed to createRoom() below refer to its
    // id.
    const Room welcomeRoom(roomEngine->nextRoomId(), RoomType::Public, QStringLiteral("Welcome!"), RoomProperties(),
                           now, now);
    UserToRoomRelationProperties pinned;
    pinned.setIsPinned(true);
    roomEngine->createRoom(welcomeRoom, {UserToRoomRelation(admin.userId(), welcomeRoom.roomId(), pinned),
                                         UserToRoomRelation(bob.userId(), welcomeRoom.roomId(), pinned),
                                         UserToRoomRelation(alice.userId(), welcomeRoom.roomId(), pinned)});

    TextMessageEngine *textMessageEngine = m_engine->textMessageEngine();
    const auto post = [textMessageEngine](const User &sender, const Room &room, const QString &text) {
        textMessageEngine->createTextMessage(sender.userId(), room.roomId(), 0, TextMessageType::Regular,
                                             TextMarkupType::TextHtml, text, TextMessageProperties());
    };
    // The test user is the sender in each private room, so the administrator finds a message from
    // both of them.
    post(bob, adminBobRoom, testUserText(bob.userName()));
    post(alice, adminAliceRoom, testUserText(alice.userName()));
    post(bob, welcomeRoom, welcomeText());
    return true;
}

// The user name is escaped because it lands in HTML; the link is not, as it is markup already. For
// "bob" the first item reads "Login: bob."
QString InitialAccountsCreator::testUserText(const QString &userName)
{
    return QStringLiteral("\n<p>Hello, I'm a test user. You can log into my account to test chat functions</p>\n"
                          "<ul>\n"
                          "\t<li>Login: <em>%1</em>.</li>\n"
                          "\t<li>Watch our %2 tutorials\n to learn how to use Tolvar test users.</li>\n"
                          "</ul>\n")
        .arg(userName.toHtmlEscaped(), link(GettingStartedUrl, QStringLiteral("getting started")));
}

QString InitialAccountsCreator::welcomeText()
{
    // The waving hand lies above U+FFFF, so fromUcs4() turns it into the surrogate pair D83D DC4B.
    // The arg call binds only to the last literal, which holds all three placeholders; the support
    // address serves as both target and visible text of its link.
    return QStringLiteral("\n<h2>Welcome to Tolvar Messenger!") + QString::fromUcs4(U"\U0001F44B")
           + QStringLiteral("</h2>\n"
                            "<p>You've successfully set up a new Tolvar server and can now begin creating your\n"
                            " collaboration space. Here's what you can do next:</p>\n"
                            "<ul>\n"
                            "\t<li>Watch our getting started %1\nto get acquainted with Tolvar setup and usage</li>\n"
                            "\t<li>Use the test users Alice and Bob to practice and explore the platform</li>\n"
                            "\t<li>Start setting up the collaboration environment for your team members when you're "
                            "ready</li>\n"
                            "\t<li>Contact our live 24/7 support via live chat button at %2 if you have issues</li>\n"
                            "\t<li>Let us know what we can do to make Tolvar better via %3 form</li>\n"
                            "</ul>\n")
                 .arg(link(GettingStartedUrl, QStringLiteral("video guide")),
                      link(SupportUrl, QLatin1String(SupportUrl)), link(FeedbackUrl, QStringLiteral("feedback")));
}

} // namespace initial_data_filler_impl
