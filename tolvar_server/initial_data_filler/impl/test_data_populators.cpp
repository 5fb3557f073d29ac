/*
 * Fills the engine with random users, rooms and messages in steps driven by timers, a batch or a
 * single room per tick, so that the event loop keeps running in between. A step ends through
 * finish(), which announces done and schedules its own deletion. Steps hand nothing to each other
 * directly: a later one reads the users and rooms back from the engine, so it must not be
 * constructed before the earlier ones are done. Amounts, folder and passwords come from the shared
 * context.
 */
#include "initial_data_filler/impl/test_data_populators.h"

#include "engine/attachment_engine.h"
#include "engine/engine.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "initial_data_filler/impl/test_data_filler_context.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/issue_status.h"
#include "persistent_data_entities/issue_type.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_picture_properties.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "vudov_core/file_util.h"
#include "vudov_core/percent_text.h"
#include "vudov_core/random_util.h"
#include "vudov_core/string_util.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace initial_data_filler_impl {

namespace {

// 365 days in milliseconds do not fit into 32 bits, hence qint64. A week, 604800000, does fit, as
// bounded() takes an int.
const qint64 YearMs = 31536000000LL;
const int WeekMs = 604800000;
const int MaxAttachmentSize = 999999999;

// Draws from 0 to n - 1, so n has to be above 0: bounded(10) gives 0 to 9.
int bounded(int n)
{
    return int(QRandomGenerator::global()->bounded(n));
}

// Takes elements out of a copy at random until none is left.
template <class List>
List shuffled(List list)
{
    List result;
    while (!list.isEmpty())
        result.append(list.takeAt(bounded(list.size())));
    return result;
}

// The vector must not be empty, because there would be no valid index to draw.
template <class T>
T randomElement(const QVector<T> &values)
{
    return values.at(bounded(values.size()));
}

int countPrivateRooms(const RoomList &rooms)
{
    return int(std::count_if(rooms.cbegin(), rooms.cend(),
                             [](const Room &room) { return room.roomType() == RoomType::Private; }));
}

// Keeps the newest limit values.
void appendKeepingNewest(QVector<qint64> *list, qint64 value, int limit)
{
    // With a limit of 3, adding 4 to 1, 2, 3 leaves 2, 3, 4.
    list->append(value);
    while (list->size() > limit)
        list->removeFirst();
}

// Positions of a list taken out one at a time at an index among those still
// in, without a copy of the list: for a few picks out of many, where the
// picks are all that is needed.
class FewPositionsTaken {
public:
    explicit FewPositionsTaken(int count)
        : m_left(count)
    {
    }
    int left() const { return m_left; }
    // The position, in the whole list, of the element at `index` among those
    // left; it is taken out.
    int takeAt(int index)
    {
        // The index must be below left(). Each taken position at or before the current one shifts
        // it by one. With 5 elements, takeAt(1) gives 1; a second takeAt(1) starts at 1, steps
        // over the taken 1 and gives 2.
        int position = index;
        auto taken = m_taken.begin();
        for (; taken != m_taken.end() && *taken <= position; ++taken)
            ++position;
        // The walk stopped at the first larger entry, so inserting here keeps the list ascending,
        // which the walk relies on.
        m_taken.insert(taken, position);
        --m_left;
        return position;
    }

private:
    int m_left;
    // Ascending.
    QVector<int> m_taken;
};

// The positions left in a list of `count` elements after removing, one at a
// time, the element at bounded(size) until `keep` are left, ascending: the
// removals counted in a binary indexed tree rather than made in the list, so
// that a few kept out of thousands cost no copy and no shifting. A `keep`
// below 0 keeps none: an empty list has nothing left to remove.
QVector<int> positionsLeftAfterRandomRemovals(int count, int keep)
{
    keep = std::max(keep, 0);
    // The tree counts from 1: tree[i] holds how many of the i & -i elements ending at i are still
    // in. For 6 elements it starts as 1, 2, 1, 4, 1, 2.
    QVector<int> tree(count + 1, 0);
    for (int i = 1; i <= count; ++i) {
        tree[i] += 1;
        // A node's own count is final when the loop reaches it, so passing it once to its parent
        // builds the tree in linear time.
        const int parent = i + (i & -i);
        if (parent <= count)
            tree[parent] += tree[i];
    }
    // The largest power of two not above count, such as 4 for 6; the descent starts with this
    // step.
    int highBit = 1;
    while (highBit * 2 <= count)
        highBit *= 2;
    QVector<char> isLeft(count, 1);
    for (int size = count; size > keep; --size) {
        // Descend to the position still in whose rank among those in is the
        // drawn index.
        int remaining = bounded(size) + 1;
        // With 6 elements and drawn index 4, remaining is 5. Step 4 is taken because tree[4] is 4,
        // leaving 1; steps 2 and 1 are refused. Position 4 is the result, already counted from 0.
        // The comparison must be strict, or the descent would step past the wanted element.
        int position = 0;
        for (int step = highBit; step > 0; step /= 2) {
            if (position + step <= count && tree[position + step] < remaining) {
                position += step;
                remaining -= tree[position];
            }
        }
        isLeft[position] = 0;
        // Lowers every node that covers the element. For position 4 of 6 these are tree[5] and
        // tree[6].
        for (int i = position + 1; i <= count; i += i & -i)
            tree[i] -= 1;
    }
    QVector<int> positions;
    // keep may exceed count; then nothing was removed and all positions are returned.
    positions.reserve(std::min(count, keep));
    for (int i = 0; i < count; ++i) {
        if (isLeft.at(i))
            positions.append(i);
    }
    return positions;
}

} // namespace

