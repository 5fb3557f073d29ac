/*
 * Builds a download task and prints it for diagnostics, with the state shown by name instead of
 * number.
 */
#include "persistent_data_entities/attachment_download_task.h"

#include "vudov_core/to_string_builder.h"

// Makes the task non-null whatever the arguments are; the id and the path are stored without a
// check.
AttachmentDownloadTask::AttachmentDownloadTask(qint64 attachmentId, const QString &filePathName,
                                               AttachmentDownloadTaskState state)
    : m_isNull(false)
    , m_attachmentId(attachmentId)
    , m_filePathName(filePathName)
    , m_state(state)
{
}

QString AttachmentDownloadTask::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_attachmentId"), m_attachmentId);
    builder.addString(QStringLiteral("m_filePathName"), m_filePathName);
    builder.addString(QStringLiteral("m_state.name()"), m_state.name());
    return builder.toString();
}
