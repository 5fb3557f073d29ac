/*
 * Covers the framing of a byte stream by DataFrame: 8 signature bytes, a little-endian length, a
 * checksum and the payload. readFrom takes one frame from the front of the input and returns a
 * null frame when it cannot deliver one; it exists in a form that shortens the buffer and one that
 * moves a position. takeFrames hands over the good frames in a single pass. The tests feed cut,
 * damaged and garbage input and check both what is returned and what stays behind for the next
 * call.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/data_frame.h"

#include <QTest>

namespace {

// Far above the payload sizes used here, so the limit does not interfere; lengthLimit passes its
// own small one.
constexpr int kMax = 8 * 1024 * 1024;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A complete, valid frame, which the tests then cut, damage or join.
QByteArray frame(const QByteArray &payload)
{
    return DataFrame(payload).toByteArray();
}

// A header with the given length field and checksum 0, without payload.
QByteArray header(qint32 length)
{
    QByteArray bytes(DataFrame::Signature, DataFrame::SignatureSize);
    // Lowest byte first. The cast to unsigned keeps the shift well defined for negative lengths;
    // -1 becomes FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes.append(char((quint32(length) >> (8 * i)) & 0xFF));
    bytes.append(4, '\0');
    return bytes;
}

} // namespace

class DataFrameTest : public QObject {
    Q_OBJECT

private slots:
    void wireForm()
    {
        QCOMPARE(QByteArray(DataFrame::Signature), hex("44 4F 44 45 56 49 52 3A"));
        QCOMPARE(frame("abc").toHex(' '), hex("44 4F 44 45 56 49 52 3A 03 00 00 00 62 78 01 00 61 62 63").toHex(' '));
        // Each step multiplies by 31 and adds the next byte: 97 * 961 + 98 * 31 + 99 = 96354,
        // which is 62 78 01 00 on the wire.
        QCOMPARE(DataFrame::checksum("abc"), 96354);
        QCOMPARE(DataFrame::checksum(QByteArray()), 0);
        QCOMPARE(DataFrame::checksum(hex("FF")), -1);
        // Bytes count as signed: -128 * 31 + 1 = -3967. An unsigned reading would give 3969 and
        // reject frames of the other side.
        QCOMPARE(DataFrame::checksum(hex("80 01")), -3967);
        // Long payloads wrap modulo 2^32 (no signed overflow under UBSan).
        QCOMPARE(DataFrame::checksum(QByteArray(64, char(0x7F))), -1063683072);
        // The checksum field lies behind 8 signature and 4 length bytes; -3967 is stored as two's
        // complement.
        QCOMPARE(frame(hex("80 01")).mid(12, 4), hex("81 F0 FF FF"));
        // Null means "no frame", which is different from a frame whose payload is empty. Callers
        // of readFrom rely on isNull, not on the size of the data.
        QVERIFY(DataFrame().isNull());
        QVERIFY(DataFrame().data().isEmpty());
        QVERIFY(!DataFrame(QByteArray()).isNull());
        QCOMPARE(frame(QByteArray()).size(), DataFrame::HeaderSize);
    }

    void readsFramesOneByOne()
    {
        QByteArray buffer = frame("abc") + frame(QByteArray()) + frame(hex("80 01"));
        test_support::LogCapture capture;
        DataFrame first = DataFrame::readFrom(&buffer, kMax);
        QVERIFY(!first.isNull());
        QCOMPARE(first.data(), QByteArray("abc"));
        QCOMPARE(buffer, frame(QByteArray()) + frame(hex("80 01")));
        // A frame without payload is just a header, and it must be delivered like the others.
        DataFrame empty = DataFrame::readFrom(&buffer, kMax);
        QVERIFY(!empty.isNull());
        QVERIFY(empty.data().isEmpty());
        QCOMPARE(DataFrame::readFrom(&buffer, kMax).data(), hex("80 01"));
        QVERIFY(buffer.isEmpty());
        QVERIFY(DataFrame::readFrom(&buffer, kMax).isNull());
        QVERIFY(capture.records().isEmpty());
    }

    void waitsForSignatureAndDropsGarbage()
    {
        test_support::LogCapture capture;
        // Only the last 7 bytes can begin a signature: the rest goes.
        QByteArray buffer = QByteArray("wxyz") + "DODE";
        // Of the 8 bytes "wxyzDODE" the "w" goes and 7 stay, as a signature of 8 bytes could have
        // begun in any of those. This drop is not logged.
        QVERIFY(DataFrame::readFrom(&buffer, kMax).isNull());
        QCOMPARE(buffer, QByteArray("xyzDODE"));
        QVERIFY(capture.records().isEmpty());

        // Supplies the rest of the signature, "VIR:", and what follows it. The buffer then starts
        // with "xyzDODEVIR:", hence index 3 in the message.
        buffer += frame("payload").mid(4);
        const DataFrame read = DataFrame::readFrom(&buffer, kMax);
        QCOMPARE(read.data(), QByteArray("payload"));
        QVERIFY(buffer.isEmpty());
        QCOMPARE(capture.records().size(), 1);
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
        QCOMPARE(capture.records().first().message,
                 QStringLiteral("Data frame signature  \"DODEVIR:\"  found at index 3  while expected at zero index. "
                                "All previous data will be ignored."));

        // Garbage then a partial header: the garbage goes, the header stays.
        capture.clear();
        // Ten bytes are the signature and half of the length field, too few to judge the frame,
        // yet enough to recognise the garbage before it.
        buffer = QByteArray("ab") + frame("x").left(10);
        QVERIFY(DataFrame::readFrom(&buffer, kMax).isNull());
        QCOMPARE(buffer, frame("x").left(10));
        QCOMPARE(capture.records().size(), 1);
    }

    void incompleteFrameStays()
    {
        QByteArray buffer = frame("abcdef");
        // One payload byte short: the header is complete and the length is known, but nothing may
        // be consumed until the whole payload has arrived.
        buffer.chop(1);
        const QByteArray before = buffer;
        QVERIFY(DataFrame::readFrom(&buffer, kMax).isNull());
        QCOMPARE(buffer, before);
        buffer += "f";
        QCOMPARE(DataFrame::readFrom(&buffer, kMax).data(), QByteArray("abcdef"));
    }

    void lengthLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive and applies to the payload, without the header.
        QTest::newRow("equal to max") << 5 << true;
        QTest::newRow("max + 1") << 6 << false;
        QTest::newRow("negative") << -1 << false;
        QTest::newRow("int max") << 0x7FFFFFFF << false;
    }
    void lengthLimit()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        test_support::LogCapture capture;
        const QByteArray follower = frame("next");
        QByteArray buffer;
        if (accepted)
            buffer = frame("12345") + follower;
        else
            buffer = header(length) + "12345" + follower;
        const DataFrame read = DataFrame::readFrom(&buffer, 5);
        if (accepted) {
            QCOMPARE(read.data(), QByteArray("12345"));
            QVERIFY(capture.records().isEmpty());
            QCOMPARE(buffer, follower);
        } else {
            // The same call drops the bad signature, then the length,
            // checksum and payload bytes as garbage, and reads the next frame.
            QCOMPARE(read.data(), QByteArray("next"));
            QVERIFY(buffer.isEmpty());
            // Once the 8 signature bytes are gone, 4 length, 4 checksum and 5 payload bytes
            // precede the next signature: index 13.
            QCOMPARE(capture.messages(),
                     (QStringList {QStringLiteral("Invalid dataLength: %1").arg(length),
                                   QStringLiteral("Data frame signature  \"DODEVIR:\"  found at index 13  while "
                                                  "expected at zero index. All previous data will be ignored.")}));
        }
    }

    void badLengthWithoutFollowerKeepsTheRest()
    {
        test_support::LogCapture capture;
        // 16 header bytes and 4 more; after the signature is dropped 12 are left, of which the
        // last 7 stay.
        QByteArray buffer = header(-5) + "tail";
        QVERIFY(DataFrame::readFrom(&buffer, kMax).isNull());
        // Behind the dropped signature: no other one, so only the last 7
        // bytes, which could still begin one, stay.
        QCOMPARE(buffer, (header(-5).mid(8) + "tail").right(7));
        QCOMPARE(capture.records().size(), 1);
    }

    void wrongChecksumDropsOneFrame()
    {
        QByteArray damaged = frame("abc");
        // Index 17 is the second payload byte. "aBc" sums up to 97 * 961 + 66 * 31 + 99 = 95362,
        // the first number in the message; the second is the value from the header.
        damaged[17] = 'B';
        QByteArray buffer = damaged + frame("good");
        test_support::LogCapture capture;
        // A null frame does not prove that the buffer is used up: here a good frame follows, and
        // the next call returns it.
        QVERIFY(DataFrame::readFrom(&buffer, kMax).isNull());
        QCOMPARE(buffer, frame("good"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong checksum: 95362 , while 96354 expected")});
        QCOMPARE(DataFrame::readFrom(&buffer, kMax).data(), QByteArray("good"));
    }

    // Thousands of bad headers restart the search in a loop, not by recursion.
    void manyBadHeadersInOneCall()
    {
        QByteArray buffer;
        // Signature and length without the checksum field, so the next signature follows after 4
        // bytes of garbage.
        for (int i = 0; i < 20000; ++i)
            buffer += header(-1).left(12);
        buffer += frame("end");
        test_support::LogCapture capture;
        QCOMPARE(DataFrame::readFrom(&buffer, kMax).data(), QByteArray("end"));
        QVERIFY(buffer.isEmpty());
    }

    // A peer that never sends the signature: each read costs only its own
    // bytes, since all but the last 7 (a signature may straddle two reads)
    // are consumed. The near-signatures make the search work for it.
    void garbageIsConsumedAsItArrives_data()
    {
        QTest::addColumn<bool>("positional");
        QTest::newRow("buffer form") << false;
        QTest::newRow("positional form") << true;
    }
    void garbageIsConsumedAsItArrives()
    {
        QFETCH(bool, positional);
        const int piece = 4096;
        // "DODEVIR" repeated lacks the colon, so it matches seven of the eight signature bytes
        // again and again without completing one.
        QByteArray garbage;
        while (garbage.size() < piece)
            garbage += "DODEVIR";
        garbage.truncate(piece);
        test_support::LogCapture capture;
        QByteArray buffer;
        // Stays 0 in the buffer form. That way buffer.size() - position is the number of unread
        // bytes in both forms.
        int position = 0;
        auto read = [&]() {
            return positional ? DataFrame::readFrom(buffer, &position, kMax) : DataFrame::readFrom(&buffer, kMax);
        };
        // 8 MiB in pieces of 4 KiB makes 2048 reads. Searching the old garbage again on each read
        // would make the cost grow with the square of the total.
        for (int total = 0; total < kMax; total += piece) {
            buffer += garbage;
            QVERIFY(read().isNull());
            QVERIFY2(buffer.size() - position <= DataFrame::SignatureSize - 1,
                     qPrintable(QString::number(buffer.size() - position)));
        }
        QVERIFY(capture.records().isEmpty());
        buffer += frame("after the garbage");
        QCOMPARE(read().data(), QByteArray("after the garbage"));
        // The positional form leaves the buffer alone and ends with the position at its end; in
        // the buffer form both numbers are 0.
        QCOMPARE(buffer.size(), position);
        QCOMPARE(capture.records().size(), 1);
        QVERIFY(capture.records().first().message.contains(QStringLiteral("while expected at zero index")));
    }

    void positionalFormMatchesBufferForm()
    {
        QByteArray damaged = frame("zz");
        damaged[16] = 'y';
        // The first call skips "junk" and returns "a". The second drops the bad length and then
        // the damaged frame, so it returns null. The third returns "bb", and the fourth finds a
        // cut header.
        const QByteArray stream =
            QByteArray("junk") + frame("a") + header(-3) + damaged + frame("bb") + frame("c").left(9);
        test_support::LogCapture capture;
        QByteArray buffer = stream;
        int position = 0;
        // Two calls more than the stream needs, to show that repeating a call on an incomplete
        // frame changes nothing.
        for (int call = 0; call < 6; ++call) {
            const DataFrame viaBuffer = DataFrame::readFrom(&buffer, kMax);
            const DataFrame viaPosition = DataFrame::readFrom(stream, &position, kMax);
            QCOMPARE(viaPosition.isNull(), viaBuffer.isNull());
            QCOMPARE(viaPosition.data(), viaBuffer.data());
            // What lies behind the position must equal what the other form kept, after each call
            // and not just at the end.
            QCOMPARE(stream.mid(position), buffer);
        }
        QCOMPARE(buffer, frame("c").left(9));
    }

    // One pass takes every good frame, also those behind a dropped one, and
    // leaves what the one-frame form would leave after its last call.
    void takeFramesInOnePass_data()
    {
        QByteArray damaged = frame("zz");
        damaged[16] = 'y';
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<QByteArray>>("payloads");
        QTest::addColumn<QByteArray>("rest");
        // Where readFrom would return null for the damaged frame, takeFrames goes on and still
        // delivers "bb" in the same pass.
        QTest::newRow("bad checksum between good frames")
            << frame("a") + damaged + frame("bb") << QList<QByteArray> {"a", "bb"} << QByteArray();
        QTest::newRow("junk, bad length, cut frame")
            << QByteArray("junk") + frame("a") + header(-3) + frame("c").left(9) << QList<QByteArray> {"a"}
            << frame("c").left(9);
        // The last 7 of the ten digits stay, because the search cannot yet rule them out as the
        // start of a signature.
        QTest::newRow("no signature keeps 7 bytes") << QByteArray(1000, 'q') + frame("x") + QByteArray("0123456789")
                                                    << QList<QByteArray> {"x"} << QByteArray("3456789");
        QTest::newRow("empty") << QByteArray() << QList<QByteArray>() << QByteArray();
    }
    void takeFramesInOnePass()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<QByteArray>, payloads);
        QFETCH(QByteArray, rest);
        test_support::LogCapture capture;
        QByteArray buffer = stream;
        QList<QByteArray> taken;
        // Called once per good frame, in stream order; dropped frames do not reach the callback.
        DataFrame::takeFrames(&buffer, kMax, [&](const DataFrame &frame) { taken << frame.data(); });
        QCOMPARE(taken, payloads);
        QCOMPARE(buffer, rest);
    }
};

TOLVAR_TEST_CLASS(DataFrameTest)
#include "tst_data_frame.moc"
