#include "persistent_data_entities/attachment_upload_task_state.h"

#include <QDebug>

AttachmentUploadTaskState AttachmentUploadTaskState::fromInt(int value)
{
    switch (value) {
    case Active:
    case Paused:
        return AttachmentUploadTaskState(static_cast<Value>(value));
    }
    qCritical() << "Unexpected value:" << value;
    return AttachmentUploadTaskState(Active);
}

QString AttachmentUploadTaskState::name() const
{
    switch (m_value) {
    case Active:
        return QStringLiteral("Active");
    case Paused:
        return QStringLiteral("Paused");
    }
    qCritical() << "Unexpected m_value:" << QString::number(int(m_value));
    return QString::number(int(m_value));
}
