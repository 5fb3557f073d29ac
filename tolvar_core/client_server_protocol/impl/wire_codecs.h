#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <type_traits>

#include "persistent_data_entities/entity_id_range.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/host_port.h"
#include "vudov_core/string_util.h"
#include "vudov_core/to_string_builder.h"

// The codecs that message fields are declared with. A codec names the C++
// type of a field (Value), its value in a null message (initial), how it is
// read from and written to an ArgList (read, write; a field may take more than
// one element) and how it prints in toString (print). Codecs are stateless.
namespace client_server_protocol_impl {

// The position of the next element while a message reads its arguments.
class ArgCursor {
public:
    explicit ArgCursor(const ArgList &args)
        : m_args(args)
    {
    }

    const ArgList &args() const { return m_args; }
    int index() const { return m_index; }
    void advance(int count) { m_index += count; }
    bool hasNext() const { return m_index < m_args.count(); }

private:
    const ArgList &m_args;
    int m_index = 0;
};

template <typename Codec>
using FieldValue = typename Codec::Value;

template <typename T, typename = void>
struct HasName : std::false_type {
};
template <typename T>
struct HasName<T, std::void_t<decltype(std::declval<const T &>().name())>> : std::true_type {
};

template <typename T, typename = void>
struct HasToString : std::false_type {
};
template <typename T>
struct HasToString<T, std::void_t<decltype(std::declval<const T &>().toString())>> : std::true_type {
};

template <typename T>
struct AlwaysFalse : std::false_type {
};

// The text of a field whose codec prints nothing special: numbers in decimal,
// plain enumerations by number, enumeration classes by name, byte arrays in
// lowercase hexadecimal, values with a toString by that text.
template <typename T>
void printValue(ToStringBuilder &builder, const QString &label, const T &value)
{
    if constexpr (std::is_same_v<T, bool>)
        builder.addBool(label, value);
    else if constexpr (std::is_enum_v<T>)
        builder.addInt(label, int(value));
    else if constexpr (std::is_integral_v<T> && (sizeof(T) < sizeof(int) || std::is_same_v<T, int>))
        builder.addInt(label, int(value));
    else if constexpr (std::is_integral_v<T>)
        builder.addInt64(label, qint64(value));
    else if constexpr (std::is_floating_point_v<T>)
        builder.addDouble(label, double(value));
    else if constexpr (std::is_same_v<T, QString>)
        builder.addString(label, value);
    else if constexpr (std::is_same_v<T, QByteArray>)
        builder.addString(label, QString::fromLatin1(value.toHex()));
    else if constexpr (std::is_same_v<T, QVector<qint16>>)
        builder.addInt16Vector(label, value);
    else if constexpr (std::is_same_v<T, QVector<qint64>>)
        builder.addInt64Vector(label, value);
    else if constexpr (std::is_same_v<T, QSize>)
        builder.addSize(label, value);
    else if constexpr (HasName<T>::value)
        builder.addString(label, value.name());
    else if constexpr (HasToString<T>::value)
        builder.addString(label, value.toString());
    else
        static_assert(AlwaysFalse<T>::value, "this field needs a printer: Length, Hex, Secret or SecretLength");
}

namespace wire {

struct DefaultText {
    // A secret field never prints its value, and a message with one logs a
    // failed read as "Wrong args:" alone.
    static constexpr bool isSecret = false;

