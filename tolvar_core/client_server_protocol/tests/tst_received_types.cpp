/*
 * Checks the message type registry against the factory and against separately kept lists of type
 * numbers. Both tests expand the registry macro with a row macro of their own, which turns the
 * kind into text and files the number by it. The first test feeds each received number to the
 * factory and watches the log; the second compares the collected numbers and the
 * request-to-response pairs with the expected lists.
 */
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/network_message_type_table.h"
#include "element_rows.h"
#include "factory_type_lists.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QMap>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace client_server_protocol;
using namespace protocol_test;

namespace {

// Gives -1 for a name that no type has; registryFollowsTheProtocolLists() takes a negative number
// as an unknown name.
int typeNamed(const QString &name)
{
    for (const NetworkMessageType type : NetworkMessageType::allValues()) {
        if (type.name() == name)
            return type.value();
    }
    return -1;
}

QString joined(const QList<int> &numbers)
{
    QStringList texts;
    for (int number : numbers)
        texts.append(QString::number(number));
    return texts.join(QLatin1Char(' '));
}

// Sorts its own copy, so the caller's list keeps its order.
QList<int> sorted(QList<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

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
            // A new capture for each type ties a logged line to the number being tried. The
            // returned message isn't checked, since a class may refuse a payload without elements.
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

    // The registry's kinds and error-response pairs are the protocol's lists.
    void registryFollowsTheProtocolLists()
    {
        QList<int> received;
        QList<int> sentOnly;
        QList<int> nameOnly;
        QMap<int, int> answers;
        QStringList unknownNames;
// A kind that is neither Received nor SentOnly falls into nameOnly, so a new kind would upset that
// comparison. An error response name without a type is stored as -1 and reported by name.
#define TOLVAR_REGISTRY_ROW(number, name, kind, errorResponse) \
    (QLatin1String(#kind) == QLatin1String("Received")   ? received \
     : QLatin1String(#kind) == QLatin1String("SentOnly") ? sentOnly \
                                                         : nameOnly) \
        .append(number); \
    if (QLatin1String(#errorResponse) != QLatin1String("NoErrorResponse")) { \
        answers.insert(number, typeNamed(QStringLiteral(#errorResponse))); \
        if (answers.value(number) < 0) \
            unknownNames.append(QStringLiteral(#errorResponse)); \
    }
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_REGISTRY_ROW)
#undef TOLVAR_REGISTRY_ROW
        QCOMPARE(CreatedFirstList.size(), 111);
        QCOMPARE(CreatedSecondList.size(), 173);
        QCOMPARE(AnsweredRequests.size(), 59);
        // Sorting keeps duplicates, so a number listed twice on one side makes the texts differ.
        QCOMPARE(joined(sorted(received)), joined(sorted(CreatedFirstList + CreatedSecondList)));
        QCOMPARE(joined(sorted(sentOnly)), QStringLiteral("75 158"));
        QCOMPARE(joined(sorted(nameOnly)), QStringLiteral("0 204 205"));
        QVERIFY2(unknownNames.isEmpty(), qPrintable(unknownNames.join(QLatin1Char(' '))));
        QCOMPARE(joined(answers.keys()), joined(sorted(AnsweredRequests)));
        // A request is answered by the type one above its own, as 182 by 183; type 78 is the
        // exception and is answered by 6.
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            QCOMPARE(it.value(), it.key() == 78 ? 6 : it.key() + 1);
    }
};

TOLVAR_TEST_CLASS(ReceivedTypesTest)
#include "tst_received_types.moc"
