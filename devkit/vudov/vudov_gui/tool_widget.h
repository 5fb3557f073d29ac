#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class MButton;
class MLabel;
class ToolWindowTitleBar;

// Which tool is shown: tools with equal identities are shown once. Null when
// all three strings are null.
struct ToolWidgetIdentity {
    QString name;
    QString profile;
    QString instance;

    bool isNull() const { return name.isNull() && profile.isNull() && instance.isNull(); }
    bool operator==(const ToolWidgetIdentity &other) const
    {
        return name == other.name && profile == other.profile && instance == other.instance;
    }
    bool operator!=(const ToolWidgetIdentity &other) const { return !(*this == other); }
};

// Holds one content widget and shows it as a card with a title bar on a
// dimmed overlay over its parent's window, or in a tool window of its own.
// Closing the content deletes the tool widget.
class ToolWidget : public QWidget {
    Q_OBJECT

public:
    ToolWidget(QWidget *widget, QWidget *parent, const ToolWidgetIdentity &identity = ToolWidgetIdentity());
    // No content yet; the parent is the anchor's window.
    explicit ToolWidget(QWidget *anchor);

    void setWidget(QWidget *widget);
    QWidget *widget() const { return m_widget; }
    const ToolWidgetIdentity &identity() const { return m_identity; }
    void open();
    static QWidget *showInWindow(ToolWidget *toolWidget);

    void setTitleBarVisible(bool visible) { m_isTitleBarVisible = visible; }
    void setKeepsUiPrefs(bool keeps) { m_keepsUiPrefs = keeps; }
    void setUndockable(bool undockable) { m_isUndockable = undockable; }
    void setPrefersWindow(bool prefers) { m_prefersWindow = prefers; }
    void setMaximizedForced(bool forced) { m_isMaximizedForced = forced; }
    bool isUndockable() const { return m_isUndockable; }
    bool isClosable() const { return m_isClosable; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_parent;
    ToolWidgetIdentity m_identity;
    bool m_isTitleBarVisible = true;
    bool m_keepsUiPrefs = false;
    bool m_isUndockable = true;
    bool m_prefersWindow = false;
    bool m_isMaximizedForced = false;
    bool m_isClosable = true;
};

// A top-level window around a tool widget, placed over the window that was
// active when it was made, or at the cursor.
class ToolWindow : public QWidget {
    Q_OBJECT

public:
    ToolWindow(QWidget *widget, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *m_widget;
    QRect m_parentGeometry;
    // Only touch platforms give the window a title bar of its own.
    ToolWindowTitleBar *m_titleBar = nullptr;
};

class ToolWidgetTitleBar;

// The card of a tool widget on its overlay: a title bar over the tool.
class ToolWidgetFrame : public QWidget {
    Q_OBJECT

public:
    ToolWidgetFrame(QWidget *widget, QWidget *parent);

    ToolWidgetTitleBar *titleBar() const { return m_titleBar; }

public slots:
    void onUndockRequested();
    void onCloseRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    ToolWidgetTitleBar *m_titleBar;
};

// The card's title bar: the tool's title, undock and close.
class ToolWidgetTitleBar : public QWidget {
    Q_OBJECT

public:
    ToolWidgetTitleBar(QWidget *widget, QWidget *parent);

    MButton *undockButton() const { return m_undockButton; }
    MButton *closeButton() const { return m_closeButton; }
    void setMaximized(bool maximized);

signals:
    void closeRequested();
    void undockRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void layOut();

    MLabel *m_titleLabel;
    MButton *m_undockButton;
    MButton *m_closeButton;
    bool m_isMaximized = false;
};

// A tool window's own title bar, made only on touch platforms.
class ToolWindowTitleBar : public QWidget {
public:
    ToolWindowTitleBar(QWidget *widget, ToolWindow *window);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MLabel *m_titleLabel;
    MButton *m_closeButton;
};
