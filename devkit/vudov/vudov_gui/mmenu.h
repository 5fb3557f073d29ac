#pragma once

#include "vudov_gui/popup_box.h"

class MAction;

namespace mmenu_impl {
class MMenuSection;
}

// A popup box of sections holding rows, titles and other widgets. A menu
// that is the child of another menu opens in that menu's place.
class MMenu : public PopupBox {
    Q_OBJECT

public:
    explicit MMenu(QWidget *parent = nullptr);

    // Triggering it opens the menu.
    MAction *menuAction() const { return m_menuAction; }
    void addTitle(const QString &title);
    void addWidget(QWidget *widget);
    // The last section, created when there is none.
    mmenu_impl::MMenuSection *lastSection();
    QList<mmenu_impl::MMenuSection *> sections() const;

public slots:
    void onMenuActionTriggered();

private:
    void rebuildLayout();

    MAction *m_menuAction;
};
