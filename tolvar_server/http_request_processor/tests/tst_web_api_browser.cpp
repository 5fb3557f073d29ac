/*
 * Starts the server program over TLS once, then has a headless browser load pages and judges what
 * each run leaves behind: the DOM on standard output, the faces in a printed PDF, the PNG of a
 * screenshot. The checks go through browse(), which joins the fixed switches with the check's own
 * and hands the command line to runProgram(). initTestCase() has to come first, since it finds the
 * browser, writes the font configuration and completes the environment for the browser runs.
 * Server and temporary folder are shared, while each run gets a profile of its own.
 */
#include "server_program_over_tls.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using test_support::TestCa;
using test_support::TestPeer;

namespace {

// The sanitizer build starts the program several times slower.
constexpr int BrowserTimeoutMs = 90000;

// exitCode stays -1 unless the program ended by itself, so a failed start, a time-out and a crash
// all fail a check for 0.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QString &program, const QStringList &arguments, int timeoutMs,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    // A process that did not start has no standard error to read, so Qt's description of the
    // failure takes its place.
    if (!process.waitForStarted(10000)) {
        run.err = process.errorString().toUtf8();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before its output is read; exitCode stays
        // -1, but what was written up to then is still returned.
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

// The server program over TLS with the test certificate, its pages read by
// Debian's Chromium, which trusts this one key and nothing else.
class WebApiBrowserTest : public QObject {
    Q_OBJECT

private:
    TestPeer m_server;
    QString m_browser;
    QTemporaryDir m_profiles;
    // Raised by browse() before use, so the first profile folder is "1".
    int m_profileCount = 0;
    QProcessEnvironment m_browserEnvironment = QProcessEnvironment::systemEnvironment();

    Run browse(const QStringList &options, const QString &url = QString())
    {
        // The switch below wants the Base64 form of the SHA-256 of the certificate's public key in
        // DER, and Chromium heeds it only together with --user-data-dir.
        const QByteArray spki = QCryptographicHash::hash(TestCa::instance().serverCertificate().publicKey().toDer(),
                                                         QCryptographicHash::Sha256)
                                    .toBase64();
        const QString profile = m_profiles.filePath(QString::number(++m_profileCount));
        QStringList arguments {QStringLiteral("--headless"),
                               QStringLiteral("--no-sandbox"),
                               QStringLiteral("--disable-gpu"),
                               QStringLiteral("--no-first-run"),
                               QStringLiteral("--user-data-dir=") + profile,
                               QStringLiteral("--ignore-certificate-errors-spki-list=") + QString::fromLatin1(spki)};
        arguments << options << (url.isNull() ? QStringLiteral("https://127.0.0.1:%1/").arg(m_server.port()) : url);
        return runProgram(m_browser, arguments, BrowserTimeoutMs, m_browserEnvironment);
    }

private slots:
    void initTestCase()
    {
        m_browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        QVERIFY2(!m_browser.isEmpty(), "chromium is not installed (scripts/debian-packages.txt)");
        QVERIFY(m_profiles.isValid());
        // The DejaVu faces alone, and the browser's default faces (Times New
        // Roman, and Arial for sans-serif) bound to them: a sans-serif text
        // comes out in DejaVu Sans, an unstyled one in DejaVu Serif, whatever
        // else the machine has installed.
        QFile fonts(m_profiles.filePath(QStringLiteral("fonts.conf")));
        QVERIFY(fonts.open(QIODevice::WriteOnly));
        fonts.write("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                    "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                    "  <cachedir>"
                    + m_profiles.filePath(QStringLiteral("font-cache")).toUtf8()
                    + "</cachedir>\n"
                      "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                      "  <alias binding=\"same\"><family>Times New Roman</family>"
                      "<prefer><family>DejaVu Serif</family></prefer></alias>\n"
                      "  <alias binding=\"same\"><family>Arial</family>"
                      "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
                      "</fontconfig>\n");
        fonts.close();
        // Fontconfig reads the file named here in place of the system's main configuration.
        m_browserEnvironment.insert(QStringLiteral("FONTCONFIG_FILE"), fonts.fileName());

        QVERIFY2(web_api_test::startServerProgramOverTls(&m_server), qPrintable(m_server.errorString()));
    }
    void cleanupTestCase() { m_server.stop(); }

    void indexPageDom()
    {
        const Run run = browse({QStringLiteral("--dump-dom")});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QString dom = QString::fromUtf8(run.out);
        QVERIFY2(dom.contains(QStringLiteral("<h1>Welcome to Tolvar Server</h1>")), qPrintable(dom));
        // The count closes the list: with the three paragraphs matched below, a fourth one would
        // fail here.
        QCOMPARE(dom.count(QStringLiteral("<p>")), 3);
        QVERIFY(dom.contains(
            QStringLiteral("<p>If you see this message, it means that the Tolvar Server is up and running.</p>")));
        QVERIFY(dom.contains(QStringLiteral("<p>Use the <a href=\"https://tolvar.example.org/download/client\">"
                                            "Tolvar Client</a> to connect normally to this Tolvar Server.</p>")));
        QVERIFY(dom.contains(QStringLiteral("<p>Use the <a href=\"https://tolvar.example.org/web-api\">"
                                            "Tolvar Server Web-API</a> to integrate with other applications.</p>")));
        QVERIFY(!dom.contains(QStringLiteral("<script")));
    }

    // The faces in the printout of a page, subset prefixes cut.
    QStringList printedFonts(const QString &url = QString())
    {
        // browse() raises the count after this line, so the names do not repeat: a print after one
        // earlier run writes page1.pdf from profile 2, the next one page2.pdf.
        const QString pdf = m_profiles.filePath(QStringLiteral("page%1.pdf").arg(m_profileCount));
        const Run run =
            browse({QStringLiteral("--print-to-pdf=") + pdf, QStringLiteral("--no-pdf-header-footer")}, url);
        if (!QFile::exists(pdf)) {
            qWarning().noquote() << run.err;
            return {};
        }
        const Run fonts = runProgram(QStringLiteral("pdffonts"), {pdf}, 30000);
        QStringList names;
        const QStringList lines = QString::fromUtf8(fonts.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // pdffonts begins with two heading lines, which mid(2) skips. From a line that starts with
        // "ABCDEF+DejaVuSans-Bold TrueType" the first section keeps the name and the second leaves
        // "DejaVuSans-Bold"; a name without a plus sign stays whole.
        for (const QString &line : lines.mid(2))
            names << line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1);
        return names;
    }

    // Verdana is not installed: the style sheet's sans-serif fallback is
    // DejaVu Sans, where the browser's default is DejaVu Serif.
    void printoutUsesTheStyleSheet()
    {
        const QString plain = m_profiles.filePath(QStringLiteral("plain.html"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE html>\n<html><body><h1>Welcome</h1><p>Text</p></body></html>\n");
        file.close();
        // The unstyled page shows that the browser's default differs from the fallback; without
        // that, the second comparison would not prove that the style sheet was applied.
        QCOMPARE(printedFonts(QUrl::fromLocalFile(plain).toString()), QStringList({"DejaVuSerif-Bold", "DejaVuSerif"}));
        QCOMPARE(printedFonts(), QStringList({"DejaVuSans-Bold", "DejaVuSans"}));
    }

    // Kept in the build folder for a look.
    void screenshot()
    {
        const QString png =
            qEnvironmentVariable("TOLVAR_TEST_BINARY_DIR", m_profiles.path()) + QStringLiteral("/web_api_index.png");
        // A picture left from an earlier run would satisfy the existence check below.
        QFile::remove(png);
        const Run run = browse({QStringLiteral("--screenshot=") + png, QStringLiteral("--window-size=1024,768"),
                                QStringLiteral("--hide-scrollbars")});
        QVERIFY2(QFile::exists(png), run.err.constData());
        QFile file(png);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
    }
};

TOLVAR_TEST_CLASS(WebApiBrowserTest)
#include "tst_web_api_browser.moc"
