/*
 * Ties the launch form to the server's supervisor. The saved options fill the fields, an edit sets
 * m_optionsEdited, and the end of editing or the next start writes the fields to the store and
 * clears the flag. Starts go through the supervisor, whose start check calls prepareStart; its
 * runningChanged signal drives updateControls, which locks the fields while the server runs.
 * Fields are saved even when they are invalid, as validation belongs to the start and not to the
 * saving.
 */
#include "tolvar_server_gui/central_widget.h"

#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/file_system_entity_line_edit.h"
#include "tolvar_server_gui/general_config.h"
#include "tolvar_server_gui/listen_host_combo_box.h"
#include "tolvar_server_gui/other_options_line_edit.h"
#include "tolvar_server_gui/process_viewer.h"
#include "tolvar_server_gui/server_command_line.h"
#include "tolvar_server_gui/server_launch_config.h"
#include "tolvar_server_gui/settings_widget.h"
#include "vudov_core/startup_manager.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/info_button.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mbutton_style.h"
#include "vudov_gui/mlabel.h"
#include "vudov_gui/mline_edit.h"
#include "vudov_gui/tool_widget.h"

#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QTimer>

namespace {

ServerLaunchConfig savedLaunchConfig()
{
    return ServerLaunchConfig::getFrom(Config::global()->commonConfigSections());
}

// Returns 0 for text that is not a decimal number from 0 to 65535, so 0 stands for an invalid
// port: " 8080 " gives 8080, while "70000", "-1" and "80a" give 0.
quint16 portFromText(const QString &text)
{
    bool ok = false;
    const quint16 port = text.trimmed().toUShort(&ok, 10);
    return ok ? port : 0;
}

} // namespace

CentralWidget::CentralWidget(QWidget *parent)
    : CentralWidget(Options(), parent)
{
}

