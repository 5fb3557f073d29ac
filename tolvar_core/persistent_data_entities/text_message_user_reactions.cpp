/*
 * Keeps reactions grouped by text and lets a user set, switch or toggle one. A change first takes
 * the user's old reaction out, then decides whether a new one goes in, and ends in normalize,
 * which restores the group order. The byte form stores each text once per group, and decoding
 * gives it back to every reaction of that group. Decoding sorts inside the groups but does not
 * call normalize, so the group order stays as stored until the next change.
 */
#include "persistent_data_entities/text_message_user_reactions.h"

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace {

// The text of a group is the text of its first reaction; an empty group has none.
bool groupHasText(const TextMessageUserReactions::Group &group, const QString &text)
{
    return !group.isEmpty() && group.constFirst().reactionUnicodeText() == text;
}

int indexOfUser(const TextMessageUserReactions::Group &group, qint64 userId)
{
    for (int i = 0; i < group.size(); ++i) {
        if (group.at(i).userId() == userId)
            return i;
    }
    return -1;
}

} // namespace

// Reads the clock once and leaves all the work to the overload that takes the time.
void TextMessageUserReactions::setUserReaction(qint64 userId, const QString &reactionUnicodeText)
{
    setUserReaction(userId, reactionUnicodeText, QDateTime::currentMSecsSinceEpoch());
}

void TextMessageUserReactions::setUserReaction(qint64 userId, const QString &reactionUnicodeText, qint64 nowUtcMillis)
{
    if (userId < 0)
        return;

    // Take the user's current reaction out of the group that holds it.
    bool hadReaction = false;
    TextMessageUserReaction previous;
    // The removal comes before any decision, since removing, toggling and switching all need the
    // old reaction gone. The group may be left empty here; normalize drops it later.
    for (Group &group : m_groups) {
        const int index = indexOfUser(group, userId);
        if (index >= 0) {
            previous = group.takeAt(index);
            hadReaction = true;
            break;
        }
    }

    if (reactionUnicodeText.isEmpty()) {
        if (hadReaction)
            normalize();
        return;
    }
    // Same text again means toggle off: the reaction is already out, so only the groups need
    // tidying.
    if (hadReaction && !previous.isNull() && previous.reactionUnicodeText() == reactionUnicodeText) {
        normalize();
        return;
    }

    const TextMessageUserReaction reaction(reactionUnicodeText, userId, nowUtcMillis);
    // A group emptied above has no text and cannot match. If the only user of one text switches to
    // a new text, a new group is appended and the emptied one is dropped by normalize.
    auto groupIt = std::find_if(m_groups.begin(), m_groups.end(),
                                [&](const Group &group) { return groupHasText(group, reactionUnicodeText); });
    if (groupIt == m_groups.end()) {
        m_groups.append(Group {reaction});
    } else {
        Group &group = *groupIt;
        // Decoded bytes may hold a user in more than one group, and the loop above takes out only
        // the first entry found, so the target group is checked too.
        const int index = indexOfUser(group, userId);
        if (index >= 0)
            group.removeAt(index);
        // Finds the first reaction not earlier than the new one, which keeps the group ascending
        // even when the given time is not the latest. With times 100, 200, 300 and a new 200, the
        // position is 1, before the existing 200.
        const auto position = std::lower_bound(
            group.begin(), group.end(), nowUtcMillis,
            [](const TextMessageUserReaction &r, qint64 millis) { return r.createdUtcMillis() < millis; });
        group.insert(position, reaction);
    }
    normalize();
}

// The stable sort keeps groups of equal size in their previous order, so they do not swap places
// at every change: sizes 1, 0, 2, 1 become 2, 1, 1 with the two single groups in their old order.
void TextMessageUserReactions::normalize()
{
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), [](const Group &group) { return group.isEmpty(); }),
                   m_groups.end());
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const Group &a, const Group &b) { return a.size() > b.size(); });
}

QByteArray TextMessageUserReactions::toByteArray() const
{
    if (m_groups.isEmpty())
        return QByteArray();
    // Two groups with one and two reactions give 11 arguments: the group count, then 2 + 2 for the
    // first group and 2 + 4 for the second.
    ArgList args;
    args.appendInt32(m_groups.size());
    for (const Group &group : m_groups) {
        args.appendString(group.isEmpty() ? QString() : group.constFirst().reactionUnicodeText());
        args.appendInt32(group.size());
        for (const TextMessageUserReaction &reaction : group) {
            args.appendInt64(reaction.userId());
            args.appendInt64(reaction.createdUtcMillis());
        }
    }
    return args.toByteArray();
}

TextMessageUserReactions TextMessageUserReactions::fromByteArray(const QByteArray &bytes)
{
    TextMessageUserReactions result;
    if (bytes.isEmpty())
        return result;
    ArgReader reader(bytes);
    // The counts come from outside: nothing is reserved from them, and every
    // loop ends at the first failed read, so a huge count over a few bytes
    // costs no more than those bytes.
    const qint32 groupCount = reader.readInt32();
    for (qint32 g = 0; g < groupCount && !reader.hasError(); ++g) {
        const QString text = reader.readString();
        const qint32 reactionCount = reader.readInt32();
        if (reader.hasError())
            break;
        Group group;
        for (qint32 r = 0; r < reactionCount; ++r) {
            const qint64 userId = reader.readInt64();
            const qint64 createdUtcMillis = reader.readInt64();
            if (reader.hasError())
                break;
            group.append(TextMessageUserReaction(text, userId, createdUtcMillis));
        }
        // The break inside the inner loop leaves only that loop; this one leaves the outer loop
        // before an incomplete group is stored.
        if (reader.hasError())
            break;
        // Drops reactions with a negative user id or a null text. The group is appended even if
        // nothing remains in it.
        group.erase(
            std::remove_if(group.begin(), group.end(), [](const TextMessageUserReaction &r) { return r.isNull(); }),
            group.end());
        // setUserReaction searches a group with lower_bound, which needs ascending times, so
        // stored order is not relied on.
        std::stable_sort(group.begin(), group.end(),
                         [](const TextMessageUserReaction &a, const TextMessageUserReaction &b) {
                             return a.createdUtcMillis() < b.createdUtcMillis();
                         });
        result.m_groups.append(group);
    }
    // Groups decoded before the error are discarded too, so the result is either complete or
    // empty.
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return TextMessageUserReactions();
    }
    return result;
}
