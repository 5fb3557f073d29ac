#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "persistent_data_entities/text_message.h"

// Text messages in the order their producer appended them; only sort()
// reorders them.
class TextMessageList : public QList<TextMessage> {
public:
    TextMessageList() = default;
    TextMessageList(const QList<TextMessage> &messages)
        : QList<TextMessage>(messages)
    {
    }
    explicit TextMessageList(const TextMessage &textMessage) { append(textMessage); }

    // In list order, duplicates kept.
    QVector<qint64> textMessageIds() const;

    // Ascending by meeting start; nothing else takes part, so messages with
    // equal starts (every message without a meeting time starts at 0) keep no
    // defined order.
    void sort();

    QString toString() const;
};
