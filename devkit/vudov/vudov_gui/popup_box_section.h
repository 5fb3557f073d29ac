#pragma once

#include <QWidget>

// The base of the panels inside popup boxes and menus: filled with the
// palette's surface colour, following palette changes, clipped to a rounded
// box.
class PopupBoxSection : public QWidget {
public:
    explicit PopupBoxSection(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
