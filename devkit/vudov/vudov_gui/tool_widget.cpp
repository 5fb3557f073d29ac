/*
 * Wraps a content widget and shows it either as a card on an overlay or in a top-level window.
 * ToolWidget::open() first looks for a tool with an equal identity, and otherwise builds one of
 * the two shells around itself; undocking moves the same ToolWidget from its card into a window.
 * Close requests travel inwards, from shell to tool to content, with the outer close events
 * ignored, so the content can refuse. Destruction travels outwards through
 * destroyed-to-deleteLater connections, so a shell goes once its content is gone. Titles also flow
 * outwards, through windowTitleChanged.
 */
#include "vudov_gui/tool_widget.h"

#include "vudov_gui/dpi.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mbutton_style.h"
#include "vudov_gui/mlabel.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/mpalette_watcher.h"
#include "vudov_gui/overlay_widget.h"
#include "vudov_gui/typography.h"
#include "vudov_gui/widget_ui_prefs_keeper.h"
#include "vudov_gui/widget_util.h"
#include "vudov_gui/window_show_hide_repeater.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Desktop platforms: no stays-on-top tool windows with their own title bar,
// no back arrow on a maximized card.
constexpr bool IsTouchPlatform = false;

// Shared by both title bar classes. It opens a QPainter on the bar, so it may only be called from
// that bar's paintEvent().
void paintTitleBar(QWidget *bar)
{
    QPainter painter(bar);
    const MPalette *palette = MPalette::of(bar);
    painter.fillRect(bar->rect(), palette->qPalette().color(QPalette::Base));
    MPalette::drawFrameLines(palette->shadowLight(), 8, &painter);
}

MLabel *newTitleLabel(QWidget *widget, QWidget *parent)
{
    auto *label = new MLabel(widget->windowTitle(), parent);
    label->setElided(true);
    Typography::scaleWidgetFont(label, 1.25);
    // With the Ignored policy the text width no longer counts as a size hint, so a long title is
    // elided instead of widening the bar.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    QObject::connect(widget, &QWidget::windowTitleChanged, label, &MLabel::setText);
    return label;
}

MButton *newTitleButton(const SvgIcon &glyph, QWidget *parent)
{
    auto *button = new MButton(glyph, parent);
    button->setButtonStyle(MButtonStyleTitleBar::global());
    return button;
}

// Tab order has to be searched inside a scroll area's inner widget; an area without one, like any
// other widget, is its own root.
QWidget *focusRoot(QWidget *widget)
{
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            return area->widget();
    }
    return widget;
}

} // namespace

ToolWidget::ToolWidget(QWidget *widget, QWidget *parent, const ToolWidgetIdentity &identity)
    : QWidget(parent)
    , m_parent(parent)
    , m_identity(identity)
{
    if (widget)
        setWidget(widget);
    // The focus holder is noted now, before open() moves the focus, and gets it back when this
    // tool is destroyed. It is also the connection's context, so a focus holder destroyed earlier
    // takes the connection with it and the lambda does not run.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : parent;
    if (focus)
        connect(this, &QObject::destroyed, focus, [focus] { focus->setFocus(Qt::OtherFocusReason); });
}

ToolWidget::ToolWidget(QWidget *anchor)
    : ToolWidget(nullptr, WidgetUtil::windowOf(anchor))
{
}

void ToolWidget::setWidget(QWidget *widget)
{
    // Disconnect before deleting: the old content's destroyed signal would otherwise schedule this
    // tool widget for deletion in the middle of a swap.
    if (m_widget) {
        disconnect(m_widget, &QObject::destroyed, this, &QObject::deleteLater);
        delete m_widget.data();
    }
    m_widget = widget;
    // Without content the tool widget stays alive but empty: the size hints and closeEvent() then
    // fall back to the QWidget behaviour.
    if (!widget) {
        setWindowTitle(QString());
        return;
    }
    widget->setParent(this);
    // closeEvent() relies on this attribute: an accepted close must delete the content, because
    // its destroyed signal is what removes the tool widget.
    widget->setAttribute(Qt::WA_DeleteOnClose);
    connect(widget, &QObject::destroyed, this, &QObject::deleteLater);
    // Inside a scroll area the real content may delete itself and leave the area standing. This
    // link passes the deletion on to the area, and the connection above passes it on to the tool
    // widget.
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            connect(area->widget(), &QObject::destroyed, area, &QObject::deleteLater);
    }
    connect(widget, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    setWindowTitle(widget->windowTitle());
    setFocusProxy(widget);
    // A widget holds one layout at a time, so the old one must go before the new one can be
    // installed. Deleting a layout leaves the widgets it managed alone.
    delete layout();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(widget);
}

