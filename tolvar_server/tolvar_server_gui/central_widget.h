#pragma once

#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

class FileSystemEntityLineEdit;
class ListenHostComboBox;
class MButton;
class MLabel;
class MLineEdit;
class ProcessViewer;
class QTimer;

// The main window's form: the server's launch options, Start/Stop, the log.
// Owns the server's child process: starts it with the saved options, starts
// it again RestartDelayMs after it ended unasked, and stops it (terminate,
// then kill) on Stop, at application quit and when destroyed.
class CentralWidget : public QWidget {
public:
    static constexpr int RestartDelayMs = 2000;
    static constexpr int StartWaitMs = 2000;
    static constexpr int FinishWaitMs = 2000;

    // Where the program is and how long the control waits; tests point the
    // program at a stand-in and shorten the intervals.
    struct Options {
        // Empty: the server program beside the control panel.
        QString programPath;
        // Empty: the program's folder.
        QString workingDirectory;
        int restartDelayMs = RestartDelayMs;
        int startWaitMs = StartWaitMs;
        int finishWaitMs = FinishWaitMs;
    };

    explicit CentralWidget(QWidget *parent = nullptr);
    CentralWidget(const Options &options, QWidget *parent);
    ~CentralWidget() override;

    void start();
    void stop();
    void restart();
    bool validateMainOptions() const;
    void saveOptions();
    // From the saved options, never from the form; one entry per argument,
    // no shell involved.
    QStringList buildArguments() const;
    void updateControls(bool running);

    QProcess *process() const { return m_process; }
    ProcessViewer *processViewer() const { return m_processViewer; }
    ListenHostComboBox *listenHostComboBox() const { return m_listenHostComboBox; }
    MLineEdit *listenPortLineEdit() const { return m_listenPortLineEdit; }
    FileSystemEntityLineEdit *storageDirLineEdit() const { return m_storageDirLineEdit; }
    MLineEdit *otherOptionsLineEdit() const { return m_otherOptionsLineEdit; }
    MButton *startStopButton() const { return m_startStopButton; }
    MButton *clearLogButton() const { return m_clearLogButton; }
    MButton *settingsButton() const { return m_settingsButton; }
    QTimer *restartTimer() const { return m_restartTimer; }
    bool keepsRunning() const { return m_keepRunning; }
    bool optionsEdited() const { return m_optionsEdited; }

private:
    void onProcessStateChanged(QProcess::ProcessState state);
    void onProcessErrorOccurred(QProcess::ProcessError error);
    void onEditingFinished();
    void openSettings();
    void buildLayout();

    Options m_options;
    QPointer<QProcess> m_process;
    MLabel *m_listenHostLabel;
    ListenHostComboBox *m_listenHostComboBox;
    MLabel *m_listenPortLabel;
    MLineEdit *m_listenPortLineEdit;
    MLabel *m_storageDirLabel;
    FileSystemEntityLineEdit *m_storageDirLineEdit;
    MLabel *m_otherOptionsLabel;
    MLineEdit *m_otherOptionsLineEdit;
    MButton *m_clearLogButton;
    MButton *m_settingsButton;
    MButton *m_startStopButton;
    ProcessViewer *m_processViewer;
    QTimer *m_restartTimer;
    bool m_keepRunning = false;
    bool m_optionsEdited = false;
};
