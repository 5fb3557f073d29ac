/*
 * Draws text from one long-lived QTextLayout and answers size queries from temporary ones, so
 * measuring never disturbs the lines on screen. Changes to the text, font or elision go through
 * invalidate, which drops the cached sizes and marks the lines stale; the next paintEvent lays
 * them out again. The format ranges are computed from m_layout, so updateFormats has to run after
 * its text or font is set.
 */
#include "vudov_gui/mlabel.h"

#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/typography.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextOption>

#include <cmath>

namespace {

// Marks an unused cache slot. The lookup also requires a height of at least 0, so even a query for
// width −1 cannot match it.
const QPair<int, int> EmptyEntry(-1, -1);

const QString Ellipsis = QStringLiteral("...");

// Lays the layout out in lines: breaks start new lines when multi-line, and
// wrapped lines keep to the width (−1: unlimited).
void buildTextLayout(QTextLayout &layout, bool isMultiLine, bool isWordWrap, int maxLineCount, int width,
                     const QList<QTextLayout::FormatRange> &formats)
{
    layout.setCacheEnabled(true);
    layout.setFormats(formats.toVector());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(isWordWrap    ? QTextOption::WordWrap
                       : isMultiLine ? QTextOption::WrapAnywhere
                                     : QTextOption::NoWrap);
    if (!isMultiLine)
        option.setFlags(QTextOption::AddSpaceForLineAndParagraphSeparators);
    layout.setTextOption(option);

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QString text = layout.text();
    layout.beginLayout();
    const int lineHeight = QFontMetrics(layout.font()).height();
    double y = 0.0;
    for (int i = 0;; ++i) {
        // A limit of 0 means no limit; text past the limit gets no line and is not drawn.
        if (maxLineCount > 0 && i >= maxLineCount)
            break;
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setPosition(QPointF(0, y));
        y += lineHeight;
        const int start = line.textStart();
        // In multi-line text the line takes in its break, so the next one starts after it. For
        // "ab\ncd" the first line has length 2 - 0 + 1 = 3 and the second starts at 3 with length
        // 2. The pattern tries "\r\n" first, so that pair counts as one break.
        int length = text.size() - start;
        if (isMultiLine) {
            const QRegularExpressionMatch match = lineBreak.match(text, start);
            if (match.hasMatch())
                length = match.capturedStart() - start + match.capturedLength();
        }
        line.setNumColumns(length);
        // The line must first hold its full run of text before its natural width can be measured.
        // If that is too wide, setting the width shortens it, and the next createLine continues
        // with the remainder.
        if (length != 0 && isWordWrap && width > 0 && width < line.naturalTextWidth())
            line.setLineWidth(width);
    }
    layout.endLayout();
}

} // namespace

MLabel::MLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QTextLayout(text, font(), this))
{
    // Default pairs are (0, 0), which would pass for a cached height of 0 at width 0.
    for (auto &entry : m_heightForWidthCache)
        entry = EmptyEntry;
    updateFormats();
    connect(MPalette::of(this), &MPalette::changed, this, QOverload<>::of(&QWidget::update));
}

MLabel::MLabel(QWidget *parent)
    : MLabel(QString(), parent)
{
}

MLabel::~MLabel()
{
    // QTextLayout is not a QObject, and the widget passed to it is only a paint device, so nothing
    // else frees it.
    delete m_layout;
}

QString MLabel::text() const
{
    return m_layout->text();
}

void MLabel::setText(const QString &text)
{
    if (text == m_layout->text())
        return;
    m_layout->setText(text);
    updateFormats();
    invalidate();
    emit textChanged();
}

void MLabel::clear()
{
    if (!text().isEmpty())
        setText(QString());
}

void MLabel::setTextColor(const QColor &textColor)
{
    // Colour does not affect the lines or the sizes, so a repaint is enough here and in
    // setContrastLevel.
    if (textColor == m_textColor)
        return;
    m_textColor = textColor;
    update();
}

void MLabel::setContrastLevel(int level)
{
    m_contrastLevel = level;
    update();
}

void MLabel::setElided(bool elided)
{
    if (elided == m_isElided)
        return;
    m_isElided = elided;
    invalidate();
}

void MLabel::invalidate()
{
    m_isLayoutValid = false;
    m_sizeHintCache = QSize(-1, -1);
    m_minimumSizeHintCache = QSize(-1, -1);
    for (auto &entry : m_heightForWidthCache)
        entry = EmptyEntry;
    m_ellipsisWidth = 0;
    // Tells the parent layout to ask for the size hints again, now that the cached ones are gone.
    updateGeometry();
    update();
}

void MLabel::updateFormats()
{
    m_formats = Typography::global().emojiFormatRanges(*m_layout);
}

bool MLabel::event(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The layout holds its own font and does not follow the widget's.
        m_layout->setFont(font());
        updateFormats();
        invalidate();
        setMinimumHeight(QFontMetrics(font()).height());
    }
    return QWidget::event(event);
}

void MLabel::resizeEvent(QResizeEvent *event)
{
    // Only wrapped lines depend on the width; elision is worked out afresh in each paint.
    if (m_isWordWrap && event->size().width() != event->oldSize().width()) {
        m_isLayoutValid = false;
        update();
    }
    QWidget::resizeEvent(event);
}

int MLabel::ellipsisWidth() const
{
    if (m_ellipsisWidth <= 0)
        m_ellipsisWidth = QFontMetrics(font()).horizontalAdvance(Ellipsis);
    return m_ellipsisWidth;
}