QSize ToolWidget::sizeHint() const
{
    return m_widget ? m_widget->sizeHint() : QWidget::sizeHint();
}

QSize ToolWidget::minimumSizeHint() const
{
    return m_widget ? m_widget->minimumSizeHint() : QWidget::minimumSizeHint();
}

// The content decides whether to close. The event is ignored here because accepting it would hide
// the tool widget even when the content's own closeEvent() refuses.
void ToolWidget::closeEvent(QCloseEvent *event)
{
    if (!m_widget) {
        QWidget::closeEvent(event);
        return;
    }
    // The content deletes itself, and with it this tool widget.
    event->ignore();
    m_widget->close();
}

void ToolWidget::open()
{
    // Tools with a null identity skip the search, so two anonymous tools can be open side by side.
    if (!m_identity.isNull()) {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *other = qobject_cast<ToolWidget *>(widget);
            if (!other || other == this || other->m_identity != m_identity)
                continue;
            WidgetUtil::showAndActivate(other->window());
            other->setFocus(Qt::PopupFocusReason);
            // The tool already on show replaces this one. Deletion is deferred because open() is
            // still running on this object; callers must not keep the pointer past the return to
            // the event loop.
            deleteLater();
            return;
        }
    }
    // Desktop platforms, Linux among them, honour the window preference.
    if (!m_parent || m_prefersWindow) {
        showInWindow(this);
    } else {
        // The frame's constructor reparents this tool widget into the card and builds the title
        // bar from the tool's current flags, so setters such as setUndockable() must be called
        // before open().
        auto *overlay = new OverlayWidget(m_parent);
        auto *frame = new ToolWidgetFrame(this, nullptr);
        frame->titleBar()->setVisible(m_isTitleBarVisible);
        overlay->setHostedWidget(frame, QPoint());
        overlay->setMaximizedForced(m_isMaximizedForced);
        overlay->setButtonVisible(m_isClosable);
        overlay->setClosesOnEscape(m_isClosable);
        connect(overlay, &OverlayWidget::hostedWidgetCurrentlyMaximizedChanged, frame->titleBar(),
                &ToolWidgetTitleBar::setMaximized);
        // The signal reports changes only, so the state reached by the calls above is read once by
        // hand.
        frame->titleBar()->setMaximized(overlay->isHostedWidgetCurrentlyMaximized());
    }
    setFocus(Qt::PopupFocusReason);
}

// Serves both open() and undocking: the ToolWindow constructor puts the tool into its own layout,
// which takes it out of whatever parent it had. The window is returned so that the caller can set
// its geometry.
QWidget *ToolWidget::showInWindow(ToolWidget *toolWidget)
{
    auto *window = new ToolWindow(toolWidget, nullptr);
    const ToolWidgetIdentity &identity = toolWidget->m_identity;
    if (!identity.isNull() && toolWidget->m_keepsUiPrefs) {
        // A name "log" with instance "2" gives "log[2]", and with an empty instance plain "log",
        // so instances of one tool get different names.
        const QString name = identity.instance.isEmpty()
                                 ? identity.name
                                 : identity.name + QStringLiteral("[") + identity.instance + QStringLiteral("]");
        new WidgetUiPrefsKeeper(identity.profile, name, window);
    }
    // The window shows and hides with its parent's window.
    if (toolWidget->m_parent)
        WindowShowHideRepeater::of(toolWidget->m_parent->window())->addSlaveWindow(window);
    WidgetUtil::showAndActivate(window);
    return window;
}

