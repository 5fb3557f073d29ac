/*
 * Pins how a ResponseError travels as bytes and how its codes behave. Writing is checked against
 * expected bytes; reading is checked for the code, the text and the line it logs, so that input
 * which is refused can be told from input which carries no error. The remaining tests cover code
 * values outside the known range and the text form.
 */
#include "client_server_protocol/response_error.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QTest>

using client_server_protocol::ResponseError;
using client_server_protocol::ResponseErrorCode;

// Lets QTest::addColumn and QFETCH carry a ResponseError. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(ResponseError)

namespace {

// Passes a fresh list to the callback and returns its bytes, so a row can build its payload within
// one expression.
QByteArray listBytes(const std::function<void(ArgList &)> &fill)
{
    ArgList args;
    fill(args);
    return args.toByteArray();
}

} // namespace

class ResponseErrorTest : public QObject {
    Q_OBJECT

private slots:
    void toByteArray_data()
    {
        QTest::addColumn<ResponseError>("error");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no error") << ResponseError() << QByteArray();
        // The absence of an error is written as no bytes, so a text given along with NoError is
        // lost.
        QTest::newRow("no error with text")
            << ResponseError(ResponseErrorCode::NoError, QStringLiteral("ignored")) << QByteArray();
        // An error made from a text alone gets CommonError, which is written as the Int8 value 1.
        QTest::newRow("text") << ResponseError(QStringLiteral("Room not found")) << listBytes([](ArgList &a) {
            a.appendInt8(1);
            a.appendString(QStringLiteral("Room not found"));
        });
        // The bytes are spelled out here. The other rows build theirs with ArgList, so a change in
        // its encoding would alter both sides alike and pass there.
        QTest::newRow("server error") << ResponseError(ResponseErrorCode::ServerError, QString())
                                      << QByteArray::fromHex("0203"
                                                             "1a00000000");
    }
    void toByteArray()
    {
        QFETCH(ResponseError, error);
        QFETCH(QByteArray, bytes);
        QCOMPARE(error.toByteArray(), bytes);
    }

    void fromByteArray_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("empty") << QByteArray() << 0 << QString() << QString();
        // Refused bytes give code 0 and no text, the same result as for empty bytes; the logged
        // line is what sets them apart.
        QTest::newRow("no element list") << QByteArray::fromHex("00") << 0 << QString()
                                         << "Invalid serializedResponseError";
        QTest::newRow("string first") << listBytes([](ArgList &a) { a.appendString(QStringLiteral("x")); }) << 0
                                      << QString()
                                      << "\"Wrong args; it=ArgReader[m_args=ArgList[String[x]], "
                                         "m_nextIndex=0, m_errorText=Cannot read qint8 by index 0]\"";
        // An unknown code becomes CommonError (1), but the text is kept.
        QTest::newRow("unknown code") << listBytes([](ArgList &a) {
            a.appendInt8(9);
            a.appendString(QStringLiteral("odd"));
        }) << 1 << "odd"
                                      << "Unexpected value: 9";
        QTest::newRow("extra element") << listBytes([](ArgList &a) {
            a.appendInt8(2);
            a.appendString(QStringLiteral("bad input"));
            a.appendInt32(5);
        }) << 2 << "bad input" << QString();
        // Code 3 is read first, hence m_nextIndex=1, but it is dropped when the text can't be
        // read, and the result has code 0.
        QTest::newRow("text missing") << listBytes([](ArgList &a) { a.appendInt8(3); }) << 0 << QString()
                                      << "\"Wrong args; it=ArgReader[m_args=ArgList[Int8:3], m_nextIndex=1, "
                                         "m_errorText=Cannot read QString by index 1]\"";
    }
    void fromByteArray()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, logLine);
        test_support::LogCapture capture;
        const ResponseError error = ResponseError::fromByteArray(bytes);
        QCOMPARE(int(error.errorCode().value()), code);
        QCOMPARE(error.errorText(), text);
        QCOMPARE(capture.messages(), logLine.isEmpty() ? QStringList() : QStringList {logLine});
        for (const test_support::CapturedLog &record : capture.records())
            QCOMPARE(record.type, QtCriticalMsg);
    }

    void codeNames()
    {
        QCOMPARE(ResponseErrorCode(ResponseErrorCode::NoError).name(), QStringLiteral("NoError"));
        QCOMPARE(ResponseErrorCode::fromInt(3).name(), QStringLiteral("ServerError"));
        test_support::LogCapture capture;
        // The cast puts 9 into the object without going through fromInt(), so name() has to deal
        // with it: it logs and returns the number as text. fromInt() replaces an unknown value
        // with CommonError instead.
        QCOMPARE(ResponseErrorCode(static_cast<ResponseErrorCode::Value>(9)).name(), QStringLiteral("9"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected m_value: 9")});
        capture.clear();
        QCOMPARE(ResponseErrorCode::fromInt(-1), ResponseErrorCode(ResponseErrorCode::CommonError));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected value: -1")});
    }

    void text()
    {
        QCOMPARE(ResponseError().toString(), QStringLiteral("ResponseError[m_errorCode.name()=NoError, m_errorText=]"));
        QCOMPARE(ResponseError(QStringLiteral("Access denied")).toString(),
                 QStringLiteral("ResponseError[m_errorCode.name()=CommonError, m_errorText=Access denied]"));
    }
};

TOLVAR_TEST_CLASS(ResponseErrorTest)
#include "tst_response_error.moc"
