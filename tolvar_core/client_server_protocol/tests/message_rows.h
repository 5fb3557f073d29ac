#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTest>

#include <memory>

#include "client_server_protocol/network_message.h"
#include "client_server_protocol/request.h"
#include "client_server_protocol/response_error.h"
#include "element_rows.h"
#include "golden_payloads.h"
#include "test_support/log_capture.h"

// Row helpers for the message tests of one family.
namespace protocol_test {

// The text of M::fromArgs for the M among Ms whose type is the given one;
// an empty text for a type that is not among them.
template <typename... Ms>
QString fromArgsText(int type, const ArgList &args)
{
    QString text;
    const bool found = ((int(Ms().type().value()) == type && (text = Ms::fromArgs(args).toString(), true)) || ...);
    Q_UNUSED(found)
    return text;
}

inline QByteArray goldenNamed(const QList<protocol_golden::GoldenPayload> &payloads, const QString &name)
{
    for (const protocol_golden::GoldenPayload &row : payloads) {
        if (row.name == name)
            return row.payload;
    }
    qFatal("no golden payload %s", qPrintable(name));
    return QByteArray();
}

inline QString wrongArgs(const QByteArray &elements)
{
    return QStringLiteral("Wrong args: \"%1\"").arg(args(elements).toString());
}

// Golden rows: the payload of the family's golden list named by the row, and
// the text of the message the factory builds from it.
inline void addGoldenColumns()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("text");
}

inline void addGoldenRow(const QList<protocol_golden::GoldenPayload> &payloads, const char *name, const QString &text)
{
    QTest::newRow(name) << goldenNamed(payloads, QString::fromLatin1(name)) << text;
}

// A golden payload through the factory: built without a log line, printed
// as text says (unless text is null), encoded again byte for byte, by its
// clone too, and equal to its seed in the factory's fuzz corpus, named as the
// current data row. No LogCapture of the caller's may be alive.
inline void checkGoldenPayload(const QByteArray &payload, const QString &text = QString())
{
    test_support::LogCapture capture;
    const std::unique_ptr<client_server_protocol::NetworkMessage> message(
        client_server_protocol::NetworkMessage::createFromByteArray(payload));
    QVERIFY(message);
    QCOMPARE(message->type(), client_server_protocol::NetworkMessage::type(payload));
    if (!text.isNull())
        QCOMPARE(message->toString(), text);
    QCOMPARE(message->toByteArray(), payload);
    const std::unique_ptr<client_server_protocol::NetworkMessage> copy(message->clone());
    QCOMPARE(copy->toString(), message->toString());
    QCOMPARE(copy->toByteArray(), payload);
    QCOMPARE(capture.records().size(), 0);

    const QString corpus = QFINDTESTDATA("../../../fuzz/corpus/fuzz_client_server_protocol");
    QVERIFY(!corpus.isEmpty());
    QFile seed(QDir(corpus).filePath(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY2(seed.open(QIODevice::ReadOnly), qPrintable(seed.fileName()));
    QCOMPARE(seed.readAll(), payload);
}

// The row's payload and text through checkGoldenPayload.
inline void checkGoldenRow()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, text);
    checkGoldenPayload(payload, text);
}

// Reading rows: the type, its elements, the text of what fromArgs gives and
// the lines it logs; the last line is critical and comes from the class's
// fromArgs, unless it is an enumeration's fallback line ("Unexpected ..." or
// "Unhandled case:", from the enumeration's fromInt).
inline void addReadingColumns()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("elements");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
}

using FromArgsText = QString (*)(int type, const ArgList &args);

inline void checkReadingRow(FromArgsText textOf)
{
    QFETCH(int, type);
    QFETCH(QByteArray, elements);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    test_support::LogCapture capture;
    QCOMPARE(textOf(type, args(elements)), text);
    QCOMPARE(capture.messages(), lines);
    if (lines.isEmpty())
        return;
    const test_support::CapturedLog last = capture.records().last();
    QCOMPARE(last.type, QtCriticalMsg);
    if (last.message.startsWith(QLatin1String("Unexpected "))
        || last.message.startsWith(QLatin1String("Unhandled case:")))
        return;
    const QString name = client_server_protocol::NetworkMessageType::fromInt16Value(qint16(type)).name();
    QVERIFY2(last.function.contains(name + QStringLiteral("::fromArgs")), qPrintable(last.function));
}

// Where a captured line came from, for QVERIFY2: the file must end with
// "client_server_protocol/" and the source's name.
inline bool loggedFrom(const test_support::CapturedLog &record, const QString &source)
{
    return record.file.endsWith(QStringLiteral("client_server_protocol/") + source);
}

// A response that carries only the request id and the error: the error
// response that the factory gives for the request built from the elements
// (the request id 3) writes [3, error] and prints them, reads back from
// those bytes without a line, and a list of the request id alone logs
// "Wrong args:" from the source file. Without a source the type is one that
// the factory only sends: it builds none from bytes.
inline void checkErrorOnlyResponse(int requestType, const QByteArray &request, int responseType, const QString &source,
                                   const client_server_protocol::ResponseError &error)
{
    using client_server_protocol::NetworkMessage;
    test_support::LogCapture capture;
    const std::unique_ptr<NetworkMessage> received(
        NetworkMessage::createFromByteArray(payload(quint16(requestType), request)));
    QVERIFY(received && received->isRequest());
    QCOMPARE(static_cast<const client_server_protocol::Request &>(*received).requestId(), 3);
    const QSharedPointer<NetworkMessage> response =
        NetworkMessage::createErrorResponse(static_cast<const client_server_protocol::Request &>(*received), error);
    QVERIFY(response);
    const QByteArray elements = Elements().int32(3).bytes(error.toByteArray());
    QCOMPARE(response->toByteArray(), payload(quint16(responseType), elements));
    QCOMPARE(response->toString(), response->type().name() + "[requestId()=3, error()=" + error.toString() + "]");
    QCOMPARE(capture.records().size(), 0);

    const std::unique_ptr<NetworkMessage> back(
        NetworkMessage::createFromByteArray(payload(quint16(responseType), elements)));
    if (source.isEmpty()) {
        QVERIFY(!back);
        QCOMPARE(
            capture.messages(),
            QStringList {QStringLiteral("Unexpected NetworkMessage::NetworkMessageType: \"%1\"").arg(responseType)});
        return;
    }
    QVERIFY(back);
    QCOMPARE(back->toString(), response->toString());
    QVERIFY(!NetworkMessage::createFromByteArray(payload(quint16(responseType), Elements().int32(3))));
    QCOMPARE(capture.messages().first(), wrongArgs(Elements().int32(3)));
    QVERIFY2(loggedFrom(capture.records().first(), source), qPrintable(capture.records().first().file));
}

} // namespace protocol_test
