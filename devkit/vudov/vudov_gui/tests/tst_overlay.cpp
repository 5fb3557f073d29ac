/*
 * Tests an overlay that hosts a widget over its parent window, and scroll bars that lie on top of
 * the content. The overlay tests give a Sized widget with known hints to setHostedWidget() and
 * check the resulting geometry, or send keys and clicks and check that the overlay hides at once
 * and is deleted later. The scroll bar tests check the handle's arithmetic on a bare bar, then a
 * whole area whose viewport must not lose space to its bars. Misuse is checked through the
 * captured log.
 */
#include "test_support/gui/screenshots.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/mscroll_area.h"
#include "vudov_gui/mscroll_bar.h"
#include "vudov_gui/overlay_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A widget with fixed size hints, to place in an overlay.
class Sized : public QWidget {
public:
    Sized(QSize hint, int minimumWidth)
        : m_hint(hint)
        , m_minimumWidth(minimumWidth)
    {
        // Lets the widget take the keyboard focus by click and by Tab.
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return QSize(m_minimumWidth, 10); }

private:
    QSize m_hint;
    int m_minimumWidth;
};

// Numbered lines on alternating bands, to see what the bars cover.
class Lines : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int lineHeight = 20;
        // Counting starts at 1, so odd lines get the lighter band.
        for (int y = 0, line = 1; y < height(); y += lineHeight, ++line) {
            painter.fillRect(0, y, width(), lineHeight, line % 2 ? QColor(0xf0, 0xf0, 0xf0) : QColor(0xd8, 0xd8, 0xd8));
            painter.drawText(QRect(4, y, width() - 8, lineHeight), Qt::AlignVCenter,
                             QStringLiteral("Line %1: the content runs under both bars to the edge").arg(line));
        }
    }
};

struct OverlayOnWindow {
    QWidget window;
    OverlayWidget *overlay;

    explicit OverlayOnWindow(QSize size = QSize(200, 200))
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.resize(size);
        window.show();
        // Made after the window is shown, so it does not appear with it and has to be shown on its
        // own. The window owns it.
        overlay = new OverlayWidget(&window);
    }
};

// Delivers one event straight to the widget, which allows an auto-repeated release or a release
// with no press before it, neither of which a normal key click produces.
void sendKey(QWidget *to, QEvent::Type type, bool autoRepeat = false)
{
    QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
}

} // namespace

class OverlayTest : public QObject {
    Q_OBJECT

private slots:
    void tooNarrowIsMaximizedUntilWidened()
    {
        OverlayOnWindow shown(QSize(300, 300));
        QSignalSpy spy(shown.overlay, &OverlayWidget::hostedWidgetCurrentlyMaximizedChanged);
        // The margins of 20 leave 300 - 40 = 260 pixels, less than the minimum width of 280, so
        // the widget is given the whole window instead.
        auto *hosted = new Sized(QSize(200, 100), 280);
        shown.overlay->setHostedWidget(hosted);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst().at(0).toBool(), true);
        QCOMPARE(hosted->geometry(), QRect(0, 0, 300, 300));

