// Stored bytes through the readers of text-message properties, reactions and
// the discussion chart. Whatever they read must survive its own byte form
// unchanged, and the changes that follow must keep their invariants.
#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/text_message_user_reactions.h"

#include <QSet>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The readers log every damaged input; that is not worth the time here.
void silence(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// The reader does not merge a user who occurs twice in the stored form, and
// a change touches only the user's first reaction: uniqueness is checked
// only where the stored form had it.
bool hasUniqueUsers(const TextMessageUserReactions &reactions)
{
    QSet<qint64> users;
    for (const TextMessageUserReactions::Group &group : reactions.groups()) {
        for (const TextMessageUserReaction &reaction : group) {
            if (users.contains(reaction.userId()))
                return false;
            users.insert(reaction.userId());
        }
    }
    return true;
}

void checkReactionInvariants(const TextMessageUserReactions &reactions, bool uniqueUsers)
{
    QSet<qint64> users;
    int previousSize = std::numeric_limits<int>::max();
    for (const TextMessageUserReactions::Group &group : reactions.groups()) {
        check(!group.isEmpty());
        check(group.size() <= previousSize);
        previousSize = group.size();
        for (int i = 0; i < group.size(); ++i) {
            check(!uniqueUsers || !users.contains(group.at(i).userId()));
            users.insert(group.at(i).userId());
            check(group.at(i).reactionUnicodeText() == group.first().reactionUnicodeText());
            if (i > 0)
                check(group.at(i - 1).createdUtcMillis() <= group.at(i).createdUtcMillis());
        }
    }
}

void fuzzReactions(const QByteArray &bytes)
{
    TextMessageUserReactions reactions = TextMessageUserReactions::fromByteArray(bytes);
    const QByteArray written = reactions.toByteArray();
    check(TextMessageUserReactions::fromByteArray(written) == reactions);
    if (reactions.groups().isEmpty())
        return;
    const bool uniqueUsers = hasUniqueUsers(reactions);
    // A change by a user who is already there, then by a new one.
    const TextMessageUserReactions::Group &first = reactions.groups().first();
    const qint64 knownUser = first.isEmpty() ? 1 : first.first().userId();
    reactions.setUserReaction(knownUser, QStringLiteral("x"), 5);
    checkReactionInvariants(reactions, uniqueUsers);
    reactions.setUserReaction(std::numeric_limits<qint64>::max(), QStringLiteral("x"), 6);
    checkReactionInvariants(reactions, uniqueUsers);
}

void fuzzProperties(const QByteArray &bytes)
{
    const TextMessageProperties properties = TextMessageProperties::fromByteArray(bytes);
    const QByteArray written = properties.toByteArray();
    const TextMessageProperties reread = TextMessageProperties::fromByteArray(written);
    check(reread == properties);
    check(reread.toByteArray() == written);
    check(TextMessageProperties::readTimestampsFromByteArray(bytes) == properties.textMessageReadTimestamps());
    check(!properties.toString().isEmpty());
}

void fuzzChart(const QByteArray &bytes)
{
    DiscussionChart chart = DiscussionChart::fromByteArray(bytes);
    if (chart.isNull())
        return;
    check(DiscussionChart::fromByteArray(chart.toByteArray()) == chart);

    // Take the chart apart message by message, discussions first, as the
    // engine does; only the entries that were empty from the bytes may stay.
    const auto discussions = chart.discussionTextMessageIds();
    for (auto it = discussions.cbegin(); it != discussions.cend(); ++it) {
        for (qint64 id : it.value()) {
            chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(
                TextMessage(id, 1, chart.roomId(), it.key() > 0 ? it.key() : 1, TextMessageType::Regular,
                            TextMarkupType::TextPlain, QString(), TextMessageProperties(), 0, 0));
        }
    }
    for (auto it = chart.discussionTextMessageIds().cbegin(); it != chart.discussionTextMessageIds().cend(); ++it)
        check(it.value().isEmpty() || it.key() <= 0);
    const TextMessage added(std::numeric_limits<qint64>::max(), 1, chart.roomId(), 0, TextMessageType::Regular,
                            TextMarkupType::TextPlain, QString(), TextMessageProperties(), 7, 7);
    chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(added);
    check(chart.topLevelTextMessageIds().contains(added.textMessageId()));
    check(DiscussionChart::fromByteArray(chart.toByteArray()) == chart);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(silence), true);
    Q_UNUSED(silenced)
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    fuzzProperties(bytes);
    fuzzReactions(bytes);
    fuzzChart(bytes);
    return 0;
}
