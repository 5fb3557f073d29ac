/*
 * Shows the stored "general" section as check boxes and writes it back on each click. The
 * constructor wires the boxes, lays them out and fills them through loadConfig(); from then on
 * toggled leads to onToggled(), which greys out dependent boxes and saves. The boxes themselves
 * hold the state between load and save, so no second copy of the section is kept here.
 */
#include "tolvar_server_gui/settings_widget.h"

#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/general_config.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/mcheck_box.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The returned layout has no parent yet; the caller's addLayout() takes it over. The margin marks
// the box as dependent on the one above it.
QVBoxLayout *indented(QWidget *widget, int leftMargin)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(leftMargin, 0, 0, 0);
    layout->addWidget(widget);
    return layout;
}

} // namespace

SettingsWidget::SettingsWidget(QWidget *parent)
    : QWidget(parent)
    , m_startAtSystemStartupCheckBox(new MCheckBox(QStringLiteral("Start the Tolvar server at system startup"), this))
    , m_startMinimizedCheckBox(new MCheckBox(QStringLiteral("Start minimized in system tray"), this))
    , m_closeToTrayCheckBox(new MCheckBox(QStringLiteral("Minimize to system tray on close"), this))
    , m_showCloseToTrayNotificationCheckBox(new MCheckBox(QStringLiteral("Notify when minimized to system tray"), this))
{
    for (MCheckBox *box : {m_startAtSystemStartupCheckBox, m_startMinimizedCheckBox, m_closeToTrayCheckBox,
                           m_showCloseToTrayNotificationCheckBox})
        connect(box, &MCheckBox::toggled, this, &SettingsWidget::onToggled);
    setWindowTitle(QStringLiteral("Settings"));

    const Dpi dpi(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(dpi.scaledMargins(5));
    layout->setSpacing(dpi.scaled(5));
    layout->addWidget(m_startAtSystemStartupCheckBox);
    layout->addLayout(indented(m_startMinimizedCheckBox, dpi.scaled(24)));
    layout->addSpacing(dpi.scaled(8));
    layout->addWidget(m_closeToTrayCheckBox);
    layout->addLayout(indented(m_showCloseToTrayNotificationCheckBox, dpi.scaled(24)));
    layout->addStretch(1);

    loadConfig();
    // Needed after loadConfig(), which blocks the toggled signals that would otherwise bring the
    // enabled states up to date.
    updateEnabledStates();
}

SettingsWidget::~SettingsWidget() = default;

void SettingsWidget::loadConfig()
{
    const GeneralConfig general = GeneralConfig::getFrom(Config::global()->commonConfigSections());
    const QPair<MCheckBox *, bool> values[] = {
        {m_startAtSystemStartupCheckBox, general.m_startAtSystemStartup},
        {m_startMinimizedCheckBox, general.m_startMinimized},
        {m_closeToTrayCheckBox, general.m_closeToTray},
        {m_showCloseToTrayNotificationCheckBox, general.m_showCloseToTrayNotification},
    };
    for (const auto &value : values) {
        // Without the blocker the first box to change would run onToggled() and save the section
        // while the later boxes still show their old state.
        const QSignalBlocker blocker(value.first);
        value.first->setChecked(value.second);
    }
}

void SettingsWidget::updateEnabledStates()
{
    m_startMinimizedCheckBox->setEnabled(m_startAtSystemStartupCheckBox->isChecked());
    m_showCloseToTrayNotificationCheckBox->setEnabled(m_closeToTrayCheckBox->isChecked());
}

void SettingsWidget::onToggled()
{
    // setEnabled() emits no toggled, so this cannot call the handler again. Example: "Start
    // minimized" is on and the box above it is switched off; it turns grey, is still saved as on,
    // and is on when enabled again.
    updateEnabledStates();
    // A disabled box keeps and saves its own state.
    GeneralConfig general;
    general.m_startAtSystemStartup = m_startAtSystemStartupCheckBox->isChecked();
    general.m_startMinimized = m_startMinimizedCheckBox->isChecked();
    general.m_closeToTray = m_closeToTrayCheckBox->isChecked();
    general.m_showCloseToTrayNotification = m_showCloseToTrayNotificationCheckBox->isChecked();
    general.applyTo(Config::global());
}
