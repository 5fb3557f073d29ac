#pragma once

#include <QList>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>

#include "client_server_protocol/network_message.h"
#include "client_server_protocol/request.h"
#include "client_server_protocol/response_error.h"
#include "element_rows.h"
#include "golden_payloads.h"
#include "message_rows.h"
#include "test_support/log_capture.h"

// Rows over a family's golden payloads: the payloads themselves, each less
// its last element, and the error responses of the family's requests.
namespace protocol_test {

inline QString noErrorText()
{
    return QStringLiteral("ResponseError[m_errorCode.name()=NoError, m_errorText=]");
}

// Adds the golden columns; the result adds the row of a name and its text.
inline std::function<void(const char *, const QString &)>
goldenRowsOf(const QList<protocol_golden::GoldenPayload> &payloads)
{
    addGoldenColumns();
    return [payloads](const char *name, const QString &text) { addGoldenRow(payloads, name, text); };
}

inline void addShortRowColumns()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("source");
}

// The named golden payload without its last element, and the source file
// whose fromArgs refuses it.
inline void addShortRow(const QList<protocol_golden::GoldenPayload> &payloads, const char *name, const char *source)
{
    QTest::newRow(name) << goldenNamed(payloads, QString::fromLatin1(name)) << QString::fromLatin1(source);
}

// A short row for every payload but the skipped ones; a response's source is
// its request's unless it is among ownFiles.
inline void addShortRows(const QList<protocol_golden::GoldenPayload> &payloads, const QStringList &skipped = {},
                         const QStringList &ownFiles = {})
{
    addShortRowColumns();
    for (const protocol_golden::GoldenPayload &payload : payloads) {
        if (skipped.contains(payload.name))
            continue;
        QString source = payload.name;
        if (!ownFiles.contains(payload.name))
            source.replace(QLatin1String("_response"), QLatin1String("_request"));
        QTest::newRow(qPrintable(payload.name)) << payload.payload << source + QStringLiteral(".cpp");
    }
}

// One element short: no message, one critical "Wrong args:" line with the
// shortened list from the source's fromArgs, then the factory's line.
inline void checkShortRow()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, source);
    ArgList shortened = args(payload.mid(2));
    QVERIFY(shortened.removeLast());
    const QByteArray bytes = payload.left(2) + shortened.toByteArray();
    const QString name = client_server_protocol::NetworkMessage::type(payload).name();
    test_support::LogCapture capture;
    const std::unique_ptr<client_server_protocol::NetworkMessage> message(
        client_server_protocol::NetworkMessage::createFromByteArray(bytes));
    QVERIFY(!message);
    QCOMPARE(capture.messages(), QStringList({wrongArgs(shortened.toByteArray()),
                                              QStringLiteral("Cannot create %1 from QByteArray").arg(name)}));
    const test_support::CapturedLog record = capture.records().first();
    QCOMPARE(record.type, QtCriticalMsg);
    QVERIFY2(loggedFrom(record, source), qPrintable(record.file));
    QVERIFY2(record.function.contains(name + QStringLiteral("::fromArgs")), qPrintable(record.function));
}

// Each request's error response is the next type, written as its request id
// and the error.
template <std::size_t N>
void checkErrorResponses(const std::unique_ptr<client_server_protocol::Request> (&requests)[N],
                         const client_server_protocol::ResponseError &error)
{
    for (const std::unique_ptr<client_server_protocol::Request> &request : requests) {
        const QSharedPointer<client_server_protocol::NetworkMessage> response =
            client_server_protocol::NetworkMessage::createErrorResponse(*request, error);
        QVERIFY2(response, qPrintable(request->toString()));
        QCOMPARE(response->type().value(), qint16(request->type().value() + 1));
        QCOMPARE(response->toArgs().toByteArray(),
                 QByteArray(Elements().int32(request->requestId()).bytes(error.toByteArray())));
    }
}

} // namespace protocol_test
