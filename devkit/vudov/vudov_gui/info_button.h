#pragma once

#include "vudov_gui/mbutton.h"
#include "vudov_gui/mbutton_style.h"

#include <QPointer>

// A small round icon button carrying a help text; a click opens the text in
// a box laid over the button's window.
class InfoButton : public MButton {
    Q_OBJECT

public:
    InfoButton(const QString &text, QWidget *parent);

    const QString &text() const { return m_text; }

public slots:
    void onClicked();

private:
    QString m_text;
};

// The light style with small margins, drawn fully rounded.
class InfoButtonStyle : public MButtonStyleLight {
public:
    static InfoButtonStyle *global();

    QMargins margins() const override;
    double cornerRadius() const override;
};

// The help text in the tool-tip colours, its bottom-right corner on the
// button's, shaped about twice as wide as high. It holds the mouse grab, so
// the next press anywhere only closes it.
class InfoButtonOverlay : public QWidget {
    Q_OBJECT

public:
    explicit InfoButtonOverlay(InfoButton *button);

    // A size for the height-for-width widget whose width:height is near the
    // ratio; (-1, -1), with a critical log line, when the widget has no
    // usable height for width.
    static QSize sizeForAspectRatio(const QWidget *widget, double ratio);

    // Never consumes the event.
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<InfoButton> m_button;
};
