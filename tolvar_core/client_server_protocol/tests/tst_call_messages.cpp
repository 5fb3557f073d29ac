/*
 * Reads call requests and their responses from hand-built argument lists, then compares the
 * printed text, the bytes written back and the log. A request begins with an Int32 request id and
 * a call id; a response carries the request id and the error as bytes. A list of the wrong shape
 * gives a null object and one "Wrong args" line from the class's own source file. The last test
 * has NetworkMessage build the error response that belongs to a request.
 */
#include "client_server_protocol/accept_call_request.h"
#include "client_server_protocol/end_call_request.h"
#include "client_server_protocol/start_call_request.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <functional>

using namespace client_server_protocol;

namespace {

// Element order and types are part of the format: request id, call id, room id and callee id as
// Int32, ByteArray, Int64 and Int64. The reading test also uses this list as its expected output.
ArgList startArgs(const QByteArray &callId)
{
    ArgList args;
    args.appendInt32(21);
    args.appendByteArray(callId);
    args.appendInt64(7);
    args.appendInt64(42);
    return args;
}

using ResponseReader = std::function<QString(const ArgList &)>;

// Wraps the static fromArgs of one response class in a std::function. The common type lets the
// conditional in responses() choose between three classes, since two lambdas never share a type.
template <typename R>
ResponseReader responseReader()
{
    return [](const ArgList &args) { return R::fromArgs(args).toString(); };
}

} // namespace

class CallMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void startRequestReading()
    {
        test_support::LogCapture capture;
        // The fifth element is accepted on reading but not kept, so writing gives four elements
        // again.
        ArgList five = startArgs(QByteArray::fromHex("01ab"));
        five.appendString(QStringLiteral("ignored"));
        const StartCallRequest request = StartCallRequest::fromArgs(five);
        QVERIFY(!request.isNull());
        QCOMPARE(request.toString(),
                 QStringLiteral("StartCallRequest[requestId()=21, m_callId=01ab, m_roomId=7, m_calleeUserId=42]"));
        QCOMPARE(request.toArgs().toByteArray(), startArgs(QByteArray::fromHex("01ab")).toByteArray());
        QCOMPARE(capture.records().size(), 0);

        // Here the call id is a String. One wrong type refuses the whole request, and the fields
        // stay at their defaults, even the room id, whose element was a readable 7.
        ArgList stringId;
        stringId.appendInt32(21);
        stringId.appendString(QStringLiteral("01ab"));
        stringId.appendInt64(7);
        stringId.appendInt64(42);
        const StartCallRequest refused = StartCallRequest::fromArgs(stringId);
        QVERIFY(refused.isNull());
        QCOMPARE(refused.roomId(), qint64(0));
        QCOMPARE(refused.callId(), QByteArray());
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"%1\"").arg(stringId.toString())});
        QVERIFY(
            capture.records().first().file.endsWith(QLatin1String("client_server_protocol/start_call_request.cpp")));
    }

    void callIdsPrintInHex_data()
    {
        QTest::addColumn<QByteArray>("callId");
        QTest::addColumn<QString>("text");
        // An empty call id is still a valid one: both requests have to stay non-null and print
        // nothing after the equals sign.
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("01 AB") << QByteArray::fromHex("01ab") << "01ab";
    }
    void callIdsPrintInHex()
    {
        QFETCH(QByteArray, callId);
        QFETCH(QString, text);
        ArgList args;
        args.appendInt32(3);
        args.appendByteArray(callId);
        const EndCallRequest end = EndCallRequest::fromArgs(args);
        const AcceptCallRequest accept = AcceptCallRequest::fromArgs(args);
        QVERIFY(!end.isNull() && !accept.isNull());
        QCOMPARE(end.callId(), callId);
        QCOMPARE(end.toString(), QStringLiteral("EndCallRequest[requestId()=3, m_callId=%1]").arg(text));
        QCOMPARE(accept.toString(), QStringLiteral("AcceptCallRequest[requestId()=3, m_callId=%1]").arg(text));
        QCOMPARE(end.toArgs().toByteArray(), args.toByteArray());
        QCOMPARE(accept.toArgs().toByteArray(), args.toByteArray());
    }

    void responses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::newRow("StartCallResponse") << "StartCallResponse"
                                           << "start_call_request.cpp";
        QTest::newRow("EndCallResponse") << "EndCallResponse"
                                         << "end_call_request.cpp";
        QTest::newRow("AcceptCallResponse") << "AcceptCallResponse"
                                            << "accept_call_request.cpp";
    }
    void responses()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        const ResponseReader read = name == QLatin1String("StartCallResponse") ? responseReader<StartCallResponse>()
                                    : name == QLatin1String("EndCallResponse") ? responseReader<EndCallResponse>()
                                                                               : responseReader<AcceptCallResponse>();
        // A request id alone is too short for a response, and the readable 8 does not save it: the
        // result is null.
        ArgList onlyId;
        onlyId.appendInt32(8);
        test_support::LogCapture capture;
        QCOMPARE(read(onlyId), name + QStringLiteral("[Null]"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:8]\"")});
        QVERIFY2(capture.records().first().file.endsWith(QLatin1String("client_server_protocol/") + source),
                 qPrintable(capture.records().first().file));
        QVERIFY(capture.records().first().function.contains(name + QStringLiteral("::fromArgs")));

        capture.clear();
        // Empty error bytes stand for NoError, so adding them is enough to make the response
        // valid.
        onlyId.appendByteArray(QByteArray());
        QCOMPARE(
            read(onlyId),
            name + QStringLiteral("[requestId()=8, error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]]"));
        QCOMPARE(capture.records().size(), 0);
    }

    void nullResponseAndErrorResponses()
    {
        // A null response still writes both elements, id 0 and empty error bytes, and not an empty
        // list.
        ArgList expected;
        expected.appendInt32(0);
        expected.appendByteArray(QByteArray());
        QCOMPARE(StartCallResponse().toArgs().toByteArray(), expected.toByteArray());

        const ResponseError error(QStringLiteral("The user is busy"));
        const StartCallRequest start(5, QByteArray::fromHex("01ab"), 7, 42);
        const EndCallRequest end(5, QByteArray::fromHex("01ab"));
        const AcceptCallRequest accept(5, QByteArray::fromHex("01ab"));
        // The pointers are to the base class, so createErrorResponse has to find the response type
        // from the request itself: 215, 217 or 219. The request id 5 is carried over, and the
        // error is stored in its byte form.
        const QList<QPair<const Request *, qint16>> cases = {{&start, 215}, {&end, 217}, {&accept, 219}};
        for (const auto &c : cases) {
            const QSharedPointer<NetworkMessage> response = NetworkMessage::createErrorResponse(*c.first, error);
            QVERIFY(response);
            QCOMPARE(response->type().value(), c.second);
            ArgList args;
            args.appendInt32(5);
            args.appendByteArray(error.toByteArray());
            QCOMPARE(response->toArgs().toByteArray(), args.toByteArray());
        }
    }
};

TOLVAR_TEST_CLASS(CallMessagesTest)
#include "tst_call_messages.moc"
