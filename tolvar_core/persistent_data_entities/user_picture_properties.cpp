#include "persistent_data_entities/user_picture_properties.h"

#include "vudov_core/to_string_builder.h"

UserPictureProperties UserPictureProperties::fromByteArray(const QByteArray &bytes)
{
    Q_UNUSED(bytes)
    return UserPictureProperties();
}

QString UserPictureProperties::toString() const
{
    return ToStringBuilder(VUDOV_SHORT_CLASS_NAME).toString();
}
