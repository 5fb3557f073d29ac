#pragma once

#include "vudov_gui/svg_icon.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QVector>

class MButtonStyleBase;

// The kit's push button: paints a rounded panel, an SVG icon and a text
// itself, with every visual choice taken from its style. The rendered content
// is cached per state and shared between states that look alike, so hover
// and press repaint from the cache.
class MButton : public QPushButton {
    Q_OBJECT

public:
    MButton(const SvgIcon &icon, const QString &text, QWidget *parent);
    MButton(const SvgIcon &icon, QWidget *parent);
    explicit MButton(QWidget *parent = nullptr);
    ~MButton() override;

    const SvgIcon &svgIcon() const { return m_svgIcon; }
    void setSvgIcon(const SvgIcon &icon);
    MButtonStyleBase *buttonStyle() const { return m_style; }
    // The style is not owned.
    void setButtonStyle(MButtonStyleBase *style);
    void setText(const QString &text);

    // Bits: enabled, checked, focus, under the mouse, down, dark palette.
    int stateKey() const;

    // For tests and benchmarks: content renders since construction and the
    // number of distinct images cached.
    int contentRenderCount() const { return m_contentRenders; }
    int renderCacheSize() const { return m_renderCache.size(); }

    bool eventFilter(QObject *watched, QEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void matchToAction();
    void onActionDestroyed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    struct CacheEntry {
        QVector<int> stateKeys;
        QImage image;
    };

    void refresh();
    void clearRenderCache() { m_renderCache.clear(); }
    QImage renderIcon() const;
    QImage renderContent() const;
    QImage content() const;

    SvgIcon m_svgIcon;
    bool m_showText = true;
    bool m_clickOnPress = false;
    QPointer<QAction> m_action;
    bool m_textFromAction = false;
    MButtonStyleBase *m_style = nullptr;
    mutable QVector<CacheEntry> m_renderCache;
    mutable int m_contentRenders = 0;
};
