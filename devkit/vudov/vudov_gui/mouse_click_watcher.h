#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>

class QMouseEvent;
class QWidget;

// Turns the mouse input of a widget into click, hover and pressed signals
// and, when asked, paints a translucent hover/pressed highlight under it. A
// child of the widget; a disabled widget's buttons are ignored.
class MouseClickWatcher : public QObject {
    Q_OBJECT

public:
    explicit MouseClickWatcher(QWidget *widget);
    ~MouseClickWatcher() override;

    bool isUnderMouse() const { return m_isUnderMouse; }
    bool isLeftButtonPressed() const { return m_isLeftButtonPressed; }
    const QColor &highlightColor() const { return m_highlightColor; }
    void setHighlightEnabled(bool enabled);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void leftButtonClicked(QPoint pos);
    void rightButtonClicked(QPoint pos);
    void underMouseChanged(bool isUnderMouse);
    void leftButtonPressedChanged(bool isLeftButtonPressed);
    void rightButtonPressedChanged(bool isRightButtonPressed);

private:
    void refreshHighlight();
    void setUnderMouse(bool under);
    bool onPress(QMouseEvent *event);
    bool onRelease(QMouseEvent *event);

    QWidget *m_widget;
    QColor m_highlightColor = Qt::transparent;
    bool m_emitsLeftClickOnPress = false;
    bool m_emitsRightClickOnPress = false;
    bool m_isHighlightEnabled = false;
    bool m_isUnderMouse = false;
    bool m_isLeftButtonPressed = false;
    bool m_isRightButtonPressed = false;
    // Gestures are grabbed only on touch platforms; a desktop build never
    // sets it.
    bool m_isTapAndHoldStarted = false;
};
