#include "vudov_gui/mscroll_bar.h"

#include "vudov_gui/dpi.h"
#include "vudov_gui/mpalette.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace {

// The area less its frame (and a table's horizontal header): the viewport's
// size with the bars over it.
QSize fullViewportSize(QAbstractScrollArea *area)
{
    QSize size = area->size() - QSize(2 * area->frameWidth(), 2 * area->frameWidth());
    if (auto *table = qobject_cast<QTableView *>(area))
        size.rheight() -= table->horizontalHeader()->height();
    return size;
}

void keepViewportFull(QAbstractScrollArea *area)
{
    const QSize size = fullViewportSize(area);
    if (area->viewport()->size() != size)
        area->viewport()->resize(size);
}

// The area lays its children out after the bar's filter saw its resize,
// and again whenever a bar shows or hides, each time making room for the
// bars; this gives the viewport its full size back right after.
class ViewportSizeKeeper : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Resize)
            return false;
        auto *viewport = qobject_cast<QWidget *>(watched);
        // Null while the area is being destroyed.
        auto *area = viewport ? qobject_cast<QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
        if (area && area->viewport() == viewport)
            keepViewportFull(area);
        return false;
    }
};

} // namespace

MScrollBar::MScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    updateStyleSheet();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(parent)) {
        area->installEventFilter(this);
        area->viewport()->installEventFilter(new ViewportSizeKeeper(this));
    }
}

void MScrollBar::updateStyleSheet()
{
    QString sheet = QStringLiteral("* {");
    sheet += orientation() == Qt::Vertical ? QStringLiteral("width") : QStringLiteral("height");
    sheet += QStringLiteral(": ") + QString::number(Dpi(this).scaled(14)) + QStringLiteral("px;");
    if (!m_isHovered)
        sheet += QStringLiteral(" background-color: transparent;");
    sheet += QStringLiteral("}");
    setStyleSheet(sheet);
}

QRectF MScrollBar::handleRect() const
{
    const bool vertical = orientation() == Qt::Vertical;
    const int thickness = vertical ? width() : height();
    const int length = vertical ? height() : width();
    const int track = length - 2 * thickness;
    if (thickness < 1 || track < 1 || maximum() < 1 || maximum() + track < 1)
        return QRectF();
    double handleLength = double(track) * track / (maximum() + track);
    double start = sliderPosition() * handleLength / track + thickness;
    const int minimumLength = Dpi(this).scaled(24);
    if (handleLength < minimumLength) {
        // Lengthened, the handle still ends at the track's end at the last
        // position.
        start -= (double(sliderPosition()) / maximum()) * (minimumLength - handleLength);
        handleLength = minimumLength;
    }
    if (vertical)
        return QRectF(0, start, width(), handleLength);
    return QRectF(start, 0, handleLength, height());
}

bool MScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(watched);
    if (!area) {
        // The bar's own area, half destroyed, still sends its last events.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isAncestorOf(this))
            qCritical("QScrollArea expected");
    } else if (event->type() == QEvent::Resize) {
        keepViewportFull(area);
    }
    return false;
}

void MScrollBar::enterEvent(QEvent *)
{
    m_isHovered = true;
    updateStyleSheet();
}

void MScrollBar::leaveEvent(QEvent *)
{
    m_isHovered = false;
    updateStyleSheet();
}

void MScrollBar::paintEvent(QPaintEvent *)
{
    const QRectF r = handleRect();
    if (r.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QColor(0, 0, 0, 0));
    painter.setOpacity(m_opacity + (m_isHovered ? 0.2 : 0.0));
    QColor brush = m_color;
    if (!brush.isValid()) {
        const QWidget *parent = parentWidget();
        const bool dark = !parent || MPalette::isLight(parent->palette().color(QPalette::Base).rgba());
        brush = dark ? Qt::black : Qt::white;
    }
    painter.setBrush(brush);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = Dpi(this).scaled(m_isHovered ? 8 : 3);
    const QRectF figure = orientation() == Qt::Vertical ? QRectF((r.width() - t) * 0.5, r.y(), t, r.height())
                                                        : QRectF(r.x(), (r.height() - t) * 0.5, r.width(), t);
    painter.drawRoundedRect(figure, t * 0.5, t * 0.5, Qt::AbsoluteSize);
}