CentralWidget::CentralWidget(const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_supervisor(new ServerSupervisor(options, this))
{
    m_supervisor->setStartCheck([this] { return prepareStart(); });

    m_listenHostLabel = new MLabel(QStringLiteral("Listen Host:"), this);
    m_listenHostComboBox = new ListenHostComboBox(this);
    m_listenHostComboBox->setMinimumWidth(240);
    m_listenPortLabel = new MLabel(QStringLiteral("Port:"), this);
    m_listenPortLineEdit = new MLineEdit(this);
    m_listenPortLineEdit->setFixedWidth(100);
    m_storageDirLabel = new MLabel(QStringLiteral("Storage Directory:"), this);
    m_storageDirLineEdit = new FileSystemEntityLineEdit(FileSystemEntityLineEdit::EntityType::Directory, this);
    m_otherOptionsLabel = new MLabel(QStringLiteral("Other Options:"), this);
    m_otherOptionsLineEdit = new OtherOptionsLineEdit(this);

    m_startStopButton = new MButton(this);
    // With tab focus only, a mouse click leaves the focus in the field being edited, so no
    // editingFinished precedes the start; prepareStart saves the pending edit instead.
    m_startStopButton->setFocusPolicy(Qt::TabFocus);
    m_startStopButton->setButtonStyle(MButtonStyleBase::defaultStyle());
    m_clearLogButton = new MButton(this);
    m_clearLogButton->setSvgIcon(Glyphs::broom());
    m_clearLogButton->setToolTip(QStringLiteral("Clear log"));
    m_clearLogButton->setFocusPolicy(Qt::TabFocus);
    m_clearLogButton->setButtonStyle(MButtonStyleLight::global());
    m_settingsButton = new MButton(this);
    m_settingsButton->setSvgIcon(Glyphs::settings());
    m_settingsButton->setToolTip(QStringLiteral("Settings"));
    m_settingsButton->setFocusPolicy(Qt::TabFocus);
    m_settingsButton->setButtonStyle(MButtonStyleLight::global());

    m_processViewer = new ProcessViewer(this);
    m_processViewer->setProcess(m_supervisor->process());
    m_processViewer->setFocusPolicy(Qt::NoFocus);

    // Loaded before the change tracking is connected: loading is no edit.
    const ServerLaunchConfig saved = savedLaunchConfig();
    m_listenHostComboBox->setEditText(saved.m_listenHost);
    m_listenPortLineEdit->setText(QString::number(saved.m_listenPort));
    m_storageDirLineEdit->setText(saved.m_storageDir);
    m_otherOptionsLineEdit->setOptions(saved.m_otherOptions);

    // One flag covers all four fields. textChanged and editTextChanged, unlike textEdited, also
    // fire when code sets the text, so a path put in by the browse dialog counts as an edit too.
    const auto markEdited = [this] { m_optionsEdited = true; };
    connect(m_listenHostComboBox, &QComboBox::editTextChanged, this, markEdited);
    connect(m_listenPortLineEdit, &QLineEdit::textChanged, this, markEdited);
    connect(m_storageDirLineEdit, &QLineEdit::textChanged, this, markEdited);
    connect(m_otherOptionsLineEdit, &QLineEdit::textChanged, this, markEdited);
    // editingFinished comes with Enter or the loss of focus, so the store is not written at each
    // keystroke. The combo box has no such signal of its own, hence its inner line edit.
    for (QLineEdit *edit :
         {m_listenHostComboBox->lineEdit(), static_cast<QLineEdit *>(m_listenPortLineEdit),
          static_cast<QLineEdit *>(m_storageDirLineEdit), static_cast<QLineEdit *>(m_otherOptionsLineEdit)})
        connect(edit, &QLineEdit::editingFinished, this, &CentralWidget::onEditingFinished);
    connect(m_clearLogButton, &QAbstractButton::clicked, m_processViewer, &QTextEdit::clear);
    connect(m_settingsButton, &QAbstractButton::clicked, this, &CentralWidget::openSettings);
    connect(m_startStopButton, &QAbstractButton::clicked, this, &CentralWidget::onStartStopClicked);
    connect(m_supervisor, &ServerSupervisor::runningChanged, this, &CentralWidget::updateControls);

    buildLayout();
    // The supervisor has not signalled anything yet, so the first state is set by hand; this also
    // gives the button its text.
    updateControls(false);

    const GeneralConfig general = GeneralConfig::getFrom(Config::global()->commonConfigSections());
    // Both conditions count: with the setting on, a panel opened by hand still starts no server.
    // The zero timer puts the start off until the event loop runs, after the constructors have
    // returned.
    if (general.m_startAtSystemStartup && StartupManager::isAutostarted())
        QTimer::singleShot(0, this, &CentralWidget::start);
}

CentralWidget::~CentralWidget()
{
    // Comes first, while the form is still whole, so that signals sent during the wait still find
    // their fields and the log.
    m_supervisor->stopAndWait();
    // The supervisor goes with the children, after this form's own part.
    disconnect(m_supervisor, nullptr, this, nullptr);
    // The check captures this form and reads its fields, so it must not stay callable once the
    // destructor body has ended.
    m_supervisor->setStartCheck(nullptr);
}

void CentralWidget::buildLayout()
{
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_listenHostLabel, 0, 0, Qt::AlignRight);
    layout->addWidget(m_listenHostComboBox, 0, 1);
    layout->addWidget(m_listenPortLabel, 0, 2);
    layout->addWidget(m_listenPortLineEdit, 0, 3);
    layout->addWidget(new InfoButton(QStringLiteral("The Listen Host and Port together represent a unique identifier "
                                                    "for the Tolvar server on the network. Tolvar client must use the "
                                                    "same values to connect to the Tolvar server."),
                                     this),
                      0, 4, Qt::AlignLeft);
    layout->addWidget(m_clearLogButton, 0, 5, Qt::AlignRight);
    layout->addWidget(m_settingsButton, 0, 6);
    layout->addWidget(m_startStopButton, 0, 7);
    layout->addWidget(m_storageDirLabel, 1, 0, Qt::AlignRight);
    // A span of seven columns from column 1 covers columns 1 to 7, which leaves column 8 for the
    // info button.
    layout->addWidget(m_storageDirLineEdit, 1, 1, 1, 7);
    layout->addWidget(new InfoButton(QStringLiteral("The Storage Directory contains the message history database and "
                                                    "attachment files. This location must be writable."),
                                     this),
                      1, 8);
    layout->addWidget(m_otherOptionsLabel, 2, 0, Qt::AlignRight);
    layout->addWidget(m_otherOptionsLineEdit, 2, 1, 1, 7);
    layout->addWidget(
        new InfoButton(QStringLiteral("The Tolvar server has optional command line arguments that you can enter here."),
                       this),
        2, 8);
    layout->addWidget(m_processViewer, 3, 0, 1, 9);
    // The log row takes the spare height. Column 4 takes the spare width, which keeps the port's
    // info button beside its field and pushes the other buttons to the right.
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(4, 1);
}