        // Now 400 - 40 = 360 pixels are enough for 280, and the widget returns to its preferred
        // 200 x 100, centred at ((400 - 200) / 2, (300 - 100) / 2) = (100, 100).
        shown.window.resize(400, 300);
        QCOMPARE(shown.overlay->size(), QSize(400, 300));
        // takeFirst() emptied the spy above, so this counts only the signal from the resize.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst().at(0).toBool(), false);
        QCOMPARE(hosted->geometry(), QRect(100, 100, 200, 100));
    }

    void placement_data()
    {
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<int>("minimumWidth");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QRect>("expected");
        // (0, 5) is a real position, as a QPoint is null only when both coordinates are 0. Each
        // coordinate is raised to the margin of 20.
        QTest::newRow("position off the origin stays inside the margin")
            << QSize(50, 50) << 10 << QPoint(0, 5) << QRect(20, 20, 50, 50);
        // The furthest place that keeps the margin is 200 - 20 - 50 = 130.
        QTest::newRow("position past the far margin is pulled back")
            << QSize(50, 50) << 10 << QPoint(190, 190) << QRect(130, 130, 50, 50);
        // A null position asks for centring. The width is cut to 200 - 40 = 160, still above the
        // minimum of 100, so the widget is not maximized; the height fits, giving y = (200 - 100)
        // / 2 = 50.
        QTest::newRow("preferred size cut to the margins, centred")
            << QSize(300, 100) << 100 << QPoint() << QRect(20, 50, 160, 100);
    }

    void placement()
    {
        QFETCH(QSize, hint);
        QFETCH(int, minimumWidth);
        QFETCH(QPoint, pos);
        QFETCH(QRect, expected);
        OverlayOnWindow shown;
        QCOMPARE(shown.overlay->margin(), 20);
        auto *hosted = new Sized(hint, minimumWidth);
        shown.overlay->setHostedWidget(hosted, pos);
        QVERIFY(!shown.overlay->isHostedWidgetCurrentlyMaximized());
        QCOMPARE(hosted->geometry(), expected);
        // The second placement after the hosted widget settles keeps it.
        QTest::qWait(30);
        QCOMPARE(hosted->geometry(), expected);
        // Forcing it ignores hints, position and margin alike.
        shown.overlay->setMaximizedForced(true);
        QCOMPARE(hosted->geometry(), QRect(0, 0, 200, 200));
    }

    void escapeClosesAndDeletesWhatItHosts()
    {
        OverlayOnWindow shown;
        QPointer<OverlayWidget> overlay = shown.overlay;
        QPointer<QWidget> hosted = new Sized(QSize(50, 50), 10);
        overlay->setHostedWidget(hosted);

        // An auto-repeated release does not close.
        QTest::keyPress(hosted, Qt::Key_Escape);
        // This release also uses up the press before it: the plain release that follows no longer
        // counts as the end of an Escape press.
        sendKey(overlay, QEvent::KeyRelease, true);
        QVERIFY(overlay->isVisible());
        // A release without its press does not close either.
        sendKey(overlay, QEvent::KeyRelease);
        QVERIFY(overlay->isVisible());

        // Sent to the hosted widget, which does not handle the key, so both events travel up to
        // the overlay.
        QTest::keyPress(hosted, Qt::Key_Escape);
        QTest::keyRelease(hosted, Qt::Key_Escape);
        // The overlay hides within the release itself, while the deletions come later from the
        // event loop and have to be waited for.
        QVERIFY(!overlay->isVisible());
        QTRY_VERIFY(!hosted);
        QTRY_VERIFY(!overlay);
        QVERIFY(shown.window.findChildren<OverlayWidget *>().isEmpty());
    }

    void escapeIgnoredWhenAsked()
    {
        OverlayOnWindow shown;
        shown.overlay->setClosesOnEscape(false);
        shown.overlay->setHostedWidget(new Sized(QSize(50, 50), 10));
        sendKey(shown.overlay, QEvent::KeyPress);
        sendKey(shown.overlay, QEvent::KeyRelease);
        QVERIFY(shown.overlay->isVisible());
    }

    void clickOutside_data()
    {
        QTest::addColumn<bool>("closesOnClickOutside");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("closes");
        QTest::newRow("off, on the dim area") << false << QPoint(5, 5) << false;
        QTest::newRow("on, on the dim area") << true << QPoint(5, 5) << true;
        // The hosted widget is centred and covers 75 to 124 in both directions, so (100, 100) hits
        // it.
        QTest::newRow("on, on the hosted widget") << true << QPoint(100, 100) << false;
    }

    void clickOutside()
    {
        QFETCH(bool, closesOnClickOutside);
        QFETCH(QPoint, at);
        QFETCH(bool, closes);
        OverlayOnWindow shown;
        QPointer<OverlayWidget> overlay = shown.overlay;
        overlay->setClosesOnClickOutside(closesOnClickOutside);
        auto *hosted = new Sized(QSize(50, 50), 10);
        overlay->setHostedWidget(hosted);
        // QTest delivers the click to the widget it is given without looking for what lies under
        // the point. The target is therefore found here, and the point converted to its
        // coordinates; childAt() is null on the dim area, where the overlay itself is the target.
        QWidget *target = overlay->childAt(at) ? overlay->childAt(at) : overlay.data();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(overlay, at));
        QCOMPARE(!overlay->isVisible(), closes);
        if (closes)
            QTRY_VERIFY(!overlay);
    }

    void tabStaysInside()
    {
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        auto *layout = new QVBoxLayout(&window);
        auto *outside = new QLineEdit;
        layout->addWidget(outside);
        window.resize(300, 300);
        window.show();
        // Without an active window QApplication::focusWidget() would not report the fields.
        QApplication::setActiveWindow(&window);
        auto *overlay = new OverlayWidget(&window);
        auto *hosted = new QWidget;
        auto *hostedLayout = new QVBoxLayout(hosted);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        hostedLayout->addWidget(first);
        hostedLayout->addWidget(second);
        overlay->setHostedWidget(hosted);
        first->setFocus();
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
        // From the last field Tab wraps to the first, and Backtab wraps the other way. Without the
        // wrap the focus could move to the field behind the overlay.
        QTest::keyClick(second, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), second);
    }

    void withoutParent()
    {
        test_support::LogCapture log;
        auto *overlay = new OverlayWidget(nullptr);
        // A missing parent is reported but the object is still built, so it has to be deleted by
        // hand.
        QCOMPARE(log.matching(QStringLiteral("parentWidget == nullptr")).size(), 1);
        delete overlay;
    }

    void parentDeletedWithOverlayOpen()
    {
        auto *window = new QWidget;
        window->resize(200, 200);
        auto *overlay = new OverlayWidget(window);
        QPointer<QWidget> hosted = new Sized(QSize(50, 50), 10);
        overlay->setHostedWidget(hosted);
        // The hosted widget must go with the window at once, with no event loop run to help.
        delete window;
        QVERIFY(!hosted);
    }
};