TestDataPopulator::TestDataPopulator(TestDataFillerContext *context)
    : QObject(nullptr)
    , m_context(context)
{
}

// The timer doubles as the started flag. finish() stops it but leaves the pointer set, so a second
// start is refused until the object is gone.
bool TestDataPopulator::isStarted() const
{
    if (m_timer)
        qCritical() << "Already started";
    return m_timer != nullptr;
}

// The slot belongs to the derived class, hence the template. The first tick comes one interval
// later, never inside the start call, and the timer is deleted with its parent.
template <class Step>
void TestDataPopulator::startTimer(Step *step, void (Step::*slot)(), int intervalMs)
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, step, slot);
    m_timer->setInterval(intervalMs);
    m_timer->start();
}

// The timer is stopped before done is emitted, so no further tick arrives while the next step
// runs. Deletion is left to the event loop because this is called from the object's own slots,
// which may go on using members. There is no timer when a step ends inside its start call.
void TestDataPopulator::finish()
{
    if (m_timer)
        m_timer->stop();
    emit done();
    deleteLater();
}

// --- users

UserPopulator::UserPopulator(TestDataFillerContext *context)
    : TestDataPopulator(context)
    , m_charactersPath(context->m_testDataDir.absolutePath() + QStringLiteral("/Characters"))
    , m_iterator(m_charactersPath)
{
}

void UserPopulator::startAndDeleteLaterWhenDone()
{
    if (isStarted())
        return;
    UserTemplate admin;
    admin.m_isNull = false;
    admin.m_userName = QString::fromLatin1(TestDataFillerContext::AdminUserName);
    admin.m_nickname = QStringLiteral("Admin");
    // Made before the first tick, so the administrator exists even when the configured total is 0,
    // and counts towards that total.
    createUser(admin);
    startTimer(this, &UserPopulator::createNext100Users, IntervalMs);
}

void UserPopulator::createNext100Users()
{
    // Nothing else makes users inside a tick: count once, add what is made.
    int count = m_context->m_engine->userEngine()->selectAllUsers().size();
    for (int i = 0; i < BatchSize; ++i) {
        // Checked before each creation, so users already in the engine count and the total is not
        // exceeded here.
        if (count >= m_context->m_config.m_totalNumberOfUsers) {
            qDebug() << "Done.";
            finish();
            break;
        }
        // Skips 0 to 9 pictures so that runs pick different ones. A skipped picture may come up in
        // a later walk.
        for (int skip = bounded(10); skip > 0; --skip)
            nextUserTemplate();
        const UserTemplate userTemplate = nextUserTemplate();
        if (userTemplate.m_isNull) {
            qWarning() << "No .jpg file for test users in" << m_charactersPath;
            finish();
            break;
        }
        createUser(userTemplate);
        ++count;
    }
    qDebug() << count << "users created.";
}

// The iterator keeps its place between calls, so the first walk may begin in the middle of the
// folder. The second begins at the start, and a null template therefore means that no .jpg file
// was found.
UserTemplate UserPopulator::nextUserTemplate()
{
    // An exhausted walk starts again once within one call.
    for (int walk = 0; walk < 2; ++walk) {
        for (QFileInfo entry = m_iterator.next(); !entry.filePath().isEmpty(); entry = m_iterator.next()) {
            if (entry.isFile() && entry.absoluteFilePath().toLower().endsWith(QLatin1String(".jpg")))
                return userTemplateFromFile(entry);
        }
        m_iterator.reset();
    }
    return UserTemplate();
}

