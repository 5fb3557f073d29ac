#pragma once

#include <QScrollArea>

// A frameless scroll area that takes its content's size hints as its own,
// mirrors the content's window title and uses the kit's thin scroll bars.
class MScrollArea : public QScrollArea {
    Q_OBJECT

public:
    MScrollArea(QWidget *widget, QWidget *parent);

    void setWidget(QWidget *widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int w) const override;
    bool hasHeightForWidth() const override;

protected:
    bool viewportEvent(QEvent *event) override;
};
