#pragma once

#include "tolvar_server_gui/server_supervisor.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class FileSystemEntityLineEdit;
class ListenHostComboBox;
class MButton;
class MLabel;
class MLineEdit;
class OtherOptionsLineEdit;
class ProcessViewer;

// The main window's form over the server's supervisor: the launch options,
// Start/Stop and the log. The supervisor keeps the process and its policy;
// the form validates and saves its fields before each start and shows the
// running state the supervisor reports.
class CentralWidget : public QWidget {
public:
    using Options = ServerSupervisor::Options;

    explicit CentralWidget(QWidget *parent = nullptr);
    CentralWidget(const Options &options, QWidget *parent);
    // Stops the server and waits for its end.
    ~CentralWidget() override;

    // Start/Stop: starts the server when it is not running, stops it
    // otherwise.
    void onStartStopClicked();
    void start();
    void stop();
    bool validateMainOptions() const;
    void saveOptions();
    void updateControls(bool running);

    ServerSupervisor *supervisor() const { return m_supervisor; }
    ProcessViewer *processViewer() const { return m_processViewer; }
    ListenHostComboBox *listenHostComboBox() const { return m_listenHostComboBox; }
    MLineEdit *listenPortLineEdit() const { return m_listenPortLineEdit; }
    FileSystemEntityLineEdit *storageDirLineEdit() const { return m_storageDirLineEdit; }
    OtherOptionsLineEdit *otherOptionsLineEdit() const { return m_otherOptionsLineEdit; }
    MButton *startStopButton() const { return m_startStopButton; }
    MButton *clearLogButton() const { return m_clearLogButton; }
    MButton *settingsButton() const { return m_settingsButton; }
    bool optionsEdited() const { return m_optionsEdited; }

private:
    // Before every start, the restarts included: saves an edit, then
    // validates the form.
    bool prepareStart();
    void onEditingFinished();
    void openSettings();
    void buildLayout();

    ServerSupervisor *m_supervisor;
    MLabel *m_listenHostLabel;
    ListenHostComboBox *m_listenHostComboBox;
    MLabel *m_listenPortLabel;
    MLineEdit *m_listenPortLineEdit;
    MLabel *m_storageDirLabel;
    FileSystemEntityLineEdit *m_storageDirLineEdit;
    MLabel *m_otherOptionsLabel;
    OtherOptionsLineEdit *m_otherOptionsLineEdit;
    MButton *m_clearLogButton;
    MButton *m_settingsButton;
    MButton *m_startStopButton;
    ProcessViewer *m_processViewer;
    bool m_optionsEdited = false;
};
