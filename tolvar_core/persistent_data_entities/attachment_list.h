#pragma once

#include <QList>
#include <QVector>

#include "persistent_data_entities/attachment.h"

// Attachments in the order they were put in.
class AttachmentList : public QList<Attachment> {
public:
    AttachmentList() = default;
    AttachmentList(const QList<Attachment> &attachments)
        : QList<Attachment>(attachments)
    {
    }

    // In list order, duplicates kept.
    QVector<qint64> attachmentIds() const;
};