UserTemplate UserPopulator::userTemplateFromFile(const QFileInfo &file)
{
    // Only the part before the first dot counts: "Red_Fox.2.jpg" gives the nickname "Red Fox" and
    // the user name "red".
    const QStringList parts = file.fileName().section(QLatin1Char('.'), 0, 0).split(QLatin1Char('_'));
    UserTemplate result;
    result.m_isNull = false;
    result.m_nickname = parts.join(QLatin1Char(' '));
    result.m_userName = parts.first().toLower();
    FileUtil::readAll(file.absoluteFilePath(), &result.m_pictureData);
    return result;
}

void UserPopulator::createUser(const UserTemplate &userTemplate)
{
    UserEngine *userEngine = m_context->m_engine->userEngine();
    QString userName = userTemplate.m_userName;
    QString nickname = userTemplate.m_nickname;
    // Pictures can share a first word or come up again, so a taken name gets a number. Each try
    // starts from the template: after "red" and "red2" comes "red3" with the nickname "Red Fox
    // (3)", not "red23".
    for (int h = 2; !userEngine->findUserByUserName(userName).isNull(); ++h) {
        userName = userTemplate.m_userName + QString::number(h);
        nickname = userTemplate.m_nickname + QStringLiteral(" (") + QString::number(h) + QLatin1Char(')');
    }
    const TestDataFillerContext::AccountPassword &password = m_context->passwordOf(userName);
    UserProperties properties;
    properties.setNickname(nickname);
    // A generated password was only ever in a file: it must be replaced.
    properties.setIsUserForcedToChangeItsPassword(password.m_isGenerated);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 userId = userEngine->nextUserId();
    userEngine->createUser(User(userId, userName, password.m_passwordHash, UserStatus::Active,
                                userTemplate.m_userName == QLatin1String(TestDataFillerContext::AdminUserName),
                                properties, now, now));
    // The administrator's template carries no picture data, so no picture is stored for it.
    if (!userTemplate.m_pictureData.isEmpty())
        m_context->m_engine->userPictureEngine()->setUserPictureData(userId, userTemplate.m_pictureData,
                                                                     UserPictureProperties());
}

// --- private rooms

void PrivateRoomPopulator::startAndDeleteLaterWhenDone()
{
    if (isStarted())
        return;
    // The list is the work queue: users are taken off its front, and an empty list means the step
    // is done.
    m_users = m_context->m_engine->userEngine()->selectAllUsers();
    startTimer(this, &PrivateRoomPopulator::onService, IntervalMs);
}

void PrivateRoomPopulator::onService()
{
    for (int i = 0; i < BatchSize && !m_users.isEmpty(); ++i)
        connectFirstUserToOtherUsers();
    const int count = countPrivateRooms(m_context->m_engine->roomEngine()->selectAllRooms());
    if (m_users.isEmpty()) {
        qDebug() << "Done." << count << "private rooms created.";
        finish();
    } else {
        qDebug() << count << "private rooms created," << m_users.size() << "users left.";
    }
}

// Partners are drawn only from users still queued, so a pair is considered once. The configured
// number is a goal: with users A, B, C and one room each, A may pick C, then B has only C left,
// and C ends up with two.
void PrivateRoomPopulator::connectFirstUserToOtherUsers()
{
    if (m_users.isEmpty())
        return;
    const User user = m_users.takeFirst();
    // The candidates are the users left; only the few picked are looked at,
    // so they are not copied.
    FewPositionsTaken candidates(m_users.size());
    RoomEngine *roomEngine = m_context->m_engine->roomEngine();
    // Rooms made by earlier users count too, which is why the engine is asked again each round.
    // The loop ends in any case, since each round uses up a candidate.
    while (candidates.left() > 0
           && countPrivateRooms(roomEngine->selectRoomsByUserId(user.userId()))
                  < m_context->m_config.m_numberOfPrivateRoomsPerUser) {
        // The position refers to m_users, which must not change while candidates is in use.
        const User &other = m_users.at(candidates.takeAt(bounded(candidates.left())));
        if (roomEngine->findPrivateRoomByUserIds(user.userId(), other.userId()).isNull())
            roomEngine->createPrivateRoom(user.userId(), other.userId());
        else
            qCritical() << "Private room already exists";
    }
}

// --- public rooms

