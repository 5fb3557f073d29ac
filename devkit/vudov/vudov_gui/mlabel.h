#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QTextLayout>
#include <QWidget>

// The kit's text label: its own text layout, emoji in the kit's emoji font,
// the palette's text colour by contrast level unless given a colour, a greyed
// look when disabled, and "..." in place of what does not fit when elided.
// Size hints are computed from the text and cached.
class MLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit MLabel(const QString &text, QWidget *parent = nullptr);
    explicit MLabel(QWidget *parent = nullptr);
    ~MLabel() override;

    QString text() const;
    void setContrastLevel(int level);
    void setElided(bool elided);
    void invalidate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override;

    // For tests: the (width, height) entries, most recent first, and how
    // many layouts the size queries have built.
    QList<QPair<int, int>> heightForWidthCache() const;
    int sizeLayoutCount() const { return m_sizeLayoutCount; }

public slots:
    void setText(const QString &text);
    void setTextColor(const QColor &textColor);
    void clear();

signals:
    void textChanged();
    void clicked();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int HeightForWidthEntries = 3;

    void updateFormats();
    int ellipsisWidth() const;
    // A fresh layout of the text, laid out for the width (−1: unlimited).
    void layOut(QTextLayout &layout, bool wordWrap, int width, const QList<QTextLayout::FormatRange> &formats) const;
    int sizeLayoutWidth() const;

    QTextLayout *m_layout;
    QColor m_textColor;
    int m_contrastLevel = 0;
    int m_maxLineCount = 0;
    bool m_isMultiLine = false;
    bool m_isWordWrap = false;
    bool m_isElided = false;
    QList<QTextLayout::FormatRange> m_formats;
    QList<QTextLayout::FormatRange> m_extraFormats;
    bool m_isLayoutValid = false;
    mutable QSize m_sizeHintCache {-1, -1};
    mutable QSize m_minimumSizeHintCache {-1, -1};
    mutable QPair<int, int> m_heightForWidthCache[HeightForWidthEntries];
    mutable int m_ellipsisWidth = 0;
    mutable int m_sizeLayoutCount = 0;
};
