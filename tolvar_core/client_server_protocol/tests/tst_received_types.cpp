#include "client_server_protocol/network_message.h"
#include "client_server_protocol/network_message_type_table.h"
#include "element_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QMap>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace client_server_protocol;

namespace {

// The types that the factory builds, as the protocol lists them: the login,
// account and server classes, then the room, text, attachment and media ones.
const QList<int> CreatedFirstList {
    1,   2,   3,   4,   6,   7,   8,   9,   10,  14,  15,  16,  19,  20,  70,  78,  90,  91,  99,  100, 105, 106, 107,
    108, 132, 143, 144, 149, 150, 151, 152, 153, 157, 159, 160, 172, 173, 174, 175, 176, 177, 178, 179, 206, 207, 208,
    209, 212, 213, 223, 224, 234, 235, 243, 244, 257, 258, 259, 260, 268, 269, 270, 271, 286, 287, 288, 289, 290, 291,
    292, 304, 305, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338,
    339, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355, 362, 363};
const QList<int> CreatedSecondList {
    17,  18,  29,  36,  39,  40,  41,  42,  43,  46,  51,  52,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,
    65,  66,  69,  74,  76,  77,  92,  93,  96,  97,  110, 111, 112, 113, 114, 115, 116, 117, 119, 120, 121, 122,
    135, 136, 137, 138, 146, 147, 148, 161, 162, 163, 164, 165, 166, 167, 168, 171, 180, 181, 182, 183, 184, 185,
    186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 198, 199, 200, 201, 202, 203, 210, 211, 214, 215, 216, 217,
    218, 219, 220, 221, 222, 225, 226, 227, 228, 229, 230, 231, 232, 233, 236, 237, 238, 239, 240, 241, 242, 245,
    246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 261, 262, 263, 264, 265, 266, 267, 272, 273, 274, 275,
    276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 303, 306,
    307, 308, 309, 310, 311, 312, 313, 356, 357, 360, 361, 364, 365, 366, 367, 368, 369, 370, 371};
// The request types that the error-response factory answers.
const QList<int> AnsweredRequests {1,   3,   7,   9,   78,  157, 159, 172, 174, 176, 178, 223, 234, 259, 268,
                                   270, 288, 74,  137, 180, 182, 184, 186, 188, 190, 192, 194, 198, 200, 202,
                                   210, 214, 216, 218, 225, 227, 229, 232, 238, 241, 245, 248, 251, 254, 261,
                                   264, 266, 272, 274, 276, 278, 280, 282, 284, 295, 298, 300, 302, 308};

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
        QCOMPARE(joined(sorted(received)), joined(sorted(CreatedFirstList + CreatedSecondList)));
        QCOMPARE(joined(sorted(sentOnly)), QStringLiteral("75 158"));
        QCOMPARE(joined(sorted(nameOnly)), QStringLiteral("0 204 205"));
        QVERIFY2(unknownNames.isEmpty(), qPrintable(unknownNames.join(QLatin1Char(' '))));
        QCOMPARE(joined(answers.keys()), joined(sorted(AnsweredRequests)));
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            QCOMPARE(it.value(), it.key() == 78 ? 6 : it.key() + 1);
    }
};

TOLVAR_TEST_CLASS(ReceivedTypesTest)
#include "tst_received_types.moc"
