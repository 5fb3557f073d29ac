#pragma once

#include "application_logger/log_event.h"
#include "application_logger/log_level.h"

#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBrowser>

#include <memory>

class QTextDecoder;

// The server form's read-only log: the control panel's own log events, the
// server process's output as it arrives and one line per process event, in
// order of arrival. Keeps at most MaxBlockCount blocks and always shows the
// end. Plain text only: the output holds texts that clients sent.
class ProcessViewer : public QTextBrowser {
public:
    static constexpr int MaxBlockCount = 1000;

    explicit ProcessViewer(QWidget *parent = nullptr);
    ~ProcessViewer() override;

    void setProcess(QProcess *process);
    // Runs of CR and LF become one line feed; inserted at the end whatever
    // the user's cursor.
    void appendText(const QString &text);
    // A line like a log line, for a process event; it bypasses the logger.
    void appendMessage(LogLevel level, const QString &text);
    void onLogEvent(const LogEvent &event);

private:
    // Bytes up to the first NUL, decoded with the channel's decoder, which
    // keeps a character split between two reads.
    void appendOutput(QProcess::ProcessChannel channel);

    QPointer<QProcess> m_process;
    std::unique_ptr<QTextDecoder> m_outputDecoder;
    std::unique_ptr<QTextDecoder> m_errorDecoder;
};

// Colours the level word at the start of each log line.
class Highlighter : public QSyntaxHighlighter {
public:
    explicit Highlighter(ProcessViewer *viewer);
    ~Highlighter() override;

protected:
    void highlightBlock(const QString &text) override;

private:
    QMap<QString, LogLevel> m_levelsByName;
    QRegularExpression m_regularExpression;
};
