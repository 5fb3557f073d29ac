/*
 * Paints a push button from a style object and caches the icon and text as one image. Layout and
 * painting both go through content(), which looks up the current stateKey() and calls
 * renderContent() only on a miss; the panel behind the image is drawn anew on each paint. Changes
 * to text, icon, style or palette empty the cache, because the key does not cover them. An
 * attached action drives the button through matchToAction(), called when the action changes and
 * when the button is shown.
 */
#include "vudov_gui/mbutton.h"

#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/maction.h"
#include "vudov_gui/mbutton_style.h"
#include "vudov_gui/mpalette.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>

MButton::MButton(const SvgIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(parent)
    , m_svgIcon(icon)
    , m_style(MButtonStyleBase::defaultStyle())
{
    clearRenderCache();
    updateGeometry();
    update();
    QPushButton::setText(text);
    // Maximum stops layouts from stretching the button beyond its size hint, and minimumSizeHint()
    // returns that same size, so it does not shrink either.
    setSizePolicy(QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum));
    // The next paint renders afresh; the palette's own change repaints.
    connect(MPalette::of(this), &MPalette::changed, this, [this] { clearRenderCache(); });
    connect(MButtonStyleBase::defaultStyle(), &MButtonStyleBase::changed, this, [this] { update(); });
}

MButton::MButton(const SvgIcon &icon, QWidget *parent)
    : MButton(icon, QString(), parent)
{
}

MButton::MButton(QWidget *parent)
    : MButton(SvgIcon(), QString(), parent)
{
}

MButton::~MButton()
{
    // An action parented elsewhere belongs to someone else and is left alone. The QPointer is null
    // if the action has already died.
    if (m_action && m_action->parent() == this)
        delete m_action.data();
}

void MButton::setSvgIcon(const SvgIcon &icon)
{
    m_svgIcon = icon;
    refresh();
}

// The style must not be null and must stay alive while it is set: measuring and painting use it
// without a check.
void MButton::setButtonStyle(MButtonStyleBase *style)
{
    if (m_style)
        disconnect(m_style, &MButtonStyleBase::changed, this, &MButton::refresh);
    m_style = style;
    connect(m_style, &MButtonStyleBase::changed, this, &MButton::refresh);
    refresh();
}

void MButton::setText(const QString &text)
{
    // Cleared first, since the key holds no text and a size hint taken afterwards would otherwise
    // measure the old image.
    clearRenderCache();
    QPushButton::setText(text);
}

// Renders nothing itself; the next size hint or paint fills the cache again.
void MButton::refresh()
{
    clearRenderCache();
    updateGeometry();
    update();
}

// Enabled and hovered gives 1 + 8 = 9, and holding the mouse down adds 16 for 25. A new state that
// alters the content needs its own bit, or content() would return the image of another state.
int MButton::stateKey() const
{
    int key = 0;
    if (isEnabled())
        key |= 1 << 0;
    if (isChecked())
        key |= 1 << 1;
    if (hasFocus())
        key |= 1 << 2;
    if (testAttribute(Qt::WA_UnderMouse))
        key |= 1 << 3;
    if (isDown())
        key |= 1 << 4;
    if (MPalette::of(this)->isDark())
        key |= 1 << 5;
    return key;
}

QImage MButton::renderIcon() const
{
    // The button's own icon wins; the action's is used only when there is none.
    const SvgIcon &icon = m_svgIcon.isNull() && m_action ? MAction::svgIconOf(m_action) : m_svgIcon;
    if (icon.isNull())
        return QImage();
    QImage image = icon.toImage(QSizeF(m_style->iconSize()), Dpi(this));
    // Glyphs are grayscale drawings and take the text's colour.
    if (image.isGrayscale())
        image = ColorAdjustment(0, 0, 0, m_style->textColor(this)).apply(image);
    // A valid icon colour from the style is applied last, to coloured icons as well.
    const QColor iconColor = m_style->iconColor(this);
    if (iconColor.isValid())
        image = ColorAdjustment(0, 0, 0, iconColor).apply(image);
    // At ratio 1 the painter in renderContent() copies pixel for pixel; the real ratio is set once
    // on the finished image.
    image.setDevicePixelRatio(1.0);
    return image;
}

