/*
 * Drives two parts of the server that follow an upload, the checksum calculator and the progress
 * sender, and checks what the engine stores and what a connected room member is sent. UploadSetUp
 * prepares the room, message, attachment and member; a test then starts the calculator or reports
 * byte counts to the sender. The tests never delete the calculator: they hold it in a QPointer and
 * run the event loop until that becomes null.
 */
#include "fan_out_fixture.h"

#include "client_server_protocol/attachment_updated_event.h"
#include "client_server_protocol/attachment_upload_progress_event.h"
#include "engine/attachment_engine.h"
#include "engine/text_message_engine.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/attachment_checksum_calculator.h"
#include "tolvar_server_core/attachment_upload_progress_event_sender.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QTest>

using namespace client_server_protocol;
using tolvar_server_core_test::FanOutFixture;
using tolvar_server_core_test::Peer;

namespace {

// Also written out as attachmentId=500 in the log text that attachmentDeletedWhileHashing()
// expects.
constexpr qint64 AttachmentId = 500;

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// Over the server's store, engine and pools, as the upload handler makes it.
AttachmentChecksumCalculator *newCalculator(TolvarServer *server)
{
    return new AttachmentChecksumCalculator(AttachmentId, server->attachmentStorage(), server->engine(),
                                            server->userSessionPool(), server->connectionPool());
}

// Gives the same sender at each call for one server, as progress() checks, so a clock set on it
// stays in effect.
AttachmentUploadProgressEventSender *senderOf(TolvarServer *server)
{
    return AttachmentUploadProgressEventSender::instance(server, server->engine(), server->userSessionPool(),
                                                         server->connectionPool());
}

// Users 1 and 2 in room 10, a message of user 1 there with one attachment
// of the size and checksum, and user 2 connected.
struct UploadSetUp {
    FanOutFixture fixture;
    Peer member;

    // The order matters: the attachment needs the id of its message, and the data-sync events
    // caused by the set-up are flushed before user 2 connects, so that they do not mix with the
    // events a test looks at. The attachment starts in the verification state, as if its last
    // chunk had just arrived.
    bool open(qint64 fileSize, const QByteArray &fileChecksum = QByteArray())
    {
        if (!fixture.open(2))
            return false;
        fixture.addRoom(10, {1, 2});
        const qint64 textMessageId = fixture.engine()->textMessageEngine()->createTextMessage(
            1, 10, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("file"), {});
        fixture.engine()->attachmentEngine()->createAttachment(
            Attachment(AttachmentId, textMessageId, 10, AttachmentState::ChecksumVerificationOnServerSideInProgress,
                       QStringLiteral("f.bin"), fileSize, fileChecksum, AttachmentProperties(), 1, 2));
        fixture.flushDataSync();
        member = fixture.connectPeer(2);
        return member.client != nullptr
               && !fixture.engine()->attachmentEngine()->findAttachmentByAttachmentId(AttachmentId).isNull();
    }
    // Read from the engine anew at each call, so it shows the state the calculator stored.
    Attachment attachment() const
    {
        return fixture.engine()->attachmentEngine()->findAttachmentByAttachmentId(AttachmentId);
    }
};

} // namespace

