/*
 * Gathers logger events, a process's output and its state signals into one scrolling text view.
 * Every route ends in appendText(), which evens out line ends, inserts at the end, trims the
 * oldest blocks and scrolls down. Events and process messages are first formatted as log lines in
 * onLogEvent(), while raw output goes through a decoder of its own channel. The Highlighter works
 * on the same document and colours level words as blocks change.
 */
#include "tolvar_server_gui/process_viewer.h"

#include "application_logger/application_logger.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaEnum>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDecoder>
#include <QTextDocument>

namespace {

// Reads the key from Qt's meta-object, so it works only for enums that QProcess registers there:
// "ProcessState" with 2 gives "Running". A value without a key gives an empty string.
QString enumName(const char *enumeratorName, int value)
{
    const QMetaObject &meta = QProcess::staticMetaObject;
    const QMetaEnum metaEnum = meta.enumerator(meta.indexOfEnumerator(enumeratorName));
    return QString::fromLatin1(metaEnum.valueToKey(value));
}

QByteArray upToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

struct LevelColors {
    QRgb text;
    QRgb background;
};

// Colours are 0xRRGGBB with no alpha; QColor built from a QRgb is opaque anyway. Debug and every
// level not listed fall to black on white.
LevelColors levelColors(LogLevel level)
{
    switch (level.intValue()) {
    case LogLevel::Fatal:
        return {0xFFFFFF, 0x800000};
    case LogLevel::Critical:
        return {0xFFFFFF, 0xFF0000};
    case LogLevel::Warning:
        return {0x000000, 0xFFFF00};
    case LogLevel::Info:
        return {0xFFFFFF, 0x0000FF};
    default:
        return {0x000000, 0xFFFFFF};
    }
}

// A decoder keeps the bytes of an unfinished character, so each channel needs its own; sharing one
// would mix half a character of one channel with bytes of the other.
std::unique_ptr<QTextDecoder> newUtf8Decoder()
{
    return std::make_unique<QTextDecoder>(QTextCodec::codecForName("UTF-8"));
}

} // namespace

ProcessViewer::ProcessViewer(QWidget *parent)
    : QTextBrowser(parent)
    , m_outputDecoder(newUtf8Decoder())
    , m_errorDecoder(newUtf8Decoder())
{
    connect(ApplicationLogger::global(), &ApplicationLogger::logEvent, this, &ProcessViewer::onLogEvent);
    // With undo on, the document would keep each insertion and the text trimmed by appendText(),
    // and memory would grow in spite of the block limit.
    document()->setUndoRedoEnabled(false);
    QFont viewFont = font();
    viewFont.setFamily(QStringLiteral("Monospace"));
    document()->setDefaultFont(viewFont);
    // The viewer becomes the highlighter's parent and deletes it.
    new Highlighter(this);
}

ProcessViewer::~ProcessViewer() = default;

// Does not take ownership. Each call adds a full set of connections, so a process is to be set
// once.
void ProcessViewer::setProcess(QProcess *process)
{
    m_process = process;
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        const QString errorString = m_process ? m_process->errorString() : QString();
        // The two-argument arg() fills both places in one pass, so a "%2" inside the error string
        // stays as it is.
        appendMessage(LogLevel::Critical,
                      QStringLiteral("ProcessError: %1 (%2)").arg(errorString, enumName("ProcessError", error)));
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus exitStatus) {
                // Only the exit status decides the level: a normal exit with code 3 is still a
                // Debug line, while a process ended by kill() shows as crashed.
                if (exitStatus == QProcess::CrashExit)
                    appendMessage(LogLevel::Fatal, QStringLiteral("Process crashed. Exit code: %1.").arg(exitCode));
                else
                    appendMessage(LogLevel::Debug, QStringLiteral("Process finished. Exit code: %1.").arg(exitCode));
            });
    connect(process, &QProcess::readyReadStandardError, this, [this] { appendOutput(QProcess::StandardError); });
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { appendOutput(QProcess::StandardOutput); });
    connect(process, &QProcess::started, this,
            [this] { appendMessage(LogLevel::Info, QStringLiteral("Process started.")); });
    connect(process, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
        appendMessage(LogLevel::Debug,
                      QStringLiteral("Process state changed to %1.").arg(enumName("ProcessState", state)));
    });
    // The QPointer is already null when destroyed() is emitted, so this handler must not use
    // m_process.
    connect(process, &QObject::destroyed, this,
            [this] { appendMessage(LogLevel::Debug, QStringLiteral("Process destroyed.")); });
}

