/*
 * Turns raw numbers into tags and tags into names, with Invalid standing in for whatever the enum
 * does not define.
 */
#include "vudov_core/arg_type.h"

#include "vudov_core/meta_enum_util.h"

ArgType ArgType::fromInt(int value)
{
    if (value >= 1 && value <= int(RectF))
        return ArgType(static_cast<Value>(value));
    return ArgType(Invalid);
}

QString ArgType::name(ArgType type)
{
    const QString name = MetaEnumUtil::name<Value>(int(type.m_value));
    return name.isNull() ? MetaEnumUtil::name<Value>(Invalid) : name;
}
