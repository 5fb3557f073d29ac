/*
 * Stacks sections of titles and widgets in a popup and opens it when the menu's action is
 * triggered. New content goes into the last section, which is created on first use.
 */
#include "vudov_gui/mmenu.h"

#include "vudov_gui/dpi.h"
#include "vudov_gui/impl/mmenu_impl.h"
#include "vudov_gui/maction.h"
#include "vudov_gui/overlay_widget.h"

#include <QDebug>
#include <QVBoxLayout>

MMenu::MMenu(QWidget *parent)
    : PopupBox(parent)
    , m_menuAction(new MAction(QString(), this))
{
    setFollowsContentSize(true);
    connect(m_menuAction, &QAction::triggered, this, &MMenu::onMenuActionTriggered);
}

void MMenu::onMenuActionTriggered()
{
    if (auto *parentMenu = qobject_cast<MMenu *>(parent())) {
        // Deletion waits for the event loop, so the walk up from parentMenu below can still use
        // it.
        parentMenu->deleteLater();
        for (QObject *ancestor = parentMenu->parent(); ancestor; ancestor = ancestor->parent()) {
            if (auto *overlay = qobject_cast<OverlayWidget *>(ancestor)) {
                popupOver(overlay->parentWidget());
                return;
            }
        }
        // Without an overlay above, the menu still opens through the plain popup call.
        qCritical("OverlayWidget not found in parent chain");
    }
    popup();
}

void MMenu::addTitle(const QString &title)
{
    lastSection()->addWidget(new mmenu_impl::MMenuTitleWidget(title, nullptr));
}

void MMenu::addWidget(QWidget *widget)
{
    lastSection()->addWidget(widget);
}

QList<mmenu_impl::MMenuSection *> MMenu::sections() const
{
    return findChildren<mmenu_impl::MMenuSection *>(QString(), Qt::FindDirectChildrenOnly);
}

mmenu_impl::MMenuSection *MMenu::lastSection()
{
    const QList<mmenu_impl::MMenuSection *> all = sections();
    if (!all.isEmpty())
        return all.last();
    auto *section = new mmenu_impl::MMenuSection(this);
    // The new section is already a child of the menu, so the rebuilt column picks it up.
    rebuildLayout();
    return section;
}

void MMenu::rebuildLayout()
{
    // The old layout has to go before a new one can be installed; the child widgets survive and
    // are added again.
    delete layout();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Dpi(this).scaled(6));
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        column->addWidget(child);
}
