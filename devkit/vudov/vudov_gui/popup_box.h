#pragma once

#include <QWidget>

class MScrollArea;

// Shows itself as a card on a dimmed overlay over its window, at the cursor
// or centred. Closing the overlay deletes the box; deleting the box deletes
// the overlay.
class PopupBox : public QWidget {
    Q_OBJECT

public:
    explicit PopupBox(QWidget *parent = nullptr);

    // Over the box's window; a box without one uses the active window.
    void popup();
    void popupOver(QWidget *window);
    void setCentered(bool centered) { m_isCentered = centered; }
    // The card grows and shrinks with the box's content.
    void setFollowsContentSize(bool follows);

protected:
    bool event(QEvent *event) override;

private:
    MScrollArea *m_scrollArea = nullptr;
    // Desktop platforms open the box at the cursor.
    bool m_isCentered = false;
    bool m_followsContentSize = false;
};