ToolWindow::ToolWindow(QWidget *widget, QWidget *parent)
    : QWidget(parent)
    , m_widget(widget)
{
    // Read before this window is shown, since activating it would change the answer. The rectangle
    // stays null when none of the application's windows is active, which selects placement at the
    // cursor below.
    if (QWidget *active = QApplication::activeWindow())
        m_parentGeometry = active->frameGeometry();
    // CustomizeWindowHint switches off the default title bar hints, so the buttons have to be
    // listed one by one.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                            | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    if (IsTouchPlatform)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    // A ToolWidget with content ignores its close event, so this attribute matters only when the
    // event is accepted, as by an empty one.
    widget->setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(widget->windowTitle());
    if (IsTouchPlatform)
        m_titleBar = new ToolWindowTitleBar(widget, this);
    new MPaletteWatcher(this);
    connect(widget, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(widget, &QObject::destroyed, this, &QObject::deleteLater);
    delete layout();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_titleBar)
        column->addWidget(m_titleBar, 0, Qt::AlignTop);
    column->addWidget(widget);
    // Lets the user shrink the window below the minimum size the layout would otherwise impose.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    // Needs the filled layout, and must come before frameGeometry(), whose size the centring below
    // uses.
    adjustSize();
    const QRect g = frameGeometry();
    QPoint pos;
    QScreen *screen = nullptr;
    if (m_parentGeometry.isNull()) {
        const QPoint cursor = QCursor::pos();
        pos = QPoint(cursor.x() - g.width() / 2, cursor.y() - g.height() / 2);
        screen = QGuiApplication::screenAt(cursor);
    } else {
        // Centres on the active window: with its left edge at 100, its width 800 and a tool 400
        // wide, x is 100 + (800 - 400) / 2 = 300.
        pos = QPoint(m_parentGeometry.left() + (m_parentGeometry.width() - g.width()) / 2,
                     m_parentGeometry.top() + (m_parentGeometry.height() - g.height()) / 2);
        screen = QGuiApplication::screenAt(m_parentGeometry.center());
    }
    // The point looked up may lie outside every screen, for example when the active window is
    // mostly dragged off the desktop.
    if (!screen)
        screen = this->screen();
    // QRect::right() is left + width - 1, hence the + 1 below. On a screen 1920 wide starting at
    // 0, a window 400 wide wanted at 1700 moves to 1520; one 2000 wide would get at most -80 and
    // is raised to 0.
    const QRect available = screen->availableGeometry();
    // The left and top limits win for a window larger than the screen.
    pos.setX(qMax(qMin(pos.x(), available.right() + 1 - g.width()), available.left()));
    pos.setY(qMax(qMin(pos.y(), available.bottom() + 1 - g.height()), available.top()));
    move(pos);
}

// Escape arrives here only when the focused child leaves it unhandled. It takes the same path as
// the window's close button, so the content can still refuse.
void ToolWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The window never closes by itself: it passes the request on and disappears when the widget's
// destroyed signal arrives.
void ToolWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    m_widget->close();
}

// Keeps Tab cycling inside the tool. The result is true even when no target is found, so Qt treats
// the key as handled.
bool ToolWindow::focusNextPrevChild(bool next)
{
    QWidget *root = focusRoot(m_widget);
    if (QWidget *widget = WidgetUtil::nextFocusWidget(root, nullptr, next, true))
        widget->setFocus(Qt::TabFocusReason);
    return true;
}

ToolWidgetFrame::ToolWidgetFrame(QWidget *widget, QWidget *parent)
    : QWidget(parent)
    , m_widget(widget)
    , m_titleBar(new ToolWidgetTitleBar(widget, this))
{
    connect(widget, &QObject::destroyed, this, &QObject::deleteLater);
    connect(m_titleBar, &ToolWidgetTitleBar::undockRequested, this, &ToolWidgetFrame::onUndockRequested);
    connect(m_titleBar, &ToolWidgetTitleBar::closeRequested, this, &ToolWidgetFrame::onCloseRequested);
    setFocusProxy(widget);
    setPalette(widget->palette());
    auto *column = new QVBoxLayout(this);
    // The one-pixel margin leaves room for the outline drawn in paintEvent().
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    column->addWidget(widget);
}

// The tool can already be gone here, because the frame outlives it until its deferred deletion
// runs.
void ToolWidgetFrame::onCloseRequested()
{
    if (!m_widget)
        return;
    m_widget->setAttribute(Qt::WA_DeleteOnClose);
    m_widget->close();
}

