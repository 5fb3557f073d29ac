#include "vudov_core/arg_type.h"

#include <array>

namespace {

const std::array<const char *, 36> kNames = {
    "Invalid",      "Bool",         "Int8",         "UInt8",        "Int16",       "UInt16",
    "Int32",        "UInt32",       "Int64",        "UInt64",       "Float",       "Double",
    "Int8Vector",   "UInt8Vector",  "Int16Vector",  "UInt16Vector", "Int32Vector", "UInt32Vector",
    "Int64Vector",  "UInt64Vector", "FloatVector",  "DoubleVector", "ArgList",     "BitArray",
    "ByteArray",    "ByteArrayList", "String",      "StringList",   "Point",       "PointF",
    "Size",         "SizeF",        "Line",         "LineF",        "Rect",        "RectF",
};

} // namespace

ArgType ArgType::fromInt(int value)
{
    if (value >= 1 && value <= int(RectF))
        return ArgType(static_cast<Value>(value));
    return ArgType(Invalid);
}

QString ArgType::name(ArgType type)
{
    const int index = int(type.m_value);
    if (index < 0 || index >= int(kNames.size()))
        return QString::fromLatin1(kNames[0]);
    return QString::fromLatin1(kNames[index]);
}
