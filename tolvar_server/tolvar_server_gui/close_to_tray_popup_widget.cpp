/*
 * Builds a centered popup with an explanation, a check box and an Ok action. Ok writes the
 * notification setting if the check box changed it, then closes the popup; closing it another way
 * leaves the setting as it was. As closing deletes the popup, its destroyed signal can tell the
 * main window that the explanation is over.
 */
#include "tolvar_server_gui/close_to_tray_popup_widget.h"

#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/general_config.h"
#include "vudov_gui/action_widget.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/mcheck_box.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

CloseToTrayPopupWidget::CloseToTrayPopupWidget(QMainWindow *mainWindow)
    : MMenu(mainWindow)
    , m_checkBox(new MCheckBox(MCheckBox::CheckBox, QStringLiteral("Don't show this message again."), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setCentered(true);
    addTitle(QStringLiteral("Close Main Window"));

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    const Dpi dpi(content);
    layout->setContentsMargins(dpi.scaled(QMargins(14, 10, 14, 18)));
    layout->setSpacing(dpi.scaled(20));
    auto *label = new QLabel(QStringLiteral("The main window will be hidden in the system tray on the taskbar. The "
                                            "application will continue to run."),
                             content);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(m_checkBox);
    addWidget(content);

    // The action widget needs the action in its constructor, so the action starts without a parent
    // and is then handed to the widget, which deletes it.
    m_okAction = new QAction(QStringLiteral("Ok"), nullptr);
    auto *actionWidget = new ActionWidget(m_okAction);
    m_okAction->setParent(actionWidget);
    actionWidget->setAlignment(Qt::AlignHCenter);
    addWidget(actionWidget);

    connect(m_okAction, &QAction::triggered, this, [this] {
        // Read when Ok is triggered, not when the popup opens, so applyTo does not put back older
        // values of the other general settings.
        GeneralConfig general = GeneralConfig::getFrom(Config::global()->commonConfigSections());
        const bool showNotification = !m_checkBox->isChecked();
        if (showNotification != general.m_showCloseToTrayNotification) {
            general.m_showCloseToTrayNotification = showNotification;
            general.applyTo(Config::global());
        }
        close();
    });
}

CloseToTrayPopupWidget::~CloseToTrayPopupWidget() = default;