// The checksum run after the last chunk and the throttled upload progress,
// over an engine on a temporary database and a real attachment file.
class AttachmentUploadTest : public QObject {
    Q_OBJECT

private slots:
    // The content has to be the same as in checksum(). The 19-byte row is a true prefix of the
    // 20-byte digest, so a comparison that stopped at the shorter length would take it for a
    // match. A file that cannot be read ends as Failed, not as Mismatch.
    void checksum_data()
    {
        const QByteArray content = "hello attachment";
        QTest::addColumn<QByteArray>("declaredChecksum");
        QTest::addColumn<bool>("removeFile");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("logged");
        QTest::newRow("matching") << sha1(content) << false << int(AttachmentState::ReadyForDownloadFromServerToClient)
                                  << QString();
        QTest::newRow("one byte differs")
            << sha1("hello attachmenu") << false << int(AttachmentState::ChecksumVerificationOnServerSideMismatch)
            << QString();
        QTest::newRow("another length") << sha1(content).left(19) << false
                                        << int(AttachmentState::ChecksumVerificationOnServerSideMismatch) << QString();
        QTest::newRow("file removed before hashing")
            << sha1(content) << true << int(AttachmentState::ChecksumVerificationOnServerSideFailed)
            << QStringLiteral("NoSuchFileError");
    }
    void checksum()
    {
        QFETCH(QByteArray, declaredChecksum);
        QFETCH(bool, removeFile);
        QFETCH(int, state);
        QFETCH(QString, logged);
        const QByteArray content = "hello attachment";
        UploadSetUp setUp;
        QVERIFY(setUp.open(content.size(), declaredChecksum));
        AttachmentStorage *storage = setUp.fixture.attachmentStorage();
        QVERIFY(storage->appendAttachmentChunk(AttachmentId, 0, content, content.size()));
        if (removeFile)
            QVERIFY(QFile::remove(storage->attachmentFilePathName(AttachmentId).absoluteFilePath()));
        test_support::LogCapture capture;
        QPointer<AttachmentChecksumCalculator> calculator = newCalculator(setUp.fixture.server().server());
        calculator->start();
        // It goes once its end is handled.
        QTRY_VERIFY(calculator.isNull());
        QCOMPARE(setUp.attachment().attachmentState().name(), AttachmentState::fromInt(state).name());
        if (!logged.isEmpty())
            QVERIFY(capture.anyContains(logged));
        // The member's last event has to carry the attachment as the engine now holds it, so the
        // new state is stored as well as announced.
        const QStringList events = FanOutFixture::takeEvents(setUp.member);
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last(), AttachmentUpdatedEvent(setUp.attachment()).toString());
        // Whatever came before is the hashing's progress.
        for (const QString &event : events.mid(0, events.size() - 1))
            QVERIFY2(event.startsWith(QLatin1String("AttachmentUploadProgressEvent[")), qPrintable(event));
    }

    void attachmentDeletedWhileHashing()
    {
        const QByteArray content = "hello attachment";
        UploadSetUp setUp;
        QVERIFY(setUp.open(content.size(), sha1(content)));
        QVERIFY(setUp.fixture.attachmentStorage()->appendAttachmentChunk(AttachmentId, 0, content, content.size()));
        test_support::LogCapture capture;
        QPointer<AttachmentChecksumCalculator> calculator = newCalculator(setUp.fixture.server().server());
        calculator->start();
        // The end arrives through the event loop, so after this.
        setUp.fixture.engine()->attachmentEngine()->deleteAttachmentByAttachmentId(AttachmentId);
        // Drops the deletion's own events, so that the check at the end sees just what the
        // calculator caused: a log entry and no engine event.
        setUp.fixture.engineEvents().clear();
        QTRY_VERIFY(calculator.isNull());
        QVERIFY(capture.anyContains(QStringLiteral("Attachment not found by attachmentId=500")));
        QCOMPARE(setUp.fixture.engineEvents().texts(), QStringList());
    }

    // Destroying the server with a calculation started, and its end not yet awaited, must neither
    // hang nor leave the calculator behind.
    void hashingEndsWithTheServer()
    {
        const QByteArray content(1 << 20, 'x');
        UploadSetUp setUp;
        QVERIFY(setUp.open(content.size(), sha1(content)));
        QVERIFY(setUp.fixture.attachmentStorage()->appendAttachmentChunk(AttachmentId, 0, content, content.size()));
        QPointer<AttachmentChecksumCalculator> calculator = newCalculator(setUp.fixture.server().server());
        calculator->start();
        setUp.fixture.server().destroyServer();
        QTRY_VERIFY(calculator.isNull());
    }

    // The first chunk is announced at once, at 0 ms. Those up to 600 ms later are held back and
    // the one at 700 ms (800 bytes) goes out, then the one at 1400 ms (1500 bytes). The last, at
    // 2000 ms, comes just 600 ms after that but completes the 2100 bytes, so it is sent too. A
    // count above the file size is logged and not announced.
    void progress_data()
    {
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<QVector<qint64>>("uploadedBytes");
        QTest::addColumn<QVector<qint64>>("announced");
        QTest::addColumn<QString>("logged");
        // A chunk of 100 bytes each 100 ms, the clock at 0 for the first.
        QVector<qint64> everyTenth;
        for (qint64 bytes = 100; bytes <= 2100; bytes += 100)
            everyTenth << bytes;
        QTest::newRow("a chunk every 100 ms for 2 s")
            << qint64(2100) << everyTenth << QVector<qint64> {100, 800, 1500, 2100} << QString();
        QTest::newRow("one chunk") << qint64(3) << QVector<qint64> {3} << QVector<qint64> {3} << QString();
        QTest::newRow("more than the declared size") << qint64(3) << QVector<qint64> {4} << QVector<qint64> {}
                                                     << QStringLiteral("attachment.fileSize() < numberOfUploadedBytes");
    }
    // Writes no file: the sender is given byte counts alone.
    void progress()
    {
        QFETCH(qint64, fileSize);
        QFETCH(QVector<qint64>, uploadedBytes);
        QFETCH(QVector<qint64>, announced);
        QFETCH(QString, logged);
        UploadSetUp setUp;
        QVERIFY(setUp.open(fileSize));
        TolvarServer *server = setUp.fixture.server().server();
        AttachmentUploadProgressEventSender *sender = senderOf(server);
        QCOMPARE(senderOf(server), sender);
        QCOMPARE(sender->objectName(), QStringLiteral("AttachmentUploadProgressEventSender::instance"));
        qint64 now = 0;
        // Reads the local variable by reference, so adding 100 in the loop moves the sender's time
        // on without any waiting.
        sender->setClock([&now] { return now; });
        test_support::LogCapture capture;
        for (qint64 bytes : uploadedBytes) {
            sender->onAttachmentChunkAppended(AttachmentId, bytes);
            now += 100;
        }
        QStringList expected;
        for (qint64 bytes : announced)
            expected << AttachmentUploadProgressEvent(AttachmentId, bytes).toString();
        QCOMPARE(FanOutFixture::takeEvents(setUp.member), expected);
        // Nothing may stay behind for an attachment whose upload is complete or whose count was
        // refused.
        QCOMPARE(sender->throttledCount(), 0);
        if (!logged.isEmpty())
            QVERIFY(capture.anyContains(logged));
    }
};

TOLVAR_TEST_CLASS(AttachmentUploadTest)
#include "tst_attachment_upload.moc"