    template <typename T>
    static void print(ToStringBuilder &builder, const QString &label, const T &value)
    {
        printValue(builder, label, value);
    }
};

// One element read by an ArgList getter and written by its append.
template <typename T, auto Get, auto Append>
struct Element : DefaultText {
    using Value = T;
    static Value initial() { return Value(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        if (!(cursor.args().*Get)(cursor.index(), value))
            return false;
        cursor.advance(1);
        return true;
    }
    static void write(ArgList &args, const Value &value) { (args.*Append)(value); }
};

using Bool = Element<bool, &ArgList::getBool, &ArgList::appendBool>;
using Int8 = Element<qint8, &ArgList::getInt8, &ArgList::appendInt8>;
using Int16 = Element<qint16, &ArgList::getInt16, &ArgList::appendInt16>;
using UInt16 = Element<quint16, &ArgList::getUInt16, &ArgList::appendUInt16>;
using Int32 = Element<qint32, &ArgList::getInt32, &ArgList::appendInt32>;
using UInt32 = Element<quint32, &ArgList::getUInt32, &ArgList::appendUInt32>;
using Int64 = Element<qint64, &ArgList::getInt64, &ArgList::appendInt64>;
using Double = Element<double, &ArgList::getDouble, &ArgList::appendDouble>;
using String = Element<QString, &ArgList::getString, &ArgList::appendString>;
using StringList = Element<QStringList, &ArgList::getStringList, &ArgList::appendStringList>;
using ByteArray = Element<QByteArray, &ArgList::getByteArray, &ArgList::appendByteArray>;
using Int16Vector = Element<QVector<qint16>, &ArgList::getInt16Vector, &ArgList::appendInt16Vector>;
using Int64Vector = Element<QVector<qint64>, &ArgList::getInt64Vector, &ArgList::appendInt64Vector>;
using Size = Element<QSize, &ArgList::getSize, &ArgList::appendSize>;
using NestedList = Element<ArgList, &ArgList::getArgList, &ArgList::appendArgList>;

// An enumeration class (static fromInt, value()) as its number; fromInt's
// fallback and log line apply, and an unknown number does not fail the message.
template <typename T, typename Raw, auto Get, auto Append>
struct EnumElement : DefaultText {
    using Value = T;
    static Value initial() { return Value(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        Raw raw = 0;
        if (!(cursor.args().*Get)(cursor.index(), &raw))
            return false;
        cursor.advance(1);
        *value = T::fromInt(raw);
        return true;
    }
    static void write(ArgList &args, const Value &value) { (args.*Append)(Raw(value.value())); }
};

template <typename T>
using Int8Enum = EnumElement<T, qint8, &ArgList::getInt8, &ArgList::appendInt8>;
template <typename T>
using Int16Enum = EnumElement<T, qint16, &ArgList::getInt16, &ArgList::appendInt16>;

// A plain enumeration stored in one signed byte, mapped by the class's own
// cast function (which logs and falls back for unknown numbers).
template <typename E, E (*Cast)(qint8), E Initial>
struct CastInt8 : DefaultText {
    using Value = E;
    static Value initial() { return Initial; }
    static bool read(ArgCursor &cursor, Value *value)
    {
        qint8 raw = 0;
        if (!cursor.args().getInt8(cursor.index(), &raw))
            return false;
        cursor.advance(1);
        *value = Cast(raw);
        return true;
    }
    static void write(ArgList &args, const Value &value) { args.appendInt8(qint8(value)); }
};

// A HostPort as two elements, String host and UInt16 port; a null value
// writes an empty host and port 0.
struct HostPortElements : DefaultText {
    using Value = HostPort;
    static Value initial() { return HostPort(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        QString host;
        quint16 port = 0;
        if (!cursor.args().getString(cursor.index(), &host) || !cursor.args().getUInt16(cursor.index() + 1, &port))
            return false;
        cursor.advance(2);
        *value = HostPort(host, port);
        return true;
    }
    static void write(ArgList &args, const Value &value)
    {
        args.appendString(value.host());
        args.appendUInt16(value.port());
    }
};

// A value carried as one ByteArray element in the byte form that Form gives
// (static bool decode(bytes, T *), static QByteArray encode(const T &)); bytes
// that Form refuses fail the message.
template <typename T, typename Form>
struct InBytes : DefaultText {
    using Value = T;
    static Value initial() { return Value(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        QByteArray bytes;
        if (!cursor.args().getByteArray(cursor.index(), &bytes))
            return false;
        T decoded;
        if (!Form::decode(bytes, &decoded))
            return false;
        cursor.advance(1);
        *value = decoded;
        return true;
    }
    static void write(ArgList &args, const Value &value) { args.appendByteArray(Form::encode(value)); }
};

// Through a serializer: static bool Serializer::fromByteArray(bytes, T *) and
// static QByteArray Serializer::toByteArray(const T &).
template <typename T, typename Serializer>
struct SerializerForm {
    static bool decode(const QByteArray &bytes, T *value) { return Serializer::fromByteArray(bytes, value); }
    static QByteArray encode(const T &value) { return Serializer::toByteArray(value); }
};
// As SerializerForm, but refused bytes give the default value instead of failing.
template <typename T, typename Serializer>
struct TolerantSerializerForm : SerializerForm<T, Serializer> {
    static bool decode(const QByteArray &bytes, T *value)
    {
        if (!Serializer::fromByteArray(bytes, value))
            *value = T();
        return true;
    }
};
// Through the value's own toByteArray and static fromByteArray, which never
// fails (unreadable bytes give its defaults).
template <typename T>
struct OwnForm {
    static bool decode(const QByteArray &bytes, T *value)
    {
        *value = T::fromByteArray(bytes);
        return true;
    }
    static QByteArray encode(const T &value) { return value.toByteArray(); }
};

// Nested entities: strict (a refused byte form fails the message) or lenient
// (it leaves the field at its default); Blob for records that read themselves.
template <typename T, typename Serializer>
using Entity = InBytes<T, SerializerForm<T, Serializer>>;
template <typename T, typename Serializer>
using LenientEntity = InBytes<T, TolerantSerializerForm<T, Serializer>>;
template <typename T>
using Blob = InBytes<T, OwnForm<T>>;

// Ids packed into one ByteArray: 8 bytes each, little-endian, no count. The
// reader takes length / 8 ids and ignores a shorter remainder, so the bytes
// never fail the message (only another tag does).
struct PackedIds : DefaultText {
    using Value = QVector<qint64>;
    static Value initial() { return Value(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        QByteArray bytes;
        if (!cursor.args().getByteArray(cursor.index(), &bytes))
            return false;
        cursor.advance(1);
        Value ids(bytes.size() / 8);
        for (int i = 0; i < ids.size(); ++i)
            ids[i] = qFromLittleEndian<qint64>(bytes.constData() + 8 * i);
        *value = ids;
        return true;
    }
    static void write(ArgList &args, const Value &value)
    {
        QByteArray bytes(value.size() * 8, Qt::Uninitialized);
        for (int i = 0; i < value.size(); ++i)
            qToLittleEndian<qint64>(value.at(i), bytes.data() + 8 * i);
        args.appendByteArray(bytes);
    }
};

// The field, then one reserved element: written as an empty ByteArray and
// never read, so neither its tag nor its presence matters (a later field's
// read still needs the list to reach past it).
template <typename Codec>
struct FollowedByReserved : Codec {
    static bool read(ArgCursor &cursor, typename Codec::Value *value)
    {
        if (!Codec::read(cursor, value))
            return false;
        cursor.advance(1);
        return true;
    }
    static void write(ArgList &args, const typename Codec::Value &value)
    {
        Codec::write(args, value);
        args.appendByteArray(QByteArray());
    }
};

// Optional trailing elements: read only when the condition holds on the
// list, else the field takes the Absent value. Writers always write them.
struct IfPresent {
    static bool holds(const ArgCursor &cursor) { return cursor.hasNext(); }
};
template <int Count>
struct IfCountAtLeast {
    static bool holds(const ArgCursor &cursor) { return cursor.args().count() >= Count; }
};
template <int Count>
struct IfCountIs {
    static bool holds(const ArgCursor &cursor) { return cursor.args().count() == Count; }
};

struct InitialValue {
    template <typename Codec>
    static typename Codec::Value value()
    {
        return Codec::initial();
    }
};
template <auto V>
struct Fixed {
    template <typename Codec>
    static typename Codec::Value value()
    {
        return typename Codec::Value(V);
    }
};

template <typename Codec, typename Condition = IfPresent, typename Absent = InitialValue>
struct Optional : Codec {
    static bool read(ArgCursor &cursor, typename Codec::Value *value)
    {
        if (!Condition::holds(cursor)) {
            *value = Absent::template value<Codec>();
            return true;
        }
        return Codec::read(cursor, value);
    }
};

// A field whose null-message value is V rather than the codec's own.
template <typename Codec, auto V>
struct StartsAt : Codec {
    static typename Codec::Value initial() { return typename Codec::Value(V); }
};

// Printers: the same wire form, another text.
template <typename Codec>
struct Hex : Codec {
    static void print(ToStringBuilder &builder, const QString &label, const typename Codec::Value &value)
    {
        builder.addString(label, QString::fromLatin1(value.toHex()));
    }
};
template <typename Codec>
struct Length : Codec {
    static void print(ToStringBuilder &builder, const QString &label, const typename Codec::Value &value)
    {
        builder.addInt(label, int(value.size()));
    }
};
// Ids in decimal joined by "," without blanks, between Open and Close:
// "{3,12}" or "[3,12]"; an empty list prints the two brackets alone.
template <typename Codec, char Open = '{', char Close = '}'>
struct JoinedIds : Codec {
    static void print(ToStringBuilder &builder, const QString &label, const typename Codec::Value &value)
    {
        builder.addString(label, QLatin1Char(Open) + StringUtil::joinInt64(value, 10) + QLatin1Char(Close));
    }
};
template <typename Codec>
struct Secret : Codec {
    static constexpr bool isSecret = true;
    static void print(ToStringBuilder &, const QString &, const typename Codec::Value &) {}
};
template <typename Codec>
struct SecretLength : Length<Codec> {
    static constexpr bool isSecret = true;
};

} // namespace wire
} // namespace client_server_protocol_impl

namespace client_server_protocol_impl {
namespace wire {

// A value of two 64-bit numbers (T(first, second) and the two getters) as two
// Int64 elements. Read, it is not null whatever the values (nor is their
// order checked); a null value is written as its stored numbers.
template <typename T, qint64 (T::*First)() const, qint64 (T::*Second)() const>
struct Int64PairElements : DefaultText {
    using Value = T;
    static Value initial() { return T(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        qint64 first = 0;
        qint64 second = 0;
        if (!cursor.args().getInt64(cursor.index(), &first) || !cursor.args().getInt64(cursor.index() + 1, &second))
            return false;
        cursor.advance(2);
        *value = T(first, second);
        return true;
    }
    static void write(ArgList &args, const Value &value)
    {
        args.appendInt64((value.*First)());
        args.appendInt64((value.*Second)());
    }
};

// An EntityIdRange as its first and last id (0 and 0 for the null range).
using EntityIdRangeElements =
    Int64PairElements<EntityIdRange, &EntityIdRange::firstEntityId, &EntityIdRange::lastEntityId>;

} // namespace wire
} // namespace client_server_protocol_impl

#include "vudov_core/time_range.h"

namespace client_server_protocol_impl {
namespace wire {

// Through the value's own toByteArray and static bool fromByteArray(bytes,
// T *), which logs what it refuses; refused bytes fail the message.
template <typename T>
struct StrictOwnForm {
    static bool decode(const QByteArray &bytes, T *value) { return T::fromByteArray(bytes, value); }
    static QByteArray encode(const T &value) { return value.toByteArray(); }
};
// Through the value's own static fromByteArray(bytes) and toByteArray; a null
// result fails the message.
template <typename T>
struct NonNullOwnForm : OwnForm<T> {
    static bool decode(const QByteArray &bytes, T *value)
    {
        *value = T::fromByteArray(bytes);
        return !value->isNull();
    }
};
template <typename T>
using StrictBlob = InBytes<T, StrictOwnForm<T>>;
template <typename T>
using NonNullBlob = InBytes<T, NonNullOwnForm<T>>;

// A TimeRange as its start and end (0 and 0 for the null range).
using TimeRangeElements = Int64PairElements<TimeRange, &TimeRange::fromUtcMillis, &TimeRange::toUtcMillis>;

// Printers: the value's toDebugString; "QByteArray[size=N]"; nothing at all.
template <typename Codec>
struct DebugText : Codec {
    static void print(ToStringBuilder &builder, const QString &label, const typename Codec::Value &value)
    {
        builder.addString(label, value.toDebugString());
    }
};
template <typename Codec>
struct SizeText : Codec {
    static void print(ToStringBuilder &builder, const QString &label, const typename Codec::Value &value)
    {
        builder.addString(label, QStringLiteral("QByteArray[size=%1]").arg(value.size()));
    }
};
template <typename Codec>
struct Unprinted : Codec {
    static void print(ToStringBuilder &, const QString &, const typename Codec::Value &) {}
};

} // namespace wire
} // namespace client_server_protocol_impl

namespace client_server_protocol_impl {
namespace wire {

// The second read step for a one-element codec that converts as it reads
// (CastInt8, Int8Enum): the first step only takes the element with Raw's
// tag, and the message's finish step has Codec read and convert it once every
// element has read, so a message refused later logs no conversion line.
template <typename Codec, typename Raw = Int8>
struct ConvertedAfterReads : Codec {
    static bool read(ArgCursor &cursor, typename Codec::Value *)
    {
        typename Raw::Value raw;
        return Raw::read(cursor, &raw);
    }
    static void finish(const ArgList &args, int at, typename Codec::Value *value)
    {
        ArgCursor cursor(args);
        cursor.advance(at);
        Codec::read(cursor, value);
    }
};

} // namespace wire
} // namespace client_server_protocol_impl

namespace client_server_protocol_impl {
namespace wire {

// A printer: the value's text as Name gives it ("displayName(m_status)").
template <typename Codec, QString (*Name)(typename Codec::Value)>
struct NamedBy : Codec {
    static void print(ToStringBuilder &builder, const QString &label, const typename Codec::Value &value)
    {
        builder.addString(label, Name(value));
    }
};

} // namespace wire
} // namespace client_server_protocol_impl

namespace client_server_protocol_impl {
namespace wire {

// An enumeration class stored in one Int32 element; as Int8Enum.
template <typename T>
using Int32Enum = EnumElement<T, qint32, &ArgList::getInt32, &ArgList::appendInt32>;

} // namespace wire
} // namespace client_server_protocol_impl

namespace client_server_protocol_impl {
namespace wire {

// A record that reads itself (Blob), its bytes decoded only once every
// element of the message has read, so a refused list logs no record line.
template <typename T>
using BlobAfterReads = ConvertedAfterReads<Blob<T>, ByteArray>;

} // namespace wire
} // namespace client_server_protocol_impl
