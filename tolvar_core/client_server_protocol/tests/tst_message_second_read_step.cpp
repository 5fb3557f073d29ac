/*
 * Declares a sample event whose first two fields are converted from raw bytes, and checks that the
 * conversion waits until the whole argument list has been read. Each data row gives element bytes,
 * the text of the event built from them and the exact log lines. The capture has to exist before
 * fromArgs runs, because the order or absence of conversion messages is what shows when the second
 * step took place.
 */
#include "client_server_protocol/message_declaration.h"
#include "client_server_protocol/response_error_code.h"
#include "element_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

namespace {

using namespace client_server_protocol;

enum Mode : qint8 { Plain = 0, Strong = 1 };

Mode castToMode(qint8 value)
{
    // Any other byte, such as 7, is logged and becomes Strong, so the result is one of the two
    // declared values.
    if (value == Plain || value == Strong)
        return Mode(value);
    qCritical() << "Unexpected modeValue:" << int(value);
    return Strong;
}

// A sample under a registry name that no class of this file's neighbours
// uses: two converted bytes before a plain field.
class AttachmentUploadProgressEvent : public NetworkMessage {
// The wrappers hold back the conversion of mode and errorCode until count has been read too. The
// order here is also the order of the elements and of the text.
#define SAMPLE_SECOND_STEP_FIELDS(F) \
    F(mode, "m_mode", wire::ConvertedAfterReads<wire::CastInt8<Mode, &castToMode, Strong>>) \
    F(errorCode, "m_errorCode.name()", wire::ConvertedAfterReads<wire::Int8Enum<ResponseErrorCode>>) \
    F(count, "m_count", wire::Int64)
    TOLVAR_EVENT(AttachmentUploadProgressEvent, SAMPLE_SECOND_STEP_FIELDS, MessageOption::None)
};

TOLVAR_DEFINE_MESSAGE(AttachmentUploadProgressEvent)

} // namespace

using protocol_test::Elements;

class MessageSecondReadStepTest : public QObject {
    Q_OBJECT

private slots:
    void convertsOnlyWholeMessagesInFieldOrder_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QByteArray whole = Elements().int8(7).int8(9).int64(5);
        QTest::newRow("both unknown") << whole
                                      << "AttachmentUploadProgressEvent[m_mode=1, m_errorCode.name()=CommonError, "
                                         "m_count=5]"
                                      << QStringList {"Unexpected modeValue: 7", "Unexpected value: 9"};
        QTest::newRow("known") << QByteArray(Elements().int8(0).int8(2).int64(5))
                               << "AttachmentUploadProgressEvent[m_mode=0, m_errorCode.name()=ClientError, "
                                  "m_count=5]"
                               << QStringList();
        // Both bytes are unknown values, yet only the Wrong args line is expected: with count
        // absent, neither conversion may run.
        const QByteArray short_ = Elements().int8(7).int8(9);
        QTest::newRow("last element missing")
            << short_ << "AttachmentUploadProgressEvent[Null]"
            << QStringList {QStringLiteral("Wrong args: \"%1\"").arg(protocol_test::args(short_).toString())};
        // The value 0 would be a valid mode, but the element has the wrong type.
        const QByteArray wrongTag = Elements().int16(0).int8(2).int64(5);
        QTest::newRow("Int16 first")
            << wrongTag << "AttachmentUploadProgressEvent[Null]"
            << QStringList {QStringLiteral("Wrong args: \"%1\"").arg(protocol_test::args(wrongTag).toString())};
    }
    void convertsOnlyWholeMessagesInFieldOrder()
    {
        QFETCH(QByteArray, elements);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        test_support::LogCapture capture;
        const AttachmentUploadProgressEvent event =
            AttachmentUploadProgressEvent::fromArgs(protocol_test::args(elements));
        QCOMPARE(event.toString(), text);
        QCOMPARE(capture.messages(), lines);
        // The written form must read back to the same text; this compares converted values, not
        // the bytes first given.
        if (!event.isNull())
            QCOMPARE(AttachmentUploadProgressEvent::fromArgs(event.toArgs()).toString(), text);
    }
};

TOLVAR_TEST_CLASS(MessageSecondReadStepTest)
#include "tst_message_second_read_step.moc"
