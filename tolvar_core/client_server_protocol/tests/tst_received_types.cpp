#include "client_server_protocol/network_message.h"
#include "client_server_protocol/network_message_type_table.h"
#include "element_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;

class ReceivedTypesTest : public QObject {
    Q_OBJECT

private slots:
    // Every type that the registry says the factory builds has its class: the
    // bare type bytes are refused by the class (or built), never as a type
    // without one.
    void everyReceivedTypeHasItsClass()
    {
        QList<int> received;
#define TOLVAR_RECEIVED_TYPE(number, name, kind, errorResponse) \
    if (QLatin1String(#kind) == QLatin1String("Received")) \
        received.append(number);
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_RECEIVED_TYPE)
#undef TOLVAR_RECEIVED_TYPE
        QVERIFY(received.size() >= 177);
        QStringList withoutClass;
        for (int type : received) {
            test_support::LogCapture capture;
            const std::unique_ptr<NetworkMessage> message(
                NetworkMessage::createFromByteArray(protocol_test::payload(quint16(type), QByteArray())));
            for (const QString &line : capture.messages()) {
                if (line.startsWith(QLatin1String("Unexpected NetworkMessage::NetworkMessageType:")))
                    withoutClass.append(
                        QStringLiteral("%1 %2").arg(type).arg(NetworkMessageType::fromInt16Value(qint16(type)).name()));
            }
        }
        QVERIFY2(withoutClass.isEmpty(), qPrintable(withoutClass.join(QStringLiteral(", "))));
    }
};

TOLVAR_TEST_CLASS(ReceivedTypesTest)
#include "tst_received_types.moc"