QImage MButton::renderContent() const
{
    ++m_contentRenders;
    const double ratio = devicePixelRatioF();
    const QImage icon = renderIcon();
    QImage text;
    const QString shown = m_showText ? this->text() : QString();
    if (!shown.isEmpty()) {
        text = MPalette::renderText(shown, m_style->font(this), m_style->textColor(this), ratio);
        text.setDevicePixelRatio(1.0);
    }
    const bool above = m_style->iconAboveText();
    // All sizes here are physical pixels. A 20 x 20 icon beside a 40 x 16 text gets a gap of 8 and
    // an image of 68 x 20; with the icon above, the gap is 2 and the image 40 x 38. Without an
    // icon, or without a text, the gap is 0.
    int spacing = icon.width() == 0 ? 0 : text.height() / 2;
    if (above)
        spacing /= 4;
    const QSize size = above ? QSize(qMax(text.width(), icon.width()), text.height() + spacing + icon.height())
                             : QSize(text.width() + spacing + icon.width(), qMax(text.height(), icon.height()));
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const int w = size.width();
    const int h = size.height();
    if (!icon.isNull()) {
        QPoint at(0, (h - icon.height()) / 2);
        if (text.isNull())
            at = QPoint((w - icon.width()) / 2, (h - icon.height()) / 2);
        else if (above)
            at = QPoint((w - icon.width()) / 2, 0);
        painter.drawImage(at, icon);
    }
    if (!text.isNull()) {
        // Slightly above the centre, where the eye expects it.
        const QPoint at = above ? QPoint(0, icon.height() + spacing)
                                : QPoint(icon.width() + spacing, int((h - text.height() * 1.1) * 0.5));
        painter.drawImage(at, text);
    }
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage MButton::content() const
{
    const int key = stateKey();
    for (const CacheEntry &entry : qAsConst(m_renderCache))
        if (entry.stateKeys.contains(key))
            return entry.image;
    const QImage image = renderContent();
    // A different state often looks the same, so an equal image only gains another key instead of
    // a second entry. The pixel comparison is paid on a miss only.
    for (CacheEntry &entry : m_renderCache) {
        if (entry.image == image) {
            entry.stateKeys.append(key);
            return image;
        }
    }
    m_renderCache.append(CacheEntry {{key}, image});
    return image;
}

QSize MButton::sizeHint() const
{
    // Measures the image for the current state, which may render and cache it. Its physical size
    // is divided by the pixel ratio, so 68 pixels at ratio 2 count as 34.
    const QImage image = content();
    QSize size;
    if (!image.isNull())
        size =
            QSize(qRound(image.width() / image.devicePixelRatio()), qRound(image.height() / image.devicePixelRatio()));
    else
        size = QSize(0, 0);
    const Dpi dpi(this);
    const QMargins margins = dpi.scaled(m_style->margins());
    size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    return size.expandedTo(dpi.scaled(m_style->minimumSize()));
}

QSize MButton::minimumSizeHint() const
{
    return sizeHint();
}

void MButton::paintEvent(QPaintEvent *)
{
    const Dpi dpi(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double w = dpi.scaled(m_style->borderWidth());
    // Focus thickens an existing border to at least 2 design pixels; a borderless style stays
    // borderless.
    if (hasFocus() && w > 0)
        w = qMax(w, dpi.scaled(2.0));
    const double radius = dpi.scaled(m_style->cornerRadius());
    if (w > 0) {
        QPen pen(hasFocus() ? palette().color(QPalette::Highlight) : m_style->borderColor(this));
        pen.setWidthF(w);
        painter.setPen(pen);
    } else {
        painter.setPen(QPen(QColor(0, 0, 0, 0)));
    }
    painter.setBrush(m_style->backgroundColor(this));
    // The pen straddles the outline, so the panel is inset by half its width. A border of 2 on a
    // width of 100 runs from 1 to 99 and paints up to both edges without being clipped.
    const QRectF panel(w / 2, w / 2, width() - w, height() - w);
    // Half the shorter side is the largest radius that fits. The absolute value keeps the upper
    // bound from going below 0 when the widget is smaller than its border.
    const double limit = qAbs(qMin(width() - w, height() - w) / 2);
    const double r = qBound(0.0, radius, limit);
    painter.drawRoundedRect(panel, r, r);
    painter.setBrush(Qt::NoBrush);

    const QImage image = content();
    if (image.isNull())
        return;
    const double ratio = image.devicePixelRatio();
    const int x = int(width() / 2.0 - image.width() / ratio / 2);
    const int y = int(height() / 2.0 - image.height() / ratio / 2);
    painter.drawImage(QPoint(x, y), image);
}

// Copies the action's state onto the button. The text is taken over only when m_textFromAction is
// set; without an action it logs and changes nothing.
void MButton::matchToAction()
{
    if (!m_action) {
        qCritical("m_action == nullptr");
        return;
    }
    setEnabled(m_action->isEnabled());
    setVisible(m_action->isVisible());
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
    setToolTip(m_action->toolTip());
    if (m_textFromAction) {
        clearRenderCache();
        QPushButton::setText(m_action->text());
    }
    refresh();
}

void MButton::onActionDestroyed()
{
    // The last text stays, but the refresh is needed because the icon may have come from the
    // action.
    m_textFromAction = false;
    refresh();
}

bool MButton::eventFilter(QObject *watched, QEvent *event)
{
    if (m_action && watched == m_action && event->type() == QEvent::ActionChanged)
        matchToAction();
    // Only observes, so the action still handles its own event.
    return false;
}

void MButton::mousePressEvent(QMouseEvent *event)
{
    if (m_clickOnPress) {
        event->accept();
        // The base handler is skipped, so the button is never marked as pressed and the release
        // does not click a second time.
        click();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void MButton::keyPressEvent(QKeyEvent *event)
{
    // A default or auto-default push button clicks on Return by itself;
    // clicking again would act twice.
    const bool clickedAlready = autoDefault() || isDefault();
    QPushButton::keyPressEvent(event);
    if (clickedAlready)
        return;
    // Keypad Enter carries the keypad modifier, so each key is tested with its own. Other
    // combinations, such as Shift+Return, do not click.
    const bool returnKey = event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier;
    const bool enterKey = event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier;
    if (returnKey || enterKey)
        click();
}

void MButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    if (m_style->borderWidth() == 0)
        setCursor(Qt::PointingHandCursor);
    // Hover is part of the state key, so the repaint may pick another cached image.
    update();
}

void MButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (m_style->borderWidth() == 0)
        setCursor(Qt::ArrowCursor);
    update();
}

void MButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    if (m_action) {
        // Undoes the block set in hideEvent() before the button catches up with the action's
        // state.
        m_action->blockSignals(false);
        matchToAction();
    }
}

void MButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    // Only the button's own action is silenced, since others may listen to a shared one. Blocking
    // stops signals but not events, so eventFilter() still sees changes.
    if (m_action && m_action->parent() == this)
        m_action->blockSignals(true);
}

bool MButton::hitButton(const QPoint &pos) const
{
    // The whole rectangle is clickable, including the corners outside the rounded panel.
    return rect().contains(pos);
}