void PublicRoomPopulator::startAndDeleteLaterWhenDone()
{
    if (isStarted())
        return;
    m_roomNames = publicRoomNames();
    qDebug() << "Creating" << m_roomNames.size() << "public rooms...";
    startTimer(this, &PublicRoomPopulator::createNextPublicRoom, IntervalMs);
}

QStringList PublicRoomPopulator::publicRoomNames() const
{
    // The first name also keeps the doubling below from running forever on an empty list when the
    // names file gives no lines.
    QStringList names {QString::fromLatin1(FirstRoomName)};
    if (!m_context->m_testDataDir.exists())
        return names;
    names += readLines(QString::fromLatin1(RoomNamesFile));
    const int total = m_context->m_config.m_totalNumberOfPublicRooms;
    // Doubles the list until it is long enough: 3 names and a total of 10 give 6, then 12, cut to
    // 10. The cut comes before the shuffle, so the first room name is kept whenever the total is
    // at least 1.
    while (names.size() < total)
        names += names;
    return shuffled(names.mid(0, std::max(total, 0)));
}

QStringList PublicRoomPopulator::readLines(const QString &relativePath) const
{
    QByteArray data;
    FileUtil::readAll(m_context->m_testDataDir.absolutePath() + QLatin1Char('/') + relativePath, &data);
    // Text from the first zero byte on is dropped.
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    QStringList lines = StringUtil::splitLines(QString::fromUtf8(data));
    // A null string equals an empty one in Qt, so this removes blank lines, though not lines of
    // spaces.
    lines.removeAll(QString());
    return lines;
}

void PublicRoomPopulator::createNextPublicRoom()
{
    if (m_roomNames.isEmpty()) {
        qDebug() << "Done.";
        finish();
        return;
    }
    createPublicRoom(m_roomNames.takeFirst());
}

void PublicRoomPopulator::createPublicRoom(const QString &name)
{
    Engine *engine = m_context->m_engine;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Room room(engine->roomEngine()->nextRoomId(), RoomType::Public, name, RoomProperties(), now, now);

    const UserList users = engine->userEngine()->selectAllUsers();
    const int min = m_context->m_config.m_minUsersInPublicRoom;
    // A maximum below the minimum is taken as the minimum.
    const int max = std::max(min, m_context->m_config.m_maxUsersInPublicRoom);
    // Both ends are included: a minimum of 3 and a maximum of 5 give 3, 4 or 5. With fewer users
    // than that, all become members.
    const int target = min + bounded(max - min + 1);
    UserList members;
    for (const int position : positionsLeftAfterRandomRemovals(users.size(), target))
        members.append(users.at(position));
    const QString admin = QString::fromLatin1(TestDataFillerContext::AdminUserName);
    // The administrator joins even when not drawn, so a room can have one member more than the
    // target.
    if (members.findByUserName(admin).isNull()) {
        const User adminUser = engine->userEngine()->findUserByUserName(admin);
        if (!adminUser.isNull())
            members.append(adminUser);
    }

    // The same properties go to every member, so each of them is a moderator of the room.
    UserToRoomRelationProperties moderator;
    moderator.setIsModerator(true);
    UserToRoomRelationList relations;
    for (const User &member : qAsConst(members))
        relations.append(UserToRoomRelation(member.userId(), room.roomId(), moderator));
    engine->roomEngine()->createRoom(room, relations);
}

// --- texts

TextFileRing::TextFileRing(const QString &folderPath)
{
    // The folder is walked once and only paths are kept; files added later are not noticed.
    FileTreeIterator iterator(folderPath);
    for (QFileInfo entry = iterator.next(); !entry.filePath().isEmpty(); entry = iterator.next()) {
        if (entry.isFile() && entry.absoluteFilePath().toLower().endsWith(QLatin1String(".txt")))
            m_filePaths.append(entry.absoluteFilePath());
    }
}

QString TextFileRing::nextFilePath()
{
    if (m_filePaths.isEmpty())
        return QString();
    // Wraps around: with 3 files, position 2 is followed by 0.
    m_cursor = (m_cursor + 1) % m_filePaths.size();
    return m_filePaths.at(m_cursor);
}

EndlessTextIterator::EndlessTextIterator(const QString &folderPath)
    : m_ring(folderPath)
{
    switchToNextTextFile();
}

EndlessTextIterator::~EndlessTextIterator() = default;

