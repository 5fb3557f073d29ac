#pragma once

#include <QList>
#include <QString>
#include <QTest>

#include <memory>

#include "client_server_protocol/network_message.h"
#include "golden_payloads.h"
#include "message_rows.h"
#include "test_support/log_capture.h"

// Rows over a family's golden payloads: each payload less its last element.
namespace protocol_test {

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

} // namespace protocol_test
