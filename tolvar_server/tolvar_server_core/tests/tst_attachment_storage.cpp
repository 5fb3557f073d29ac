/*
 * Checks the attachment store on real files in temporary directories: where a file and its
 * thumbnail lie, which chunks are accepted, how reads are cut short and what a removal leaves
 * behind. Calls report failure through their bool result, and the tests then take the reason from
 * lastErrorText(), which a later success clears. Each test makes its own store, so no error text
 * passes from one to the next. A slot ending in _data fills the rows that Qt Test feeds to the
 * slot of the same name.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/attachment_storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// Gives a fixed text for a file that cannot be opened, so that a comparison tells a missing file
// from an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The attachment files under a root folder in a temporary directory.
class AttachmentStorageTest : public QObject {
    Q_OBJECT

private slots:
    // The paths are written out rather than computed, so a change in how an id becomes a path
    // fails here; after such a change, files already stored would be looked for in the wrong
    // place.
    void layout_data()
    {
        QTest::addColumn<qint64>("attachmentId");
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("1") << qint64(1) << "3d/a8/9ee273be13437e7ecf760f3fbd4dc0e8d1fe";
        QTest::newRow("2") << qint64(2) << "b0/aa/4b549f325cca9c9dfa6ce1bd6072aeaeac71";
        QTest::newRow("-1, two's complement") << qint64(-1) << "be/67/3e8a56eaa9d8c1d35064866701c11ef8e089";
    }
    void layout()
    {
        QFETCH(qint64, attachmentId);
        QFETCH(QString, relativePath);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("attachments"));
        AttachmentStorage storage(root);
        QCOMPARE(storage.attachmentFilePathName(attachmentId).absoluteFilePath(), root + '/' + relativePath);
        QCOMPARE(storage.attachmentThumbnailFilePathName(attachmentId).absoluteFilePath(),
                 root + '/' + relativePath + "_thumb.png");
        // Nothing is made before the first write.
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(storage.appendAttachmentChunk(attachmentId, 0, "abc", 3));
        QCOMPARE(contentOf(root + '/' + relativePath), QByteArray("abc"));
        QVERIFY(storage.setAttachmentThumbnail(attachmentId, "png"));
        QCOMPARE(contentOf(root + '/' + relativePath + "_thumb.png"), QByteArray("png"));
    }

    // Each row is a second write to a file that already holds the 4 bytes "abcd". A chunk has to
    // start exactly at the file's present size: 4 is taken, while 2, 5 and 0 are refused, so
    // neither gaps nor overwriting come about. It also has to end within the declared size: 4 + 6
    // = 10 fits, 4 + 7 = 11 does not. An empty error text marks a row that has to succeed.
    void append_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<qint64>("declaredSize");
        QTest::addColumn<QString>("errorText");
        // Holds chunkData.size():2, so it suits only rows whose chunk has two bytes; %1 takes the
        // row's offset.
        const QString offsetText =
            QStringLiteral("(chunkOffset:%1 != fileSize:4); attachmentId:7, chunkData.size():2, attachmentFileSize:10");
        QTest::newRow("at the end") << qint64(4) << QByteArray("ef") << qint64(10) << QString();
        QTest::newRow("ending at the declared size") << qint64(4) << QByteArray("efghij") << qint64(10) << QString();
        QTest::newRow("empty at the end") << qint64(4) << QByteArray() << qint64(10) << QString();
        QTest::newRow("offset below the size") << qint64(2) << QByteArray("ef") << qint64(10) << offsetText.arg(2);
        QTest::newRow("offset above the size") << qint64(5) << QByteArray("ef") << qint64(10) << offsetText.arg(5);
        QTest::newRow("offset 0 again") << qint64(0) << QByteArray("ef") << qint64(10) << offsetText.arg(0);
        QTest::newRow("past the declared size") << qint64(4) << QByteArray("efghijk") << qint64(10)
                                                << QStringLiteral("attachmentFileSize < fileSize + chunkData.length()");
    }
    void append()
    {
        QFETCH(qint64, offset);
        QFETCH(QByteArray, chunk);
        QFETCH(qint64, declaredSize);
        QFETCH(QString, errorText);
        QTemporaryDir dir;
        AttachmentStorage storage(dir.filePath(QStringLiteral("attachments")));
        QVERIFY(storage.appendAttachmentChunk(7, 0, "abcd", declaredSize));
        const QString path = storage.attachmentFilePathName(7).absoluteFilePath();
        test_support::LogCapture capture;
        QCOMPARE(storage.appendAttachmentChunk(7, offset, chunk, declaredSize), errorText.isEmpty());
        QCOMPARE(storage.lastErrorText(), errorText);
        // A refused chunk leaves the file as it was, without even the bytes that would still have
        // fitted.
        QCOMPARE(contentOf(path), errorText.isEmpty() ? "abcd" + chunk : QByteArray("abcd"));
        QVERIFY(errorText.isEmpty() || capture.anyContains(errorText));
        // A success clears the text of the failure before it.
        QVERIFY(storage.appendAttachmentChunk(7, QFileInfo(path).size(), QByteArray(), declaredSize));
        QCOMPARE(storage.lastErrorText(), QString());
    }

    // A file not yet there counts as one of size 0, so its first chunk is held to the same offset
    // rule.
    void firstChunkMustStartAtZero()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("attachments"));
        AttachmentStorage storage(root);
        QVERIFY(!storage.appendAttachmentChunk(1, 3, "abc", 10));
        QCOMPARE(storage.lastErrorText(), QStringLiteral("(chunkOffset:3 != fileSize:0); attachmentId:1, "
                                                         "chunkData.size():3, attachmentFileSize:10"));
    }

    // With a relative root the place of the files would depend on the working directory, so both
    // writes refuse it. The error names the folder of id 1 (3d/a8, as in layout_data), not the
    // file.
    void relativeRootRefusesWrites()
    {
        AttachmentStorage storage(QStringLiteral("attachments"));
        const QString folder = QStringLiteral("attachments/3d/a8");
        QVERIFY(!storage.appendAttachmentChunk(1, 0, "abc", 3));
        QCOMPARE(storage.lastErrorText(), QStringLiteral("Path is not absolute: ") + folder);
        QVERIFY(!storage.setAttachmentThumbnail(1, "png"));
        QCOMPARE(storage.lastErrorText(), QStringLiteral("Path is not absolute: ") + folder);
        QVERIFY(!QFileInfo::exists(QStringLiteral("attachments")));
    }

    // The file has 100 bytes, and expectedSize is what remains from the offset, at most the size
    // asked for: from 90 it is 100 - 90 = 10. An offset at or past the end and a negative size
    // give an empty chunk and still succeed.
    void chunkReads_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expectedSize");
        QTest::newRow("whole") << qint64(0) << 100 << 100;
        QTest::newRow("100 asked 10 before the end") << qint64(90) << 100 << 10;
        QTest::newRow("at the end") << qint64(100) << 100 << 0;
        QTest::newRow("past the end") << qint64(150) << 100 << 0;
        QTest::newRow("negative size") << qint64(10) << -5 << 0;
        // 40 + (2^31 - 1) does not fit a 32-bit int, so an end computed in one would overflow; the
        // read has to give the remaining 60 bytes.
        QTest::newRow("2^31-1 asked") << qint64(40) << std::numeric_limits<int>::max() << 60;
    }
    void chunkReads()
    {
        QFETCH(qint64, offset);
        QFETCH(int, size);
        QFETCH(int, expectedSize);
        QTemporaryDir dir;
        AttachmentStorage storage(dir.filePath(QStringLiteral("attachments")));
        QByteArray content;
        // Byte i has the value i, so a read from the wrong offset shows even when its length is
        // right.
        for (int i = 0; i < 100; ++i)
            content += char(i);
        QVERIFY(storage.appendAttachmentChunk(5, 0, content, 100));
        QByteArray chunk("untouched");
        QVERIFY(storage.attachmentChunk(5, offset, size, &chunk));
        QCOMPARE(chunk, content.mid(int(offset), expectedSize));
        QCOMPARE(storage.lastErrorText(), QString());
    }

    // One read returns at most MaxDataChunkSize bytes, however many are asked for. The file has
    // 8323072 + 100000 = 8423072 bytes and is written as a single chunk, so the limit holds for
    // reads and not for writes.
    void largeReadsAreBounded()
    {
        QTemporaryDir dir;
        AttachmentStorage storage(dir.filePath(QStringLiteral("attachments")));
        const qint64 fileSize = AttachmentStorage::MaxDataChunkSize + 100000;
        QVERIFY(storage.appendAttachmentChunk(5, 0, QByteArray(int(fileSize), 'x'), fileSize));
        QCOMPARE(AttachmentStorage::MaxDataChunkSize, 8323072);
        QByteArray chunk;
        QVERIFY(storage.attachmentChunk(5, 0, std::numeric_limits<int>::max(), &chunk));
        QCOMPARE(chunk.size(), AttachmentStorage::MaxDataChunkSize);
        // From 200000 there remain 8223072 bytes, fewer than the limit, so here the end of the
        // file sets the size.
        QVERIFY(storage.attachmentChunk(5, 200000, std::numeric_limits<int>::max(), &chunk));
        QCOMPARE(chunk.size(), int(fileSize - 200000));
    }

    // A missing file is a failure, unlike an offset past the end of an existing one, and the
    // caller's buffer stays as it was; the last line checks that for both reads at once.
    void readsOfMissingFiles()
    {
        QTemporaryDir dir;
        AttachmentStorage storage(dir.filePath(QStringLiteral("attachments")));
        const QString path = storage.attachmentFilePathName(9).absoluteFilePath();
        QByteArray bytes("untouched");
        QVERIFY(!storage.attachmentChunk(9, 0, 10, &bytes));
        QVERIFY2(storage.lastErrorText().startsWith("Cannot open file: \"" + path + "\"; "),
                 qPrintable(storage.lastErrorText()));
        test_support::LogCapture capture;
        QVERIFY(!storage.attachmentThumbnail(9, &bytes));
        QCOMPARE(storage.lastErrorText(), "File not found: " + path + "_thumb.png");
        QVERIFY(capture.anyContains("File not found: " + path + "_thumb.png"));
        QCOMPARE(bytes, QByteArray("untouched"));
    }

    // A second thumbnail replaces the first. An empty array means no thumbnail: it deletes the
    // file rather than leaving one of zero bytes.
    void thumbnails()
    {
        QTemporaryDir dir;
        AttachmentStorage storage(dir.filePath(QStringLiteral("attachments")));
        QVERIFY(storage.setAttachmentThumbnail(3, "first"));
        QVERIFY(storage.setAttachmentThumbnail(3, "second"));
        QByteArray thumbnail;
        QVERIFY(storage.attachmentThumbnail(3, &thumbnail));
        QCOMPARE(thumbnail, QByteArray("second"));
        QVERIFY(storage.setAttachmentThumbnail(3, QByteArray()));
        QVERIFY(!storage.attachmentThumbnailFilePathName(3).exists());
        // Removing one that is not there is no failure.
        QVERIFY(storage.setAttachmentThumbnail(3, QByteArray()));
    }

    // Ids 1 and 2 lie under different top folders, 3d and b0, so each removal can be watched
    // alone. A removal takes the file, the thumbnail and then the folders left empty: after id 1
    // the root still holds b0, after id 2 the root goes too, but not the directory above it.
    void removalPrunesFolders()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("attachments"));
        AttachmentStorage storage(root);
        QVERIFY(storage.appendAttachmentChunk(1, 0, "one", 3));
        QVERIFY(storage.setAttachmentThumbnail(1, "png"));
        QVERIFY(storage.appendAttachmentChunk(2, 0, "two", 3));
        QVERIFY(storage.removeAttachment(1));
        QVERIFY(!QFileInfo::exists(root + "/3d"));
        QVERIFY(QFileInfo::exists(storage.attachmentFilePathName(2).absoluteFilePath()));
        // Both files missing: true, and the folders stay.
        QVERIFY(storage.removeAttachment(1));
        QVERIFY(QFileInfo::exists(root + "/b0/aa"));
        QVERIFY(storage.removeAttachment(2));
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(QFileInfo::exists(dir.path()));
        QVERIFY(storage.appendAttachmentChunk(2, 0, "again", 5));
        QCOMPARE(contentOf(storage.attachmentFilePathName(2).absoluteFilePath()), QByteArray("again"));
    }

    // A failure on the attachment file does not keep the thumbnail in place, yet the result and
    // the error text still report it.
    void failedRemovalStillRemovesTheThumbnail()
    {
        QTemporaryDir dir;
        AttachmentStorage storage(dir.filePath(QStringLiteral("attachments")));
        QVERIFY(storage.setAttachmentThumbnail(1, "png"));
        // A non-empty folder where the file should be cannot be removed as a file.
        const QString path = storage.attachmentFilePathName(1).absoluteFilePath();
        QVERIFY(QDir().mkpath(path + "/inside"));
        QVERIFY(!storage.removeAttachment(1));
        QCOMPARE(storage.lastErrorText(), "Cannot remove file: " + path + ";");
        QVERIFY(!storage.attachmentThumbnailFilePathName(1).exists());
        QVERIFY(QFileInfo::exists(path));
    }
};

TOLVAR_TEST_CLASS(AttachmentStorageTest)
#include "tst_attachment_storage.moc"
