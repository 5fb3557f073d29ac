/*
 * Tests the tray icon from outside: a probe program shows the icon, xdotool clicks on it, and the
 * probe's printed lines tell what happened. Probe collects these lines and remembers how far they
 * have been read, so each wait looks for news after the last match. The test therefore has to wait
 * for the result of one click before it makes the next.
 */
#include "test_support/test_registry.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The tray probe, driven with real clicks.
class Probe {
public:
    Probe() { m_process.start(QStringLiteral(TRAY_PROBE_PATH), QStringList()); }
    // A failed check leaves the test early, so a probe that is still running is ended here.
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The first line after the last match that starts with prefix (and
    // holds contains), or from the start with fromStart; empty on time-out.
    QString waitFor(const QString &prefix, const QString &contains = QString(), bool fromStart = false)
    {
        // 200 rounds of at most 50 ms each give a limit of about 10 s.
        for (int i = 0; i < 200; ++i) {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            for (int at = fromStart ? 0 : m_next; at < m_lines.size(); ++at) {
                if (m_lines.at(at).startsWith(prefix) && m_lines.at(at).contains(contains)) {
                    // A match from the start can move this back: found at index 0 it becomes 1,
                    // even if it was 2, and later lines are then searched again.
                    m_next = at + 1;
                    return m_lines.at(at);
                }
            }
            m_process.waitForReadyRead(50);
        }
        return QString();
    }

    QProcess m_process;
    QStringList m_lines;
    int m_next = 0;
};

QRect rectFrom(const QStringList &fields, int at)
{
    return QRect(fields.at(at).toInt(), fields.at(at + 1).toInt(), fields.at(at + 2).toInt(),
                 fields.at(at + 3).toInt());
}

// True means only that xdotool ran and exited with 0; the effect has to be read from the probe's
// lines.
bool click(const QPoint &at, int button)
{
    // Two clicks closer than this make a double click, which does nothing.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QString::number(button)})
           == 0;
}

} // namespace

class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (qgetenv("TOLVAR_X_TRAY") != "1")
            QSKIP("needs the X session with a tray host");
    }

    void clickTogglesTheWindowAndQuitEnds()
    {
        Probe probe;
        QVERIFY(!probe.waitFor(QStringLiteral("window visible=1")).isEmpty());
        // Searched from the start, because the icon line may have come before the window line just
        // matched.
        const QString iconLine = probe.waitFor(QStringLiteral("icon "), QString(), true);
        QVERIFY2(!iconLine.isEmpty(), "no tray icon");
        // Field 0 is the word "icon", so the rectangle begins at field 1.
        const QPoint icon = rectFrom(iconLine.split(QLatin1Char(' ')), 1).center();

        QVERIFY(click(icon, 1));
        QVERIFY(!probe.waitFor(QStringLiteral("window visible=0")).isEmpty());
        QVERIFY(click(icon, 1));
        QVERIFY(!probe.waitFor(QStringLiteral("window visible=1 minimized=0")).isEmpty());
        probe.m_process.write("minimize\n");
        QVERIFY(!probe.waitFor(QStringLiteral("window"), QStringLiteral("minimized=1")).isEmpty());
        QVERIFY(click(icon, 1));
        QVERIFY(!probe.waitFor(QStringLiteral("window visible=1 minimized=0")).isEmpty());

        QVERIFY(click(icon, 3));
        const QString menuLine = probe.waitFor(QStringLiteral("menu "));
        QVERIFY2(!menuLine.isEmpty(), "no tray menu");
        QStringList texts;
        QRect quit;
        for (const QString &row : menuLine.mid(5).split(QLatin1Char(';'))) {
            QStringList fields = row.split(QLatin1Char(' '));
            // The text may hold blanks, so the four numbers are counted from the end. "Show / Hide
            // 10 20 100 24" has 7 fields: the rectangle starts at 3 and the first three make the
            // text.
            const QRect r = rectFrom(fields, fields.size() - 4);
            const QString text = fields.mid(0, fields.size() - 4).join(QLatin1Char(' '));
            texts << text;
            if (text == QStringLiteral("Quit"))
                quit = r;
        }
        QCOMPARE(texts.join(QLatin1Char('|')), QStringLiteral("Show / Hide|-|Quit"));
        // The click uses the place reported for "Quit", and the probe must then end by itself.
        QVERIFY(click(quit.center(), 1));
        QVERIFY(probe.m_process.waitForFinished(10000));
        QCOMPARE(probe.m_process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.m_process.exitCode(), 0);
    }
};

TOLVAR_TEST_CLASS(TrayTest)

#include "tst_tray.moc"
