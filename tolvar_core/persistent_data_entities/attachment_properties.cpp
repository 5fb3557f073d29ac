/*
 * Converts the attachment properties to and from their stored bytes, using one numbered map entry
 * per property.
 */
#include "persistent_data_entities/attachment_properties.h"

#include "vudov_core/arg_map.h"
#include "vudov_core/to_string_builder.h"

namespace {
// Written into the blob and looked up again on reading, so a changed number would no longer find
// the flag in blobs already stored.
const qint16 HasThumbnailKey = 1;
}

AttachmentProperties AttachmentProperties::fromByteArray(const QByteArray &bytes)
{
    AttachmentProperties result;
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return result;
    result.m_hasThumbnail = map.getBool(HasThumbnailKey, false);
    return result;
}

QByteArray AttachmentProperties::toByteArray() const
{
    ArgMap map;
    map.setBool(HasThumbnailKey, m_hasThumbnail);
    return map.toByteArray();
}

QString AttachmentProperties::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_hasThumbnail"), m_hasThumbnail);
    return builder.toString();
}