void EndlessTextIterator::switchToNextTextFile()
{
    // The stream reads from the file, so it has to go first. If the next file cannot be opened,
    // both stay null, and nextLine() takes the null file as its end.
    m_stream.reset();
    m_file.reset();
    const QString path = m_ring.nextFilePath();
    QScopedPointer<QFile> file(new QFile(path));
    if (!file->open(QIODevice::ReadOnly)) {
        qCritical() << "Cannot open file for reading:" << path;
        return;
    }
    m_file.swap(file);
    m_stream.reset(new QTextStream(m_file.data()));
    m_stream->setCodec("UTF-8");
}

QString EndlessTextIterator::nextLine()
{
    if (!m_file)
        return QString();
    // The limit keeps a folder of blank files from looping forever. A blank line and a change of
    // file each use up one try; when none is left the result is a null string.
    for (int i = 0; i < MaxTriesPerLine; ++i) {
        if (m_stream->atEnd()) {
            switchToNextTextFile();
            if (!m_file)
                return QString();
            continue;
        }
        const QString line = m_stream->readLine().trimmed();
        if (!line.isEmpty())
            return line;
    }
    return QString();
}

// --- text messages

TextMessagePopulator::TextMessagePopulator(TestDataFillerContext *context)
    : TestDataPopulator(context)
{
    QVector<qint64> roomIds;
    for (const Room &room : context->m_engine->roomEngine()->selectAllRooms())
        roomIds.append(room.roomId());
    // pickRoomId() favours the front of this list, so the shuffle decides which rooms become the
    // busy ones.
    m_roomIds = shuffled(roomIds);
}

TextMessagePopulator::~TextMessagePopulator()
{
    delete m_textIterator;
}

void TextMessagePopulator::startAndDeleteLaterWhenDone()
{
    if (isStarted())
        return;
    // No room to post in, or nothing to spread over the year: nothing to do.
    if (m_roomIds.isEmpty() || m_context->m_config.m_totalNumberOfTextMessages <= 0) {
        qDebug() << "Done.";
        finish();
        return;
    }
    m_textIterator =
        new EndlessTextIterator(m_context->m_testDataDir.absolutePath() + QLatin1Char('/') + QStringLiteral("Texts"));
    startTimer(this, &TextMessagePopulator::createNext1000TextMessages, IntervalMs);
}

void TextMessagePopulator::createNext1000TextMessages()
{
    const int total = m_context->m_config.m_totalNumberOfTextMessages;
    for (int i = 0; i < BatchSize; ++i) {
        const int c = m_count;
        m_count = c + 1;
        if (c > total) {
            qDebug() << "Done.";
            finish();
            return;
        }
        createNextTextMessage(m_textIterator->nextLine());
    }
    qDebug().noquote().nospace() << m_count << " text messages created; " << percentText(m_count, total);
}

void TextMessagePopulator::createNextTextMessage(const QString &text)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Spreads the messages over the past year in the order they are made: number 250 of 1000 has
    // progress 0.25 and is dated 0.75 of a year, about 274 days, back. The total is above 0, as
    // the start call checked.
    const double progress = double(m_count) / m_context->m_config.m_totalNumberOfTextMessages;
    const qint64 created = now - qint64((1 - progress) * double(YearMs));
    qint64 edited = created;
    // One message in five is edited up to a week later, and one in five modified up to a week
    // after that, so created <= edited <= last modified holds.
    if (RandomUtil::randomChance(0.2))
        edited += bounded(WeekMs);
    qint64 lastModified = edited;
    if (RandomUtil::randomChance(0.2))
        lastModified += bounded(WeekMs);
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(edited);

    const qint64 roomId = pickRoomId();
    // A room without members has no one to send: no message for this pick.
    const QVector<qint64> sender = randomUserIdsOfRoom(roomId, 1, 1);
    // The caller has already raised m_count, so a pick without a sender is used up and the run
    // still ends.
    if (sender.isEmpty())
        return;
    // Half of the messages try to be replies. The pick can still return 0, which makes a top-level
    // message.
    const qint64 parentId = RandomUtil::randomChance(0.5) ? pickParentTextMessageId(roomId) : 0;

    TextMessageEngine *textMessageEngine = m_context->m_engine->textMessageEngine();
    TextMessage textMessage(textMessageEngine->nextTextMessageId(), sender.first(), roomId, parentId,
                            TextMessageType::Regular, TextMarkupType::TextPlain, text, properties, created,
                            lastModified);
    // Only top-level messages are remembered as parents, so replies stay one level deep. It
    // happens after the parent was picked, so a message cannot become its own parent.
    if (parentId == 0) {
        rememberTopLevelTextMessage(roomId, textMessage.textMessageId());
        if (RandomUtil::randomChance(0.2))
            turnIntoIssue(&textMessage);
    }
    // Stored after the change into an issue, so that it is written once with its issue fields, and
    // before the attachments, which refer to its id.
    textMessageEngine->createTextMessage(textMessage);
    if (RandomUtil::randomChance(0.05))
        createAttachments(textMessage.textMessageId());
}

