/*
 * Checks the encoding of the control messages without a connection: messages are turned into bytes
 * and back, or bytes are built by hand and parsed. NetworkMessage::fromByteArray() reads a type
 * and then the elements, and gives null with critical log lines when either does not fit. The
 * tests compare text forms, exact bytes and whole lists of log lines, so a changed wording or one
 * extra line fails too. A fixed password hash runs through several rows to show that it stays out
 * of texts and logs.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_control/create_or_update_admin_account_command.h"
#include "tolvar_server_control/ping_request.h"
#include "tolvar_server_control/ping_response.h"
#include "tolvar_server_control/server_error_event.h"
#include "tolvar_server_control/server_initial_info_request.h"
#include "tolvar_server_control/server_initial_info_response.h"

#include <QByteArray>
#include <QDebug>
#include <QSharedPointer>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace tolvar_server_control_protocol;

// Lets Qt Test carry the pointer in a data column. It has to stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(QSharedPointer<tolvar_server_control_protocol::NetworkMessage>)

namespace {

using MessagePointer = QSharedPointer<NetworkMessage>;

// 40 hex digits that stand for a password; no log line may show them.
const QString kHash = QStringLiteral("5baa61e4c9b93f3f0682250b6cf8331b7ee68fd8");

// Builds the wire form by hand, with the low byte of the type first: 12 gives 0c 00 and -1 gives
// ff ff. This allows types and element lists that no message class would produce.
QByteArray typed(qint16 type, const ArgList &args = ArgList())
{
    QByteArray bytes;
    bytes.append(char(quint16(type) & 0xFF));
    bytes.append(char(quint16(type) >> 8));
    return bytes + args.toByteArray();
}

} // namespace

class ControlProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<MessagePointer>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 ServerErrorEvent") << MessagePointer(new ServerErrorEvent(QStringLiteral("Quota ünd more")))
                                            << "ServerErrorEvent[m_explanation=Quota ünd more]";
        // The negative id and a time too large for 32 bits would expose a wrong width or sign. The
        // process id 4321 is missing from the text on purpose.
        QTest::newRow("10 PingRequest") << MessagePointer(new PingRequest(-7, 1700000000123, 4321))
                                        << "PingRequest[m_requestId=-7, m_clientTimestampUtcMillis=1700000000123]";
        QTest::newRow("11 PingResponse") << MessagePointer(new PingResponse(8, -1))
                                         << "PingResponse[m_requestId=8, m_clientTimestampUtcMillis=-1]";
        QTest::newRow("12 ServerInitialInfoRequest")
            << MessagePointer(new ServerInitialInfoRequest(42)) << "ServerInitialInfoRequest[m_requestId=42]";
        // 65535 is the highest port; read back as a signed 16-bit value it would turn into -1.
        QTest::newRow("13 ServerInitialInfoResponse")
            << MessagePointer(new ServerInitialInfoResponse(42, 99, QStringLiteral("/srv/tolvar"),
                                                            QStringLiteral("0.0.0.0"), 65535))
            << "ServerInitialInfoResponse[isNull()=false, requestId()=42, m_processId=99, "
               "m_workingDirectory=/srv/tolvar, m_host=0.0.0.0, m_port=65535]";
        QTest::newRow("14 CreateOrUpdateAdminAccountCommand")
            << MessagePointer(new CreateOrUpdateAdminAccountCommand(QStringLiteral("admin"), kHash, 1700000000000))
            << "CreateOrUpdateAdminAccountCommand[isNull()=false, m_userName=admin, "
               "m_lastModifiedUtcMillis=1700000000000]";
    }

    // Parsing the encoded form gives the same message; the element text also
    // covers what toString leaves out (the ping's process id, the hash).
    void roundTrip()
    {
        QFETCH(MessagePointer, message);
        QFETCH(QString, text);
        QCOMPARE(message->toString(), text);
        test_support::LogCapture log;
        // The parser returns a raw pointer that the caller owns.
        const std::unique_ptr<NetworkMessage> parsed(NetworkMessage::fromByteArray(message->toByteArray()));
        QVERIFY(parsed);
        QCOMPARE(parsed->type(), message->type());
        QCOMPARE(parsed->toString(), message->toString());
        QCOMPARE(parsed->toArgs().toString(), message->toArgs().toString());
        // A good message must parse without a single log line.
        QCOMPARE(log.messages(), QStringList());
        QVERIFY(!parsed->toString().contains(kHash));
    }

    // Type, then the bare element bytes: no header, count or version.
    void wireForm()
    {
        // 0a00 is type 10. Tag 06 holds the id 5 in four bytes; tag 08 holds eight bytes each for
        // the time 258, which is 0x0102 and so starts 02 01, and for the process id 3. fromHex
        // skips the spaces.
        QCOMPARE(PingRequest(5, 258, 3).toByteArray().toHex(),
                 QByteArray::fromHex("0a00 06 05000000 08 0201000000000000 08 0300000000000000").toHex());
        // Type 1, then the string tag 1a, a four-byte length of 2 and the bytes of "ab".
        QCOMPARE(ServerErrorEvent(QStringLiteral("ab")).toByteArray().toHex(),
                 QByteArray::fromHex("0100 1a 02000000 6162").toHex());
    }

    void nullTexts()
    {
        QCOMPARE(ServerErrorEvent().toString(), QStringLiteral("ServerErrorEvent[Null]"));
        QCOMPARE(PingRequest().toString(), QStringLiteral("PingRequest[Null]"));
        QCOMPARE(PingResponse().toString(), QStringLiteral("PingResponse[Null]"));
        QCOMPARE(ServerInitialInfoRequest().toString(), QStringLiteral("ServerInitialInfoRequest[Null]"));
        // The builder's pair is "isNull()", not "m_isNull": no short form.
        QCOMPARE(ServerInitialInfoResponse().toString(),
                 QStringLiteral("ServerInitialInfoResponse[isNull()=true, requestId()=0, m_processId=0, "
                                "m_workingDirectory=, m_host=, m_port=0]"));
        QCOMPARE(CreateOrUpdateAdminAccountCommand().toString(),
                 QStringLiteral("CreateOrUpdateAdminAccountCommand[isNull()=true, m_userName=, "
                                "m_lastModifiedUtcMillis=0]"));
        QCOMPARE(PingRequest().requestId(), 0);
        QVERIFY(PingRequest().isNull());
        // Being null depends on the constructor used, not on the values: a request made of zeros
        // is a real one.
        QVERIFY(!PingRequest(0, 0, 0).isNull());
    }

    void parseFailure_data()
    {
        ArgList int32Port;
        int32Port.appendInt32(1);
        int32Port.appendInt64(2);
        int32Port.appendString(QStringLiteral("/"));
        int32Port.appendString(QStringLiteral("h"));
        // The port has a fitting value but the wrong tag, and that alone must make the whole
        // message fail.
        int32Port.appendInt32(80);
        ArgList hashOnly;
        hashOnly.appendString(QStringLiteral("admin"));
        hashOnly.appendString(kHash);
        ArgList oneString;
        oneString.appendString(QStringLiteral("x"));

        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QString tooSmall = QStringLiteral("serializedNetworkMessage.length() too small: %1. Must be at least 2.");
        const QString unexpected = QStringLiteral("Unexpected NetworkMessage::NetworkMessageType: 0");
        QTest::newRow("0 bytes") << QByteArray() << QStringList {tooSmall.arg(0), unexpected};
        // The byte is the low half of type 12, but half a type must not be taken for the whole.
        QTest::newRow("1 byte") << QByteArray(1, '\x0c') << QStringList {tooSmall.arg(1), unexpected};
        QTest::newRow("type 12 alone") << typed(
            12) << QStringList {"Wrong args: \"ArgList[]\"", "Cannot create ServerInitialInfoRequest from QByteArray"};
        // An unknown type gives two lines: the first names the value, and the second shows that it
        // was then treated as 0. Type 0 itself gives only the second.
        QTest::newRow("type 7") << typed(7) << QStringList {"Unexpected value: 7", unexpected};
        QTest::newRow("type 15 reserved") << typed(15, oneString) << QStringList {"Unexpected value: 15", unexpected};
        QTest::newRow("type -1") << typed(-1) << QStringList {"Unexpected value: -1", unexpected};
        QTest::newRow("type 0") << typed(0) << QStringList {unexpected};
        // Tag 06 needs four bytes and only one follows, so reading stops before any message class
        // sees the elements.
        QTest::newRow("malformed elements")
            << typed(10) + QByteArray("\x06\x01", 2) << QStringList {"Cannot create args"};
        QTest::newRow("13 with an Int32 port")
            << typed(13, int32Port)
            << QStringList {"Wrong args: \"" + int32Port.toString() + "\"",
                            "Cannot create ServerInitialInfoResponse from QByteArray"};
        // Here the line ends after "Wrong args:", while other types quote their elements, because
        // these include the password hash.
        QTest::newRow("14 without its time")
            << typed(14, hashOnly)
            << QStringList {"Wrong args:", "Cannot create CreateOrUpdateAdminAccountCommand from QByteArray"};
        QTest::newRow("1 with an Int32") << typed(1, [] {
            ArgList args;
            args.appendInt32(3);
            return args;
        }()) << QStringList {"Wrong args: \"ArgList[Int32:3]\"", "Cannot create ServerErrorEvent from QByteArray"};
    }

    // Every failure is null with its critical lines, in order; the
    // command's lines never show its hash.
    void parseFailure()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        test_support::LogCapture log;
        const std::unique_ptr<NetworkMessage> parsed(NetworkMessage::fromByteArray(bytes));
        QVERIFY(!parsed);
        // Compares the full list, so a missing, extra or reordered line fails.
        QCOMPARE(log.messages(), lines);
        for (const test_support::CapturedLog &record : log.records())
            QCOMPARE(record.type, QtCriticalMsg);
        QVERIFY(!log.anyContains(kHash));
    }

    void extraElementIgnored()
    {
        ArgList args = PingResponse(3, 4).toArgs();
        // Elements after the known ones are skipped, so a sender may append a field without
        // breaking this reader; a missing element, in contrast, is an error.
        args.appendString(QStringLiteral("later field"));
        const std::unique_ptr<NetworkMessage> parsed(NetworkMessage::fromByteArray(typed(11, args)));
        QVERIFY(parsed);
        QCOMPARE(parsed->toString(), PingResponse(3, 4).toString());
    }

    void typeNames()
    {
        QCOMPARE(NetworkMessageType(NetworkMessageType::CreateOrUpdateAdminAccountCommand).name(),
                 QStringLiteral("CreateOrUpdateAdminAccountCommand"));
        QCOMPARE(NetworkMessageType().name(), QStringLiteral("Unknown"));
        test_support::LogCapture log;
        // A value without a name is shown as its number and logged, not turned into "Unknown".
        QCOMPARE(NetworkMessageType(NetworkMessageType::Value(9)).name(), QStringLiteral("9"));
        QCOMPARE(log.messages(), QStringList {"Unexpected m_value: 9"});
    }

    void requestIdsCountUp()
    {
        const qint32 first = nextRequestId();
        // The counter is shared by the whole process and other tests may have used it already, so
        // the first id is not compared with 1.
        QVERIFY(first >= 1);
        QCOMPARE(nextRequestId(), first + 1);
        QCOMPARE(nextRequestId(), first + 2);
    }
};

// The class is defined in a .cpp file, so its moc output has to be included below.
TOLVAR_TEST_CLASS(ControlProtocolTest)
#include "tst_control_protocol.moc"
