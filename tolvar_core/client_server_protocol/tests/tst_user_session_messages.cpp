/*
 * Checks the messages about a user's sessions: the list request and its answer, the deletion pair
 * and the three events. Golden rows compare stored payloads with their texts, and reading rows
 * feed hand-written elements to fromArgs through textOf and name the log lines expected. The
 * remaining tests cover session lists, null texts and error answers. The classes do not print
 * alike when null, so the expected text is spelled out in each case.
 */
#include "client_server_protocol/delete_user_session_request.h"
#include "client_server_protocol/user_session_created_event.h"
#include "client_server_protocol/user_session_deleted_event.h"
#include "client_server_protocol/user_session_info_updated_event.h"
#include "client_server_protocol/user_session_infos_request.h"
#include "client_server_protocol/user_session_infos_response.h"
#include "element_rows.h"
#include "message_rows.h"
#include "record_samples.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace client_server_protocol;
using protocol_test::Elements;
namespace samples = record_samples;

namespace {

const QString NoError = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

// Reads args as the class with this type number and returns its text. A refused list still yields
// the null text of the class, so rows can compare strings.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<UserSessionInfosRequest, UserSessionInfosResponse, DeleteUserSessionRequest,
                                       DeleteUserSessionResponse, UserSessionCreatedEvent, UserSessionDeletedEvent,
                                       UserSessionInfoUpdatedEvent>(type, args);
}

// Expects a session hash of 16 equal bytes, printed as 32 hex digits: hashByte 0x5a gives 5a
// sixteen times. The creation time is fixed, so the golden sessions must share it.
QString infoText(char hashByte, const QString &address, const QString &system)
{
    return QStringLiteral("UserSessionInfo[m_userSessionIdHash=%1, m_userSessionCreatedUtcInMillis=1767225600000, "
                          "m_clientIpV4Address=%2, m_clientOsType.name()=%3]")
        .arg(QString::fromLatin1(QByteArray(16, hashByte).toHex()), address, system);
}

} // namespace

class UserSessionMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        protocol_test::addGoldenColumns();
        const auto golden = [](const char *name, const QString &text) {
            protocol_test::addGoldenRow(protocol_golden::userSessionGoldenPayloads(), name, text);
        };
        const QString hash = QString::fromLatin1(QByteArray(16, '\x5a').toHex());
        golden("user_session_infos_request", "UserSessionInfosRequest[isNull()=false, requestId()=61, m_userId=42]");
        // The list is printed as its size, so this text says nothing about the sessions in it.
        golden("user_session_infos_response",
               "UserSessionInfosResponse[requestId()=61, " + NoError + ", m_userId=42, m_userSessionInfos.size()=2]");
        golden("delete_user_session_request",
               "DeleteUserSessionRequest[requestId()=62, userSessionIdHash=" + hash + "]");
        golden("delete_user_session_response",
               "DeleteUserSessionResponse[requestId()=62, error()=ResponseError[m_errorCode.name()=ClientError, "
               "m_errorText=No such session]]");
        golden("user_session_created_event",
               "UserSessionCreatedEvent[m_userSessionInfo=" + infoText('\x5a', "10.0.0.1", "Windows") + "]");
        golden("user_session_deleted_event", "UserSessionDeletedEvent[m_userSessionIdHash=" + hash + "]");
        golden("user_session_info_updated_event",
               "UserSessionInfoUpdatedEvent[m_userSessionInfo=" + infoText('\x5a', "127.0.0.1", "LinuxDesktop") + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        // The hash's length is not this message's business.
        QTest::newRow("288 3-byte hash") << 288 << QByteArray(Elements().int32(4).bytes(QByteArray::fromHex("0a0b0c")))
                                         << "DeleteUserSessionRequest[requestId()=4, userSessionIdHash=0a0b0c]"
                                         << QStringList();
        // Hashes of 3 and of 40 bytes both read without a log line, so code that uses the hash
        // cannot rely on 16 bytes.
        QTest::newRow("288 40-byte hash") << 288 << QByteArray(Elements().int32(4).bytes(QByteArray(40, '\x01')))
                                          << "DeleteUserSessionRequest[requestId()=4, userSessionIdHash="
                                                 + QString::fromLatin1(QByteArray(40, '\x01').toHex()) + "]"
                                          << QStringList();
        // Its failure line is the reader's own text, without the list.
        QTest::newRow("288 hash as String")
            << 288 << QByteArray(Elements().int32(4).string(QStringLiteral("5a5a"))) << "DeleteUserSessionRequest[Null]"
            << QStringList {"Cannot read QByteArray by index 1"};
        // With no elements at all, reading already stops at the request id, index 0.
        QTest::newRow("288 empty") << 288 << QByteArray() << "DeleteUserSessionRequest[Null]"
                                   << QStringList {"Cannot read qint32 by index 0"};
        // The request id 3 was readable, but a refused request keeps nothing of it and prints 0
        // for both ids. This class spells out isNull() instead of using the short [Null] form.
        const QByteArray int32User = Elements().int32(3).int32(42);
        QTest::newRow("286 user as Int32")
            << 286 << int32User << "UserSessionInfosRequest[isNull()=true, requestId()=0, m_userId=0]"
            << QStringList {protocol_test::wrongArgs(int32User)};
        // The error element may not be left out; a request id by itself is refused.
        const QByteArray onlyId = Elements().int32(9);
        QTest::newRow("289 request id alone")
            << 289 << onlyId << "DeleteUserSessionResponse[Null]" << QStringList {protocol_test::wrongArgs(onlyId)};
        // The hash bytes and the Int64 are accepted, but index 2 holds a signed Int32 where a
        // quint32 is needed. The info reader logs that first, then the event logs its whole list.
        const QByteArray badInfo = Elements().bytes(Elements().bytes(QByteArray(16, 'x')).int64(1).int32(1));
        QTest::newRow("290 info that does not read")
            << 290 << badInfo << "UserSessionCreatedEvent[Null]"
            << QStringList {"Cannot read quint32 by index 2", protocol_test::wrongArgs(badInfo)};
        QTest::newRow("292 info that does not read")
            << 292 << badInfo << "UserSessionInfoUpdatedEvent[Null]"
            << QStringList {"Cannot read quint32 by index 2", protocol_test::wrongArgs(badInfo)};
        // A String is refused before the info reader runs, so there is one log line here against
        // two for bad info bytes.
        const QByteArray stringInfo = Elements().string(QStringLiteral("x"));
        QTest::newRow("292 info as String") << 292 << stringInfo << "UserSessionInfoUpdatedEvent[Null]"
                                            << QStringList {protocol_test::wrongArgs(stringInfo)};
        // Empty bytes read as a null info while the event itself is not null, so a handler has to
        // check the info separately.
        QTest::newRow("290 empty info bytes: the null info")
            << 290 << QByteArray(Elements().bytes(QByteArray()))
            << "UserSessionCreatedEvent[m_userSessionInfo=UserSessionInfo[Null]]" << QStringList();
        const QByteArray stringHash = Elements().string(QStringLiteral("5a"));
        QTest::newRow("291 hash as String") << 291 << stringHash << "UserSessionDeletedEvent[Null]"
                                            << QStringList {protocol_test::wrongArgs(stringHash)};
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    // One unreadable session refuses the whole response, whereas an empty list and a list of two
    // survive the round trip.
    void sessionListThatDoesNotDecode()
    {
        test_support::LogCapture capture;
        // A list with one entry, whose own bytes hold an Int64 at index 0, where a session has its
        // hash bytes.
        const QByteArray refusedList = Elements().bytes(Elements().int64(1));
        const QByteArray elements = Elements().int32(8).bytes(QByteArray()).int64(42).bytes(refusedList);
        const UserSessionInfosResponse response = UserSessionInfosResponse::fromArgs(protocol_test::args(elements));
        // Request id 8 and user id 42 were readable, yet the refused response reports 0 for both.
        QVERIFY(response.isNull());
        QCOMPARE(response.requestId(), 0);
        QCOMPARE(response.userId(), qint64(0));
        QCOMPARE(capture.messages(), (QStringList {QStringLiteral("Cannot read QByteArray by index 0"),
                                                   protocol_test::wrongArgs(elements)}));

        // Drops the two lines checked above, so the zero count below speaks for the empty list
        // alone.
        capture.clear();
        const UserSessionInfosResponse empty(8, ResponseError(), 42, UserSessionInfoList());
        const UserSessionInfosResponse read = UserSessionInfosResponse::fromArgs(empty.toArgs());
        QVERIFY(!read.isNull());
        QVERIFY(read.userSessionInfos().isEmpty());
        QCOMPARE(read.toString(), empty.toString());
        QCOMPARE(capture.records().size(), 0);

        // The second session gets the address 0x7F000001, one byte per part: 127.0.0.1.
        const UserSessionInfosResponse two(
            8, ResponseError(), 42, {samples::userSessionInfo('\x01'), samples::userSessionInfo('\x02', 0x7F000001)});
        QVERIFY(two.toString().endsWith(QLatin1String("m_userSessionInfos.size()=2]")));
        // The response text gives just the size, so the second session is compared on its own,
        // which also shows that it kept its place.
        const UserSessionInfosResponse readTwo = UserSessionInfosResponse::fromArgs(two.toArgs());
        QCOMPARE(readTwo.userSessionInfos().at(1).toString(), two.userSessionInfos().at(1).toString());
    }

    void nullTexts()
    {
        QCOMPARE(UserSessionInfosRequest().toString(),
                 QStringLiteral("UserSessionInfosRequest[isNull()=true, requestId()=0, m_userId=0]"));
        QCOMPARE(UserSessionDeletedEvent().toString(), QStringLiteral("UserSessionDeletedEvent[Null]"));
        QCOMPARE(UserSessionInfosResponse().toString(), QStringLiteral("UserSessionInfosResponse[Null]"));
    }

    // A failed deletion gets a ready answer of type 289 with the request's id 6 and the error. The
    // list request gets a null pointer instead, which a caller must check for.
    void errorResponseOfTheDeleteRequest()
    {
        const ResponseError error(QStringLiteral("Not your session"));
        const QSharedPointer<NetworkMessage> response =
            NetworkMessage::createErrorResponse(DeleteUserSessionRequest(6, QByteArray(16, '\x5a')), error);
        QVERIFY(response);
        QCOMPARE(response->toByteArray(),
                 protocol_test::payload(289, protocol_golden::requestIdAndError(6, error.toByteArray()).toByteArray()));
        QVERIFY(!NetworkMessage::createErrorResponse(UserSessionInfosRequest(6, 42), error));
    }
};

// The .moc include that follows supplies the meta-object code for this Q_OBJECT class, which no
// header declares.
TOLVAR_TEST_CLASS(UserSessionMessagesTest)
#include "tst_user_session_messages.moc"