qint64 TextMessagePopulator::pickRoomId() const
{
    // Cubed, so that half of the messages go to an eighth of the rooms.
    const double u = QRandomGenerator::global()->generateDouble();
    // u is below 1, so the index stays below the size. With 80 rooms, u = 0.5 gives index 10: half
    // of the draws land in the first 10 rooms. The list must not be empty.
    return m_roomIds.at(int(u * u * u * m_roomIds.size()));
}

void TextMessagePopulator::rememberTopLevelTextMessage(qint64 roomId, qint64 textMessageId)
{
    appendKeepingNewest(&m_recentTopLevelTextMessageIds[roomId], textMessageId, MaxRecentTopLevelIds);
}

qint64 TextMessagePopulator::pickParentTextMessageId(qint64 roomId)
{
    const QVector<qint64> recent = m_recentTopLevelTextMessageIds.value(roomId);
    // One try in ten takes any recent message and so can open a discussion; the others continue an
    // active one. Until a room has its first discussion, those others return 0.
    const QVector<qint64> chosen = RandomUtil::randomChance(0.1) ? recent : m_activeDiscussionIds.value(roomId);
    if (chosen.isEmpty())
        return 0;
    qint64 id = randomElement(chosen);
    // An active discussion may have dropped out of the recent list; a recent message then takes
    // its place.
    if (!recent.contains(id))
        id = randomElement(recent);
    QVector<qint64> &active = m_activeDiscussionIds[roomId];
    if (!active.contains(id))
        appendKeepingNewest(&active, id, MaxActiveDiscussionIds);
    return id;
}

void TextMessagePopulator::turnIntoIssue(TextMessage *textMessage)
{
    textMessage->setTextMessageType(TextMessageType::Issue);
    TextMessageProperties &properties = textMessage->properties();
    properties.setIssueType(randomElement(IssueType::values()));
    properties.setIssueStatus(randomElement(IssueStatus::values()));
    // Up to five assignees, possibly none, drawn from the members of the message's own room.
    properties.setIssueAssignees(randomUserIdsOfRoom(textMessage->roomId(), 0, 5));
}

QVector<qint64> TextMessagePopulator::randomUserIdsOfRoom(qint64 roomId, int min, int max)
{
    if (max < 1)
        return {};
    const QVector<qint64> memberIds = m_context->m_engine->userToRoomRelationEngine()->userIdsByRoomId(roomId).vector();
    if (memberIds.isEmpty())
        return {};
    // For 0 to 5, k is one of six values. The ids are distinct as long as the member list is, and
    // a room of 3 members gives at most 3.
    const int k = min + bounded(max - min + 1);
    QVector<qint64> result;
    FewPositionsTaken members(memberIds.size());
    while (result.size() < k && members.left() > 0)
        result.append(memberIds.at(members.takeAt(bounded(members.left()))));
    // The picks come out in random order; callers get them ascending.
    std::sort(result.begin(), result.end());
    return result;
}

// The logarithm of 10 to 99 is cut to a whole number: 10 to 20 give 2, 21 to 54 give 3 and 55 to
// 99 give 4, which is 11, 34 and 45 cases out of 90.
void TextMessagePopulator::createAttachments(qint64 textMessageId)
{
    // 2, 3 or 4, the larger counts more often.
    const int n = int(std::log(10 + bounded(90)));
    AttachmentEngine *attachmentEngine = m_context->m_engine->attachmentEngine();
    for (int i = 0; i < n; ++i) {
        // Only a size from 1 to MaxAttachmentSize is recorded; no content is written here, though
        // the state below marks the attachment as ready for download.
        const qint64 size = qint64(bounded(MaxAttachmentSize)) + 1;
        const QString fileName = QStringLiteral("Attachment_") + QString::number(textMessageId) + QLatin1Char('_')
                                 + QString::number(i) + QStringLiteral(".txt");
        const Attachment attachment = attachmentEngine->createAttachment(textMessageId, fileName, size);
        attachmentEngine->setAttachmentState(attachment.attachmentId(),
                                             AttachmentState::ReadyForDownloadFromServerToClient);
    }
}

} // namespace initial_data_filler_impl