void MLabel::layOut(QTextLayout &layout, bool wordWrap, int width, const QList<QTextLayout::FormatRange> &formats) const
{
    buildTextLayout(layout, m_isMultiLine, wordWrap, m_maxLineCount, width, formats);
}

int MLabel::sizeLayoutWidth() const
{
    QTextLayout layout(text(), font(), const_cast<MLabel *>(this));
    ++m_sizeLayoutCount;
    layOut(layout, false, -1, m_formats);
    // Rounded up, since a label even a fraction narrower than its text would be elided: 40.2 gives
    // 41.
    return int(std::ceil(layout.boundingRect().width()));
}

QSize MLabel::sizeHint() const
{
    if (m_sizeHintCache.width() >= 0 && m_sizeHintCache.height() >= 0)
        return m_sizeHintCache;
    const QFontMetrics metrics(font());
    // The height is one font line however many lines the text has; an empty label keeps that
    // height with zero width.
    m_sizeHintCache = QSize(text().isEmpty() ? 0 : sizeLayoutWidth(), metrics.height());
    return m_sizeHintCache;
}

QSize MLabel::minimumSizeHint() const
{
    if (m_minimumSizeHintCache.width() >= 0 && m_minimumSizeHintCache.height() >= 0)
        return m_minimumSizeHintCache;
    const QFontMetrics metrics(font());
    int width = 0;
    if (text().isEmpty()) {
        width = 0;
    } else if (m_isElided) {
        // An elided label may shrink until only the dots are left. A wrapping one needs its widest
        // word, so "foo-bar baz" measures foo, bar and baz separately.
        width = ellipsisWidth();
    } else if (m_isWordWrap) {
        static const QRegularExpression wordBreak(QStringLiteral("\\s|\\W"));
        const QStringList words = text().split(wordBreak, Qt::SkipEmptyParts);
        for (const QString &word : words)
            width = qMax(width, metrics.horizontalAdvance(word));
    } else {
        width = sizeLayoutWidth();
    }
    m_minimumSizeHintCache = QSize(width, metrics.height());
    return m_minimumSizeHintCache;
}

int MLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    if (text().isEmpty())
        return metrics.height();
    int found = -1;
    for (int i = 0; i < HeightForWidthEntries; ++i)
        if (m_heightForWidthCache[i].first == width && m_heightForWidthCache[i].second >= 0)
            found = i;
    // A hit moves to the front: with widths 100, 200, 300 cached, asking for 300 leaves 300, 100,
    // 200. A miss is inserted at the front further down and pushes out the last entry.
    if (found >= 0) {
        const QPair<int, int> entry = m_heightForWidthCache[found];
        for (int i = found; i > 0; --i)
            m_heightForWidthCache[i] = m_heightForWidthCache[i - 1];
        m_heightForWidthCache[0] = entry;
        return entry.second;
    }
    QTextLayout layout(text(), font(), const_cast<MLabel *>(this));
    ++m_sizeLayoutCount;
    layOut(layout, m_isWordWrap, width, m_formats);
    // Never less than one font line.
    const int height = qMax(int(std::ceil(layout.boundingRect().height())), metrics.height());
    for (int i = HeightForWidthEntries - 1; i > 0; --i)
        m_heightForWidthCache[i] = m_heightForWidthCache[i - 1];
    m_heightForWidthCache[0] = qMakePair(width, height);
    return height;
}

bool MLabel::hasHeightForWidth() const
{
    return m_isWordWrap;
}

QList<QPair<int, int>> MLabel::heightForWidthCache() const
{
    QList<QPair<int, int>> entries;
    for (const auto &entry : m_heightForWidthCache)
        entries << entry;
    return entries;
}

void MLabel::paintEvent(QPaintEvent *event)
{
    if (!m_isLayoutValid) {
        layOut(*m_layout, m_isWordWrap, width(), m_formats + m_extraFormats);
        m_isLayoutValid = true;
    }
    QPainter painter(this);
    painter.setClipRegion(event->region(), Qt::ReplaceClip);

    QColor color = m_textColor.isValid() ? m_textColor : MPalette::of(this)->text(m_contrastLevel);
    if (!isEnabled()) {
        color = ColorAdjustment(0, -100, 0, QColor()).apply(color);
        color.setAlpha(96);
    }
    painter.setPen(color);

    QRegion clip = event->region();
    if (m_isElided) {
        const int w = width();
        for (int i = 0; i < m_layout->lineCount(); ++i) {
            const QTextLine line = m_layout->lineAt(i);
            if (line.naturalTextWidth() <= w)
                continue;
            // Finds the character under the point where the dots would have to start, then takes
            // its left edge, so no character is cut in half. With width 100 and dots 12 wide the
            // point is 88; a label narrower than the dots uses 0.
            const int cursor = line.xToCursor(qMax(w - ellipsisWidth(), 0), QTextLine::CursorOnCharacter);
            const int x = qRound(line.cursorToX(cursor));
            const int top = int(std::floor(line.y()));
            const int h = int(std::ceil(line.height()));
            // Removes the strip from the dots to the right edge from the clip used for the text,
            // which would otherwise be drawn over them.
            clip -= QRect(x, top, w - x, h);
            painter.drawText(QPointF(x, top + line.ascent()), Ellipsis);
        }
    }
    // Applied only now, because the dots had to be painted while their strip was still inside the
    // clip.
    painter.setClipRegion(clip, Qt::ReplaceClip);
    m_layout->draw(&painter, QPointF(0, 0), {}, QRectF(0, 0, width(), height()));
}
