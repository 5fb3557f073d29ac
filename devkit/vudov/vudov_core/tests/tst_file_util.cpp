/*
 * Checks how FileUtil reads, writes and privately opens files, and how FileTreeIterator walks
 * folders, on real files. Each test builds its files in a temporary folder of its own, makes its
 * calls and then looks at the result and at what is left on disk. Failures are provoked by folder
 * permissions, a forked process under another user and a limit on file size, and the old content
 * must survive them.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/file_tree_iterator.h"
#include "vudov_core/file_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The term i / 251 is needed because i * 7 alone repeats after 256 bytes. Byte 0 is 0, but byte
// 256 is 1792 + 1, cut to 1, and byte 16384 is 114688 + 65, cut to 65, so a block that is doubled
// or swapped shows up in a comparison.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// Goes straight to QFile, so that a test's starting state does not depend on FileUtil. A short
// write counts as failure; an empty array passes with 0 == 0. The local QFile closes the file on
// return, before the caller opens the path again.
bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Caps the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    // Keep the object in a narrow scope: the limit and the signal setting apply to the whole
    // process, not to one file.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write call fails with an error that the tested code can report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit goes down. If the hard limit went down too, a process without
        // privileges could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, while the signal is still ignored, so no write can meet the
        // old handler under the low limit.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

// Replacing a file in a folder without write permission must fail, log the
// remove failure and keep the old file. Gives what went wrong, or nothing.
QString writeIntoReadOnlyFolder(const QString &path)
{
    // Problems are returned as text instead of checked with QVERIFY, because the forked child
    // calls this too and reports by exit code.
    test_support::LogCapture capture;
    if (FileUtil::writeAll(path, QByteArray("new")))
        return QStringLiteral("writeAll succeeded");
    if (capture.records().size() != 1
        || !capture.records().first().message.startsWith(QStringLiteral("Cannot remove file:")))
        return QStringLiteral("unexpected log: ") + capture.messages().join(QLatin1Char('|'));
    QByteArray out;
    if (!FileUtil::readAll(path, &out) || out != QByteArray("old content"))
        return QStringLiteral("old file lost");
    return QString();
}

} // namespace

// Qt Test runs the private slots as tests, once per row where a matching _data slot adds rows. A
// failing QVERIFY or QCOMPARE returns from its slot at once, so clean-up steps have to come before
// it.
class FileUtilTest : public QObject {
    Q_OBJECT

private slots:
    void readAll_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("exactly one chunk") << 16384;
        QTest::newRow("several chunks") << 40000;
    }
    void readAll()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QVERIFY(writeRaw(path, patternBytes(size)));
        // Starts filled to show that readAll replaces the content: in the empty row an untouched
        // array would still hold three bytes.
        QByteArray out("old");
        test_support::LogCapture capture;
        QVERIFY(FileUtil::readAll(path, &out));
        QCOMPARE(out, patternBytes(size));
        QVERIFY(capture.records().isEmpty());
    }

    void readAllFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing"
                                 << "File does not exist:";
        QTest::newRow("folder") << "folder"
                                << "Cannot open file:";
        // Reading at address 0 of the own memory image fails with EIO.
        QTest::newRow("read error") << "read error"
                                    << "file.read(..) failed;";
    }
    void readAllFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("missing.bin"));
        if (kind == QLatin1String("folder"))
            path = dir.path();
        else if (kind == QLatin1String("read error"))
            path = QStringLiteral("/proc/self/mem");
        // A failed read must leave this value alone, even in the read error row, where the file
        // opens and only the reading fails.
        QByteArray out("old");
        test_support::LogCapture capture;
        QVERIFY(!FileUtil::readAll(path, &out));
        QCOMPARE(out, QByteArray("old"));
        QCOMPARE(capture.records().size(), 1);
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
        QVERIFY2(capture.records().first().message.startsWith(message), qPrintable(capture.records().first().message));
    }

    // One path gets 50000, then 5, then 0 bytes, so a tail of longer content left behind would
    // show in the next comparison.
    void writeAllCreatesAndReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QVERIFY(FileUtil::writeAll(path, patternBytes(50000)));
        QByteArray out;
        QVERIFY(FileUtil::readAll(path, &out));
        QCOMPARE(out, patternBytes(50000));

        QVERIFY(FileUtil::writeAll(path, QByteArray("short")));
        QVERIFY(FileUtil::readAll(path, &out));
        QCOMPARE(out, QByteArray("short"));

        QVERIFY(FileUtil::writeAll(path, QByteArray()));
        QVERIFY(FileUtil::readAll(path, &out));
        QVERIFY(out.isEmpty());
        // No temporary files are left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("f.bin")});
    }

    void writeAllIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/f.bin"));
        test_support::LogCapture capture;
        QVERIFY(!FileUtil::writeAll(path, QByteArray("x")));
        QCOMPARE(capture.records().size(), 1);
        QVERIFY(capture.records().first().message.startsWith(QStringLiteral("Cannot write file:")));
        QVERIFY(!QFile::exists(path));
    }

    void writeAllInReadOnlyFolderKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/f.bin");
        QVERIFY(writeRaw(path, QByteArray("old content")));
        // Read and execute let the folder be listed and entered. Without write permission no entry
        // can be created, removed or renamed in it, whatever the file's own permissions are.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QString failure;
        if (geteuid() != 0) {
            failure = writeIntoReadOnlyFolder(path);
        } else {
            // Root ignores folder permissions: run the write as "nobody".
            const uid_t nobody = 65534;
            // The temporary folder is open to its owner only, so it must change hands too, or the
            // child could not reach the path.
            QVERIFY(chown(qPrintable(dir.path()), nobody, nobody) == 0);
            QVERIFY(chown(qPrintable(folder), nobody, nobody) == 0);
            QVERIFY(chown(qPrintable(path), nobody, nobody) == 0);
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The group goes first: after setuid the process may no longer change it.
                const bool dropped = setgid(nobody) == 0 && setuid(nobody) == 0;
                // _exit runs no destructors or exit handlers, so the child neither removes the
                // parent's temporary folder nor goes on with the test run. Code 0 needs both ids
                // changed and an empty report.
                _exit(dropped && writeIntoReadOnlyFolder(path).isEmpty() ? 0 : 1);
            }
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failure = QStringLiteral("the write as nobody did not fail as expected");
        }
        // Write permission comes back before the final check, which may leave the slot; without it
        // QTemporaryDir could not delete f.bin.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void writeAllOnFullDiskKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QVERIFY(writeRaw(path, QByteArray("old content")));
        test_support::LogCapture capture;
        bool written = true;
        {
            // With 100000 bytes to write, the limit of 4096 stops the write part-way. The block
            // lifts it before the checks, since test output sent to a file would fall under it
            // too.
            FileSizeLimit limit(4096);
            written = FileUtil::writeAll(path, patternBytes(100000));
        }
        QVERIFY(!written);
        QCOMPARE(capture.records().size(), 1);
        QVERIFY(capture.records().first().message.startsWith(QStringLiteral("Cannot write file:")));
        QByteArray out;
        QVERIFY(FileUtil::readAll(path, &out));
        QCOMPARE(out, QByteArray("old content"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("f.bin")});
    }

    // One combination must fail: CreateNew on a path that exists. The last row starts with a file
    // readable by group and others and must end with owner access only.
    void privateFileIsOwnerOnly_data()
    {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("opens");
        QTest::newRow("new, exclusive") << true << false << true;
        QTest::newRow("existing, exclusive") << true << true << false;
        QTest::newRow("new, kept") << false << false << true;
        QTest::newRow("existing, kept and narrowed") << false << true << true;
    }

    void privateFileIsOwnerOnly()
    {
        QFETCH(bool, exclusive);
        QFETCH(bool, exists);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("private"));
        if (exists) {
            QVERIFY(writeRaw(path, QByteArray("old")));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        const QFileDevice::Permissions before = QFile::permissions(path);
        QFile file;
        const FileUtil::PrivateFileOpening opening =
            exclusive ? FileUtil::PrivateFileOpening::CreateNew : FileUtil::PrivateFileOpening::CreateOrKeep;
        QCOMPARE(FileUtil::openPrivateFile(path, opening, &file), opens);
        QCOMPARE(file.isOpen(), opens);
        if (!opens) {
            // The existing file is neither opened nor changed.
            QCOMPARE(QFile::permissions(path), before);
            return;
        }
        QCOMPARE(file.write("data"), qint64(4));
        file.close();
        // Qt keeps the bits for current user, group and others in the low twelve and those for the
        // owner in the next four. The first mask thus also shows that group and others have no
        // access.
        QCOMPARE(QFile::permissions(path) & 0x0fff, QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QFile::permissions(path) & 0xf000, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void fileTreeWalk()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/deeper")));
        QVERIFY(writeRaw(root + QStringLiteral("/a.txt"), "a"));
        QVERIFY(writeRaw(root + QStringLiteral("/sub/b.txt"), "b"));
        QVERIFY(writeRaw(root + QStringLiteral("/sub/deeper/c.txt"), "c"));
        QVERIFY(writeRaw(root + QStringLiteral("/.hidden"), "h"));

        FileTreeIterator iterator(root);
        QStringList walked;
        for (QFileInfo entry = iterator.next(); !entry.filePath().isEmpty(); entry = iterator.next())
            walked.append(QDir(dir.path()).relativeFilePath(entry.filePath()));

        // These are the root itself, a.txt, sub, sub/b.txt, sub/deeper and sub/deeper/c.txt.
        QCOMPARE(walked.size(), 6);
        QCOMPARE(walked.first(), QStringLiteral("root"));
        QVERIFY(!walked.contains(QStringLiteral("root/.hidden")));
        // Pre-order: every entry after its folder, a folder's contents before
        // its later siblings.
        const int sub = walked.indexOf(QStringLiteral("root/sub"));
        const int deeper = walked.indexOf(QStringLiteral("root/sub/deeper"));
        const int b = walked.indexOf(QStringLiteral("root/sub/b.txt"));
        const int c = walked.indexOf(QStringLiteral("root/sub/deeper/c.txt"));
        const int a = walked.indexOf(QStringLiteral("root/a.txt"));
        // The order of siblings is left open. Root, a.txt, sub, deeper, c.txt, b.txt passes with a
        // = 1, sub = 2, deeper = 3, c = 4 and b = 5. An entry that was not walked has index -1 and
        // fails here.
        QVERIFY(sub > 0 && deeper > sub && b > sub && c == deeper + 1 && a > 0);
        QVERIFY(a < sub || a > qMax(b, c));
        QVERIFY(iterator.next().filePath().isEmpty());

        iterator.reset();
        QCOMPARE(iterator.next().filePath(), root);
    }

    // Links to folders are listed, never entered: a link to the root and one
    // beside it would otherwise walk an endless tree.
    void fileTreeListsLinksWithoutEnteringThem()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
        QVERIFY(writeRaw(root + QStringLiteral("/sub/b.txt"), "b"));
        QVERIFY(QFile::link(root, root + QStringLiteral("/sub/up")));
        QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/side")));
        QVERIFY(QFile::link(root + QStringLiteral("/sub/b.txt"), root + QStringLiteral("/b-link.txt")));

        FileTreeIterator iterator(root);
        QStringList walked;
        // The cap of 100 ends the loop if links are entered after all, so the comparison fails
        // instead of the test hanging.
        for (QFileInfo entry = iterator.next(); !entry.filePath().isEmpty() && walked.size() < 100;
             entry = iterator.next())
            walked.append(QDir(root).relativeFilePath(entry.filePath()));
        walked.sort();
        QCOMPARE(walked, (QStringList {".", "b-link.txt", "side", "sub", "sub/b.txt", "sub/up"}));
    }

    void fileTreeSkipsVanishedEntries()
    {
        QTemporaryDir dir;
        QVERIFY(writeRaw(dir.filePath(QStringLiteral("gone.txt")), "g"));
        FileTreeIterator iterator(dir.path());
        QCOMPARE(iterator.next().filePath(), dir.path());
        // Removed after the root was handed out but before the next step. It was the folder's one
        // entry, so the end mark must follow directly.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("gone.txt"))));
        QVERIFY(iterator.next().filePath().isEmpty());

        // A root that does not exist gives an empty walk, not an entry for the missing path.
        FileTreeIterator missing(dir.filePath(QStringLiteral("no_such_root")));
        QVERIFY(missing.next().filePath().isEmpty());
    }
};

TOLVAR_TEST_CLASS(FileUtilTest)
#include "tst_file_util.moc"
