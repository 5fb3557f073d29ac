#pragma once

#include "vudov_gui/popup_box_section.h"

#include <QWidget>

namespace mmenu_impl {

// A card of menu rows in a column; every row carries a hairline at its
// top and a separator row is a filled band.
class MMenuSection : public PopupBoxSection {
    Q_OBJECT

public:
    explicit MMenuSection(QWidget *parent);

    void addWidget(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A centred, elided title row.
class MMenuTitleWidget : public QWidget {
public:
    MMenuTitleWidget(const QString &title, QWidget *parent);
};

} // namespace mmenu_impl
