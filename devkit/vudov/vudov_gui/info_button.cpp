/*
 * Shows a help text on demand: a click on the button creates an overlay as a child of the button's
 * window, sized from the wrapped text and placed against the button. The overlay filters the
 * events of button and window to follow their moves and resizes, and grabs the mouse until a press
 * deletes it. The button is held through a QPointer, so placing and painting stop once it is gone.
 */
#include "vudov_gui/info_button.h"

#include "vudov_gui/dpi.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/mpalette.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double OverlayAspectRatio = 2.0;
// Design pixels kept free at the window's top and left edges.
constexpr int WindowMargin = 4;

} // namespace

InfoButton::InfoButton(const QString &text, QWidget *parent)
    : MButton(parent)
    , m_text(text)
{
    setFocusPolicy(Qt::NoFocus);
    setSvgIcon(Glyphs::information());
    // One style object serves every InfoButton; the button does not own it.
    setButtonStyle(InfoButtonStyle::global());
    // The overlay opens once the click has been handled.
    connect(this, &QAbstractButton::clicked, this, &InfoButton::onClicked, Qt::QueuedConnection);
}

void InfoButton::onClicked()
{
    setCursor(Qt::ArrowCursor);
    auto *overlay = new InfoButtonOverlay(this);
    overlay->show();
    repaint();
}

InfoButtonStyle *InfoButtonStyle::global()
{
    static InfoButtonStyle style;
    return &style;
}

QMargins InfoButtonStyle::margins() const
{
    return QMargins(2, 2, 2, 2);
}

double InfoButtonStyle::cornerRadius() const
{
    // Deliberately larger than needed: MButton::paintEvent cuts the radius to half the shorter
    // side. A 16 pixel icon in a 20 pixel button asks for 16 and gets 10, a circle.
    return iconSize().width();
}

InfoButtonOverlay::InfoButtonOverlay(InfoButton *button)
    : QWidget(button->window())
    , m_button(button)
{
    auto *label = new QLabel(button->text(), this);
    // A QLabel has a height for width only when it wraps, and sizeForAspectRatio needs one.
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    QSize size = sizeForAspectRatio(label, OverlayAspectRatio);
    const QMargins margins = layout->contentsMargins();
    size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    // Must precede place(), which works from the current width and height.
    resize(size);
    place();
    button->installEventFilter(this);
    button->window()->installEventFilter(this);
    grabMouse();
    // With the mouse grabbed, the button would keep its hover look; the posted Leave clears it.
    QCoreApplication::postEvent(button, new QEvent(QEvent::Leave));
}

QSize InfoButtonOverlay::sizeForAspectRatio(const QWidget *widget, double ratio)
{
    if (!widget->hasHeightForWidth()) {
        qCritical("The target must implement QWidget::hasHeightForWidth");
        return QSize(-1, -1);
    }
    int w = 1024;
    double step = 0.1;
    QVector<QSize> tried;
    for (;;) {
        const int h = widget->heightForWidth(w);
        if (h <= 0) {
            qCritical() << "Wrong QWidget::heightForWidth():" << h;
            return QSize(-1, -1);
        }
        // Too wide narrows and too narrow widens, by a shrinking step: at ratio 2, 1024 x 20 gives
        // a factor of 0.9 and a next width of 921. A size seen before ends the search, as does the
        // step falling below 0.05, on the 70th pass at the latest.
        const double factor = double(w) / h > ratio ? 1 - step : 1 + step;
        const QSize size(w, h);
        if (tried.contains(size) || step < 0.05)
            return size;
        tried.append(size);
        w = int(w * factor);
        step *= 0.99;
    }
}

void InfoButtonOverlay::place()
{
    if (!m_button)
        return;
    const QPoint p = m_button->mapTo(parentWidget(), QPoint(0, 0));
    int left = p.x() + m_button->width() - width();
    int top = p.y() + m_button->height() - height();
    const int right = left + width() - 1;
    const int bottom = top + height() - 1;
    const int m = Dpi(this).scaled(WindowMargin);
    // Only the left and top edges move, so the box shrinks and keeps its bottom-right corner. With
    // left -130, right 69 and a margin of 4, it becomes 66 wide.
    left = qMax(left, m);
    top = qMax(top, m);
    setGeometry(QRect(QPoint(left, top), QPoint(right, bottom)));
}

bool InfoButtonOverlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        place();
        break;
    case QEvent::Destroy:
        // Only the button and the window are watched; the button is compared
        // by elimination, since it is a plain QWidget by now.
        if (watched != parentWidget()) {
            hide();
            deleteLater();
        }
        break;
    default:
        break;
    }
    return false;
}

void InfoButtonOverlay::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
    // Deferred, because this object's own handler is still running.
    deleteLater();
}

void InfoButtonOverlay::paintEvent(QPaintEvent *)
{
    if (!m_button)
        return;
    const QPalette &palette = MPalette::of(this)->qPalette();
    QPainter painter(this);
    painter.fillRect(rect(), palette.brush(QPalette::ToolTipBase));
    MPalette::drawFrame(palette.brush(QPalette::ToolTipText).color(), &painter);
}
