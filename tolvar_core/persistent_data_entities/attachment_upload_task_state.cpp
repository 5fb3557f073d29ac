/*
 * Converts upload task states from numbers and to names through MetaEnumUtil, with Active as the
 * fallback for unexpected numbers.
 */
#include "persistent_data_entities/attachment_upload_task_state.h"

#include "vudov_core/meta_enum_util.h"

AttachmentUploadTaskState AttachmentUploadTaskState::fromInt(int value)
{
    return MetaEnumUtil::fromInt<Value>(value, Active, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString AttachmentUploadTaskState::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE, MetaEnumUtil::NumberInLog::Quoted);
}
