/*
 * Converts between stored numbers, markup types and their names by handing each lookup to
 * MetaEnumUtil.
 */
#include "persistent_data_entities/text_markup_type.h"

#include "vudov_core/meta_enum_util.h"

TextMarkupType TextMarkupType::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, TextPlain, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString TextMarkupType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}