void ProcessViewer::appendOutput(QProcess::ProcessChannel channel)
{
    if (!m_process)
        return;
    const bool isError = channel == QProcess::StandardError;
    const QByteArray bytes = isError ? m_process->readAllStandardError() : m_process->readAllStandardOutput();
    QTextDecoder *decoder = isError ? m_errorDecoder.get() : m_outputDecoder.get();
    // If "é" (C3 A9) is split between two reads, the first yields no text for it and the second
    // yields the whole character.
    appendText(decoder->toUnicode(upToNul(bytes)));
}

void ProcessViewer::appendText(const QString &text)
{
    // Blank lines vanish as well: "a\r\n\r\nb" becomes "a\nb".
    static const QRegularExpression lineEnds(QStringLiteral("(\\r|\\n)+"));
    QString normalized = text;
    normalized.replace(lineEnds, QStringLiteral("\n"));
    if (normalized.isEmpty())
        return;

    // A separate cursor leaves the user's caret and selection alone, and insertText() does not
    // interpret markup.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(normalized);

    // With 1003 blocks the excess is 3: the selection runs from the start to the beginning of the
    // fourth block and takes the line ends along, leaving 1000. The empty block after a final line
    // feed counts too.
    const int excess = document()->blockCount() - MaxBlockCount;
    if (excess > 0) {
        QTextCursor start(document());
        start.movePosition(QTextCursor::Start);
        start.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
        start.removeSelectedText();
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ProcessViewer::appendMessage(LogLevel level, const QString &text)
{
    onLogEvent(LogEvent(level, QString(), QString(), QString(), 0, 0, text, QDateTime::currentMSecsSinceEpoch()));
}

void ProcessViewer::onLogEvent(const LogEvent &event)
{
    // If the formatted line already ends in a line break, appendText() merges it with this one, so
    // no empty line appears.
    appendText(QString::fromUtf8(upToNul(event.formattedLine())) + QLatin1Char('\n'));
}

Highlighter::Highlighter(ProcessViewer *viewer)
    : QSyntaxHighlighter(viewer)
{
    const QList<LogLevel> levels = LogLevel::allValues();
    for (const LogLevel &level : levels)
        m_levelsByName.insert(level.name().toUpper(), level);
    // The names go into the pattern unescaped, so a level name must not hold characters special to
    // regular expressions.
    const QString names = m_levelsByName.keys().join(QLatin1Char('|')).toUpper();
    // Digits, colons, dots, bars and blanks may precede the word, as in "12:30:05.123 | INFO |
    // text". The \W keeps "INFORMATION" from matching a level named INFO.
    m_regularExpression = QRegularExpression(QStringLiteral("^(?:[0-9:.| \\t]+)?(") + names + QStringLiteral(")\\W"),
                                             QRegularExpression::CaseInsensitiveOption);
    setDocument(viewer->document());
}

Highlighter::~Highlighter() = default;

void Highlighter::highlightBlock(const QString &text)
{
    QTextCharFormat format = this->format(0);
    // Without the multiline option "^" matches only at the start of the block, so there is at most
    // one match.
    QRegularExpressionMatchIterator matches = m_regularExpression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The match ignores case but the map's keys are upper case, so the captured word is raised
        // before the lookup.
        const LogLevel level = m_levelsByName.value(match.captured(1).toUpper(), LogLevel::Debug);
        const LevelColors colors = levelColors(level);
        format.setForeground(QColor(colors.text));
        format.setBackground(QColor(colors.background));
        setFormat(match.capturedStart(1), match.capturedLength(1), format);
    }
}