void CentralWidget::onEditingFinished()
{
    // Leaving a field ends its editing even if nothing was typed; without this test, tabbing
    // through the form would write the store each time.
    if (!m_optionsEdited)
        return;
    saveOptions();
    m_optionsEdited = false;
}

// Stores the fields trimmed but unchecked. The host goes in lower case, so " LocalHost" becomes
// "localhost", and an unreadable port such as "80a" becomes 0, a value validateMainOptions
// rejects.
void CentralWidget::saveOptions()
{
    ServerLaunchConfig config;
    config.m_listenHost = m_listenHostComboBox->currentText().trimmed().toLower();
    config.m_listenPort = portFromText(m_listenPortLineEdit->text());
    config.m_storageDir = m_storageDirLineEdit->text().trimmed();
    config.m_otherOptions = m_otherOptionsLineEdit->options().trimmed();
    config.applyTo(Config::global());
}

// Checks the text now in the fields, not the stored section, in the order host, port, storage
// directory. It stops at the first failure and logs that one alone, so a second bad field shows up
// only at the next try. The other options are not checked.
bool CentralWidget::validateMainOptions() const
{
    const QString host = m_listenHostComboBox->currentText().trimmed();
    if (host.isEmpty()) {
        qCritical() << "Listen host is not specified.";
        return false;
    }
    // Apart from localhost, in upper or lower case, the host must pass one of ServerCommandLine's
    // two address checks.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 && !ServerCommandLine::isIpv4Host(host)
        && !ServerCommandLine::isIpv6Host(host)) {
        qCritical() << "Invalid listen host ip address:" << host;
        return false;
    }
    const QString portText = m_listenPortLineEdit->text().trimmed();
    if (portText.isEmpty()) {
        qCritical() << "Listen port is not specified.";
        return false;
    }
    // portFromText gives 0 for unreadable text and for a typed 0 alike, so the accepted range is 1
    // to 65535.
    if (portFromText(portText) == 0) {
        qCritical() << "Invalid port:" << portText;
        return false;
    }
    const QString storageDir = m_storageDirLineEdit->text().trimmed();
    if (storageDir.isEmpty()) {
        qCritical() << "Storage directory is not specified.";
        return false;
    }
    const QFileInfo storage(storageDir);
    // A path that does not exist yet passes; only an existing entry that is no directory is
    // refused. Whether the directory can be written is not tested here.
    if (storage.exists() && !storage.isDir()) {
        qCritical() << "Specified storage directory is not a directory:" << storageDir;
        return false;
    }
    return true;
}

void CentralWidget::onStartStopClicked()
{
    if (m_supervisor->isRunning())
        m_supervisor->stop();
    else
        m_supervisor->start();
}

// Does no checking itself: the supervisor's start check saves and validates the fields.
void CentralWidget::start()
{
    m_supervisor->start();
}

void CentralWidget::stop()
{
    m_supervisor->stop();
}

// Saves first because a start can come while an edit is still pending. The edit stays in the store
// even if validation then refuses the start.
bool CentralWidget::prepareStart()
{
    if (m_optionsEdited) {
        saveOptions();
        m_optionsEdited = false;
    }
    return validateMainOptions();
}

void CentralWidget::updateControls(bool running)
{
    // The locked fields keep the values of the running server, so a restart validates the same
    // ones. The casts give the braced list a single element type, which the loop needs.
    for (QWidget *field :
         {static_cast<QWidget *>(m_listenHostComboBox), static_cast<QWidget *>(m_listenPortLineEdit),
          static_cast<QWidget *>(m_storageDirLineEdit), static_cast<QWidget *>(m_otherOptionsLineEdit)})
        field->setEnabled(!running);
    m_startStopButton->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
}

// Each call builds a new tool widget and sets its options before opening it.
void CentralWidget::openSettings()
{
    auto *toolWidget = new ToolWidget(this);
    toolWidget->setPrefersWindow(false);
    toolWidget->setKeepsUiPrefs(false);
    toolWidget->setMaximizedForced(false);
    toolWidget->setTitleBarVisible(true);
    toolWidget->setUndockable(false);
    toolWidget->setWidget(new SettingsWidget(toolWidget));
    toolWidget->open();
}
