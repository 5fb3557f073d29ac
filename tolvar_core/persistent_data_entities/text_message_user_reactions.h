#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/text_message_user_reaction.h"

// The users' reactions to one text message, grouped by reaction text. After
// every change: a user occurs at most once, no group is empty, a group is in
// ascending time order and the groups are in descending order of size (most
// used reaction first).
//
// Byte form: zero bytes when there are no groups, otherwise one ArgList of
// Int32 group count, then per group String text, Int32 count and per reaction
// Int64 user id and Int64 time.
class TextMessageUserReactions {
public:
    using Group = QVector<TextMessageUserReaction>;

    TextMessageUserReactions() = default;

    const QVector<Group> &groups() const { return m_groups; }

    // Adds the user's reaction, moves it to another text, removes it when the
    // same text is set again (a toggle) or when the text is empty. A negative
    // user id changes nothing. The reaction gets the current time.
    void setUserReaction(qint64 userId, const QString &reactionUnicodeText);
    // The same with the time given by the caller.
    void setUserReaction(qint64 userId, const QString &reactionUnicodeText, qint64 nowUtcMillis);

    QByteArray toByteArray() const;
    // Keeps the stored group order (empty groups included); damaged bytes log
    // the reader's error once and give no reactions.
    static TextMessageUserReactions fromByteArray(const QByteArray &bytes);

    bool operator==(const TextMessageUserReactions &other) const { return m_groups == other.m_groups; }
    bool operator!=(const TextMessageUserReactions &other) const { return !(*this == other); }

private:
    // Drops empty groups and puts the larger groups first.
    void normalize();

    QVector<Group> m_groups;
};
