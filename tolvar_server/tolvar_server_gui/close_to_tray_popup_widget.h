#pragma once

#include "vudov_gui/mmenu.h"

class MCheckBox;
class QMainWindow;

// Explains that closing hides the main window to the tray; "Ok" stores
// whether to explain it again. Deleted when closed.
class CloseToTrayPopupWidget : public MMenu {
public:
    explicit CloseToTrayPopupWidget(QMainWindow *mainWindow);
    ~CloseToTrayPopupWidget() override;

    MCheckBox *checkBox() const { return m_checkBox; }
    QAction *okAction() const { return m_okAction; }

private:
    MCheckBox *m_checkBox;
    QAction *m_okAction;
};
