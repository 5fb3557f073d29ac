#pragma once

#include <QComboBox>
#include <QItemDelegate>

// The kit's combo box: its list uses the kit's thin scroll bars and paints
// its items with the kit palette.
class MComboBox : public QComboBox {
public:
    explicit MComboBox(QWidget *parent = nullptr);

    bool isFocusFrameShown() const { return m_isFocusFrameShown; }

private:
    bool m_isFocusFrameShown = true;
};

// Paints the items of an MComboBox's list with the box's kit palette.
class MComboBoxDelegate : public QItemDelegate {
public:
    MComboBoxDelegate(MComboBox *comboBox, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    virtual void adjustOption(QStyleOptionViewItem *option, const QModelIndex &index) const;

protected:
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect) const override;

private:
    MComboBox *m_comboBox;
};