void ToolWidgetFrame::onUndockRequested()
{
    auto *toolWidget = qobject_cast<ToolWidget *>(m_widget);
    if (!toolWidget)
        return;
    // Measured before showInWindow() reparents the tool, after which its position and size would
    // be those inside the new window.
    QRect geometry(toolWidget->mapToGlobal(toolWidget->pos()), toolWidget->size());
    geometry.translate(0, -Dpi(this).scaled(32));
    ToolWidget::showInWindow(toolWidget)->setGeometry(geometry);
    // The tool has left this frame by now, so it is not deleted along with it. Deferred because
    // the click being handled comes from a button inside the frame.
    deleteLater();
}

void ToolWidgetFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const MPalette *palette = MPalette::of(this);
    painter.fillRect(rect(), palette->qPalette().color(QPalette::Window));
    // A card that fills its parent gets no outline. drawRect() with a one-pixel pen covers one
    // pixel more than the given width, hence the - 1.
    if (parentWidget() && size() != parentWidget()->size()) {
        painter.setPen(palette->frameLine());
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
}

ToolWidgetTitleBar::ToolWidgetTitleBar(QWidget *widget, QWidget *parent)
    : QWidget(parent)
    , m_titleLabel(newTitleLabel(widget, this))
    , m_undockButton(newTitleButton(Glyphs::windowUndock(), this))
    , m_closeButton(newTitleButton(Glyphs::windowClose(), this))
{
    auto *toolWidget = qobject_cast<ToolWidget *>(widget);
    m_closeButton->setVisible(toolWidget ? toolWidget->isClosable() : true);
    // Undocking needs a ToolWidget with an identity; onUndockRequested() does nothing for other
    // widgets.
    m_undockButton->setVisible(!IsTouchPlatform && toolWidget && toolWidget->isUndockable()
                               && !toolWidget->identity().isNull());
    connect(m_undockButton, &QAbstractButton::clicked, this, &ToolWidgetTitleBar::undockRequested);
    connect(m_closeButton, &QAbstractButton::clicked, this, &ToolWidgetTitleBar::closeRequested);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    layOut();
}

void ToolWidgetTitleBar::setMaximized(bool maximized)
{
    if (m_isMaximized == maximized)
        return;
    m_isMaximized = maximized;
    layOut();
}

// Rebuilds the row from scratch because the order of the buttons depends on the state. The label
// and buttons are children of the bar, so they survive the deletion of the old layout.
void ToolWidgetTitleBar::layOut()
{
    delete layout();
    const Dpi dpi(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(dpi.scaled(6));
    if (m_isMaximized && IsTouchPlatform) {
        m_closeButton->setSvgIcon(Glyphs::arrowLeft());
        row->addWidget(m_closeButton);
        row->addWidget(m_titleLabel, 1, Qt::AlignVCenter);
        row->addWidget(m_undockButton);
    } else {
        m_closeButton->setSvgIcon(Glyphs::windowClose());
        row->addSpacing(dpi.scaled(10));
        row->addWidget(m_titleLabel, 1, Qt::AlignVCenter);
        row->addWidget(m_undockButton);
        row->addWidget(m_closeButton);
    }
}

void ToolWidgetTitleBar::paintEvent(QPaintEvent *)
{
    paintTitleBar(this);
}

// The title follows the wrapped widget, while the bar belongs to the window and is deleted with
// it.
ToolWindowTitleBar::ToolWindowTitleBar(QWidget *widget, ToolWindow *window)
    : QWidget(window)
    , m_titleLabel(newTitleLabel(widget, this))
    , m_closeButton(newTitleButton(Glyphs::windowClose(), this))
{
    connect(m_closeButton, &QAbstractButton::clicked, window, &QObject::deleteLater);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const int s = Dpi(this).scaled(6);
    if (IsTouchPlatform) {
        row->addWidget(m_closeButton);
        row->addStretch();
        row->addSpacing(s);
        row->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
        row->addSpacing(s);
        row->addStretch();
    } else {
        row->addSpacing(s);
        row->addWidget(m_titleLabel);
        row->addSpacing(s);
        row->addStretch();
        row->addWidget(m_closeButton);
    }
}

void ToolWindowTitleBar::paintEvent(QPaintEvent *)
{
    paintTitleBar(this);
}
