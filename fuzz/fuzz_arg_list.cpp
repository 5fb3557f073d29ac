// Peer bytes through the ArgList decoder and everything that reads a decoded
// list: getters at every index, the text form, ArgReader, ArgMap, removal.
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"
#include "vudov_core/arg_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Unlike assert(), this still aborts in a build with NDEBUG, so a broken rule always ends the run.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Calls the getters whatever type the element has, so type mismatches are exercised too. The
// values are dropped and the locals start uninitialised, so nothing here may read them.
void readEveryIndex(const ArgList &list)
{
    // Starts one before the first index and ends one past the last; an empty list is still asked
    // for -1 and 0.
    for (int i = -1; i <= list.count(); ++i) {
        bool b;
        qint8 i8;
        qint16 i16;
        quint16 u16;
        qint32 i32;
        quint32 u32;
        qint64 i64;
        double d;
        QVector<qint8> vi8;
        QVector<quint8> vu8;
        QVector<qint16> vi16;
        QVector<quint16> vu16;
        QVector<qint32> vi32;
        QVector<quint32> vu32;
        QVector<qint64> vi64;
        QVector<quint64> vu64;
        QVector<float> vf;
        QVector<double> vd;
        QByteArray bytes;
        QString s;
        QStringList sl;
        QSize size;
        ArgList nested;
        list.getBool(i, &b);
        list.getInt8(i, &i8);
        list.getInt16(i, &i16);
        list.getUInt16(i, &u16);
        list.getInt32(i, &i32);
        list.getUInt32(i, &u32);
        list.getInt64(i, &i64);
        list.getDouble(i, &d);
        list.getInt8Vector(i, &vi8);
        list.getUInt8Vector(i, &vu8);
        list.getInt16Vector(i, &vi16);
        list.getUInt16Vector(i, &vu16);
        list.getInt32Vector(i, &vi32);
        list.getUInt32Vector(i, &vu32);
        list.getInt64Vector(i, &vi64);
        list.getUInt64Vector(i, &vu64);
        list.getFloatVector(i, &vf);
        list.getDoubleVector(i, &vd);
        list.getByteArray(i, &bytes);
        list.getString(i, &s);
        list.getStringList(i, &sl);
        list.getSize(i, &size);
        // The one result that matters: a nested list is walked only when the getter reports
        // success, and gets its own out-of-range indexes.
        if (list.getArgList(i, &nested))
            readEveryIndex(nested);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    ArgList list;
    if (ArgList::fromByteArray(input, &list)) {
        // An accepted input must be exactly what the encoder would write, so a second spelling of
        // the same list fails here.
        check(list.toByteArray() == input);
        check(!list.toString().isEmpty());
        readEveryIndex(list);

        ArgReader reader(list);
        while (reader.hasNext()) {
            reader.readInt32();
            // Ends the loop at the first error, even if hasNext() still answers true.
            if (reader.hasError())
                break;
        }
        reader.toString();

        // Removing any element leaves a list that decodes to the same count.
        if (list.count() > 0) {
            ArgList shorter = list;
            // The remainder stays within 0 to count - 1: 10 input bytes and 3 elements remove
            // index 1. The test above also keeps the divisor from being zero.
            check(shorter.removeAt(int(size % size_t(list.count()))));
            ArgList again;
            check(ArgList::fromByteArray(shorter.toByteArray(), &again));
            check(again.count() == list.count() - 1);
        }
    } else {
        // A refused input must not leave partly decoded elements behind.
        check(list.count() == 0);
    }

    // Runs for refused inputs too, and the later reads follow without asking whether an earlier
    // one failed.
    ArgReader fromBytes(input);
    fromBytes.readString();
    fromBytes.readInt64Vector();
    fromBytes.readSize();

    ArgMap map;
    if (ArgMap::fromByteArray(input, &map)) {
        ArgMap again;
        check(ArgMap::fromByteArray(map.toByteArray(), &again));
        // Compared with the map's own encoding, not with the input, so an accepted input may
        // differ from what the map writes.
        check(again.toByteArray() == map.toByteArray());
        for (qint16 key = -2; key < 4; ++key) {
            map.getInt64Vector(key, {});
            map.getStringList(key, {});
        }
    }
    return 0;
}
