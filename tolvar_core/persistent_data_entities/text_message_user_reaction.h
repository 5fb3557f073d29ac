#pragma once

#include <QString>
#include <QtGlobal>

// One user's reaction to a text message: a short Unicode text (typically one
// emoji) and when it was set.
class TextMessageUserReaction {
public:
    TextMessageUserReaction() = default;
    TextMessageUserReaction(const QString &reactionUnicodeText, qint64 userId, qint64 createdUtcMillis)
        : m_reactionUnicodeText(reactionUnicodeText)
        , m_userId(userId)
        , m_createdUtcMillis(createdUtcMillis)
    {
    }

    const QString &reactionUnicodeText() const { return m_reactionUnicodeText; }
    qint64 userId() const { return m_userId; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }

    // No text at all, or no valid user.
    bool isNull() const { return m_reactionUnicodeText.isNull() || m_userId < 0; }

    // Two null reactions are equal whatever else they hold.
    bool operator==(const TextMessageUserReaction &other) const
    {
        if (isNull() && other.isNull())
            return true;
        return m_reactionUnicodeText == other.m_reactionUnicodeText && m_userId == other.m_userId
               && m_createdUtcMillis == other.m_createdUtcMillis;
    }
    bool operator!=(const TextMessageUserReaction &other) const { return !(*this == other); }

private:
    QString m_reactionUnicodeText;
    qint64 m_userId = -1;
    qint64 m_createdUtcMillis = 0;
};
