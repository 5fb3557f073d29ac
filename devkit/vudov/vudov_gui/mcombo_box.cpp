/*
 * Fits the drop-down list with its own scroll bars and a delegate that changes only the palette
 * and the focus frame, leaving the rest of the item drawing to QItemDelegate.
 */
#include "vudov_gui/mcombo_box.h"

#include "vudov_gui/mpalette.h"
#include "vudov_gui/mscroll_bar.h"

#include <QAbstractItemView>

MComboBox::MComboBox(QWidget *parent)
    : QComboBox(parent)
{
    QAbstractItemView *list = view();
    list->setVerticalScrollBar(new MScrollBar(Qt::Vertical, list));
    list->setHorizontalScrollBar(new MScrollBar(Qt::Horizontal, list));
    setItemDelegate(new MComboBoxDelegate(this, this));
}

MComboBoxDelegate::MComboBoxDelegate(MComboBox *comboBox, QObject *parent)
    : QItemDelegate(parent)
    , m_comboBox(comboBox)
{
}

void MComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The option is const, so adjustOption works on a copy; a subclass can override that hook
    // without repeating the painting.
    QStyleOptionViewItem adjusted = option;
    adjustOption(&adjusted, index);
    QItemDelegate::paint(painter, adjusted, index);
}

void MComboBoxDelegate::adjustOption(QStyleOptionViewItem *option, const QModelIndex &) const
{
    // Looked up on each paint, so no palette is cached here.
    option->palette = MPalette::of(m_comboBox)->qPalette();
}

void MComboBoxDelegate::drawFocus(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect) const
{
    if (m_comboBox->isFocusFrameShown())
        QItemDelegate::drawFocus(painter, option, rect);
}