class ScrollBarTest : public QObject {
    Q_OBJECT

private slots:
    void styleSheet_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QString>("expected");
        // The bar's thickness is its width when vertical and its height when horizontal. The
        // background is transparent only while the pointer is away.
        QTest::newRow("vertical") << Qt::Vertical << false
                                  << QStringLiteral("* {width: 14px; background-color: transparent;}");
        QTest::newRow("vertical, hovered") << Qt::Vertical << true << QStringLiteral("* {width: 14px;}");
        QTest::newRow("horizontal") << Qt::Horizontal << false
                                    << QStringLiteral("* {height: 14px; background-color: transparent;}");
    }

    void styleSheet()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(bool, hovered);
        QFETCH(QString, expected);
        MScrollBar bar(orientation, nullptr);
        if (hovered) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(&bar, &enter);
        }
        QCOMPARE(bar.styleSheet(), expected);
        if (hovered) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&bar, &leave);
            QVERIFY(bar.styleSheet().contains(QStringLiteral("transparent")));
        }
    }

    void handle()
    {
        MScrollBar bar(Qt::Vertical, nullptr);
        bar.setRange(0, 700);
        bar.setFixedSize(14, 300);
        // 14 pixels at each end are not part of the track, which leaves 300 - 28 = 272. The handle
        // takes the share of the track that the track has of range plus track: 272 * 272 / (700 +
        // 272), about 76.1.
        const QRectF first = bar.handleRect();
        QCOMPARE(first.top(), 14.0);
        QVERIFY(qAbs(first.height() - 272.0 * 272.0 / 972.0) < 1e-9);
        QVERIFY(qAbs(first.height() - 76.1) < 0.05);
        bar.setSliderPosition(700);
        // At the maximum the handle ends where the track does, at 300 - 14 = 286.
        QVERIFY(qAbs(bar.handleRect().bottom() - 286.0) < 1e-9);

        // A long range lengthens the handle to its minimum, still ending at
        // the track's end.
        bar.setRange(0, 100000);
        // By proportion the handle would be 272 * 272 / 100272, under one pixel, so the minimum of
        // 24 applies. Its travel must shrink to match, or the handle would run past 286.
        bar.setSliderPosition(100000);
        QCOMPARE(bar.handleRect().height(), 24.0);
        QVERIFY(qAbs(bar.handleRect().bottom() - 286.0) < 1e-6);
    }

    void nothingToScrollDrawsNothing()
    {
        MScrollBar bar(Qt::Vertical, nullptr);
        bar.setRange(0, 0);
        bar.resize(14, 300);
        QVERIFY(bar.handleRect().isEmpty());
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // No render flags are passed, so no window background is drawn and any pixel that is not
        // transparent would come from the bar.
        bar.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }

    void areaFollowsItsContent()
    {
        auto *content = new QLabel(QStringLiteral("content"));
        content->setMinimumSize(400, 800);
        content->setWindowTitle(QStringLiteral("Title"));
        MScrollArea area(content, nullptr);
        QCOMPARE(area.windowTitle(), QStringLiteral("Title"));
        content->setWindowTitle(QStringLiteral("Other"));
        QCOMPARE(area.windowTitle(), QStringLiteral("Other"));
        QVERIFY(dynamic_cast<MScrollBar *>(area.verticalScrollBar()));
        QCOMPARE(area.sizeHint(), content->sizeHint());
        // Capturing starts before the area is shown, so that messages from the bars' event filters
        // during layout and showing would be caught.
        test_support::LogCapture log;
        area.resize(200, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QVERIFY(log.matching(QStringLiteral("QScrollArea expected")).isEmpty());
    }

    // Both bars lie over the content: the viewport keeps the whole area,
    // through the area's own layout and the bars showing.
    void viewportKeepsTheAreaSize()
    {
        auto *content = new Lines;
        content->setMinimumSize(400, 800);
        MScrollArea area(content, nullptr);
        area.resize(201, 301);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QVERIFY(area.verticalScrollBar()->isVisible());
        QVERIFY(area.horizontalScrollBar()->isVisible());
        QCOMPARE(area.viewport()->geometry(), QRect(QPoint(0, 0), area.size()));
        // The content fills it, and scrolls to its end under the bars.
        QCOMPARE(area.verticalScrollBar()->maximum(), 800 - 301);
        QCOMPARE(area.horizontalScrollBar()->maximum(), 400 - 201);

        area.resize(240, 260);
        // Checks that the layout after a resize does not take the space back for the bars.
        QTRY_COMPARE(area.viewport()->size(), QSize(240, 260));
        area.verticalScrollBar()->setValue(100);
        QTest::qWait(30);
        QVERIFY(test_support::saveScreenshot(area.grab(), QStringLiteral("scroll-area-both-bars")));
    }

    void filterOnSomethingElse()
    {
        test_support::LogCapture log;
        MScrollBar bar(Qt::Vertical, nullptr);
        QObject other;
        // The bar's filter expects to watch a scroll area. On a plain object it must report the
        // mistake once for the one event sent.
        other.installEventFilter(&bar);
        QEvent event(QEvent::User);
        QApplication::sendEvent(&other, &event);
        QCOMPARE(log.matching(QStringLiteral("QScrollArea expected")).size(), 1);
    }
};

TOLVAR_TEST_CLASS(OverlayTest)
TOLVAR_TEST_CLASS(ScrollBarTest)

#include "tst_overlay.moc"
