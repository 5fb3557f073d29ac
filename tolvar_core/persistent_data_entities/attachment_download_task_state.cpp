/*
 * Converts stored numbers to download states and states to their names, reporting values outside
 * the enum.
 */
#include "persistent_data_entities/attachment_download_task_state.h"

#include <QDebug>

AttachmentDownloadTaskState AttachmentDownloadTaskState::fromInt(int value)
{
    switch (value) {
    case Active:
    case Paused:
    case Completed:
        // Reached by 1, 2 and 3 only, so the cast cannot produce an unnamed state; 4 is logged and
        // becomes Active.
        return AttachmentDownloadTaskState(static_cast<Value>(value));
    }
    qCritical() << "Unexpected value:" << value;
    return AttachmentDownloadTaskState(Active);
}

QString AttachmentDownloadTaskState::name() const
{
    switch (m_value) {
    case Active:
        return QStringLiteral("Active");
    case Paused:
        return QStringLiteral("Paused");
    case Completed:
        return QStringLiteral("Completed");
    }
    // Reached only when a number outside the enum was cast to Value; the number itself then serves
    // as the name.
    qCritical() << "Unexpected m_value:" << QString::number(int(m_value));
    return QString::number(int(m_value));
}
