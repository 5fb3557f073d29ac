#pragma once

#include <QPointer>
#include <QWidget>

class QTimer;

// A dimmed layer over its parent (a main window's central widget) that
// hosts one widget: centred or at a position, at its preferred size within
// a margin, or filling the layer when that is too small or when forced.
// Closes on Escape and, when asked, on a click beside the hosted widget;
// Tab focus stays inside the hosted widget.
//
// Closing the overlay closes the hosted widget, which deletes itself on
// close; once the hosted widget is gone the overlay deletes itself too.
class OverlayWidget : public QWidget {
    Q_OBJECT

public:
    // The parent must not be null.
    explicit OverlayWidget(QWidget *parent);
    ~OverlayWidget() override;

    // (0, 0) centres the widget. A former hosted widget is deleted at once.
    void setHostedWidget(QWidget *widget, const QPoint &pos = QPoint());
    QWidget *hostedWidget() const { return m_hostedWidget; }
    void setMaximizedForced(bool value);
    void setClosesOnClickOutside(bool value) { m_closesOnClickOutside = value; }
    void setClosesOnEscape(bool value) { m_closesOnEscape = value; }
    bool isHostedWidgetCurrentlyMaximized() const { return m_isHostedWidgetCurrentlyMaximized; }
    int margin() const { return m_margin; }
    // Shows or hides the overlay's first direct MButton child.
    void setButtonVisible(bool visible);

    QRect hostedWidgetGeometry();
    void updateHostedWidgetGeometry();
    void coverParent();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void hostedWidgetCurrentlyMaximizedChanged(bool isHostedWidgetCurrentlyMaximized);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private slots:
    void onClicked(QPoint pos);

private:
    void onHostedWidgetDestroyed();

    QPointer<QWidget> m_hostedWidget;
    QPoint m_hostedWidgetPos;
    bool m_isMaximizedForced = false;
    bool m_isHostedWidgetCurrentlyMaximized = false;
    bool m_closesOnClickOutside = false;
    bool m_closesOnEscape = true;
    int m_margin;
    QPointer<QTimer> m_geometryTimer;
    bool m_isEscapePressed = false;
};
