/*
 * Wraps the one-byte element tag in a small value type that compares by tag and can give its name
 * through Qt's meta-object system.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The element tags of the ArgList encoding, with their names.
class ArgType {
    Q_GADGET

public:
    // These numbers are part of the encoded bytes, so renumbering one would make existing data
    // decode as another type. They run without gaps, and fromInt() takes RectF as the upper bound:
    // a tag added after it needs that check changed too.
    enum Value : quint8 {
        Invalid = 0,
        Bool = 1,
        Int8 = 2,
        UInt8 = 3,
        Int16 = 4,
        UInt16 = 5,
        Int32 = 6,
        UInt32 = 7,
        Int64 = 8,
        UInt64 = 9,
        Float = 10,
        Double = 11,
        Int8Vector = 12,
        UInt8Vector = 13,
        Int16Vector = 14,
        UInt16Vector = 15,
        Int32Vector = 16,
        UInt32Vector = 17,
        Int64Vector = 18,
        UInt64Vector = 19,
        FloatVector = 20,
        DoubleVector = 21,
        ArgList = 22,
        BitArray = 23,
        ByteArray = 24,
        ByteArrayList = 25,
        String = 26,
        StringList = 27,
        Point = 28,
        PointF = 29,
        Size = 30,
        SizeF = 31,
        Line = 32,
        LineF = 33,
        Rect = 34,
        RectF = 35,
    };
    // Registers the enumerators' names for lookup at run time, so renaming one changes the text
    // name() returns.
    Q_ENUM(Value)

    constexpr ArgType(Value value = Invalid)
        : m_value(value)
    {
    }

    // The tag itself for 1 to 35, Invalid for every other number.
    static ArgType fromInt(int value);
    static QString name(ArgType type);

    QString name() const { return name(*this); }
    Value value() const { return m_value; }

    friend bool operator==(ArgType a, ArgType b) { return a.m_value == b.m_value; }
    friend bool operator!=(ArgType a, ArgType b) { return a.m_value != b.m_value; }

private:
    Value m_value;
};
