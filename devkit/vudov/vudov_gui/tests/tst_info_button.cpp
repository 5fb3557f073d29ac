/*
 * Tests a button that opens an explanatory box over its window: the box's shape and place, how it
 * closes, the button's cursor, and the search for a size of a given aspect ratio. Tests that need
 * a window build an InfoWindow, whose open() clicks the button and waits for the overlay. Both
 * geometries are in window coordinates, so they can be compared directly. The last test needs no
 * such window and reads the captured log.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/info_button.h"

#include <QApplication>
#include <QGridLayout>
#include <QTest>

namespace {

const QString ShortText = QStringLiteral("The port the server listens on.");
const QString LongText = QStringLiteral(
    "The address the server listens on. Leave it empty to listen on every interface of this machine; give one "
    "address to accept connections only there. A change takes effect when the server is started again, and the "
    "clients must be told the new address and port before they can connect.");

// A window with the info button in its bottom-right corner.
struct InfoWindow {
    // Owns the button and the overlay, so both go when the InfoWindow leaves scope.
    QWidget window;
    InfoButton *button;

    explicit InfoWindow(const QString &text, bool topLeft = false)
        : button(new InfoButton(text, nullptr))
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        auto *layout = new QGridLayout(&window);
        // The row and column without the button take the stretch, which pushes the button into its
        // corner: row 0 and column 0 stretch when it sits in cell (1, 1), row 1 and column 1 when
        // it sits in (0, 0).
        layout->setRowStretch(topLeft ? 1 : 0, 1);
        layout->setColumnStretch(topLeft ? 1 : 0, 1);
        layout->addWidget(button, topLeft ? 0 : 1, topLeft ? 0 : 1);
        if (topLeft)
            layout->setContentsMargins(0, 0, 0, 0);
        window.resize(500, 400);
        window.show();
    }

    InfoButtonOverlay *overlay() const { return window.findChild<InfoButtonOverlay *>(); }

    // Returns null if the overlay exists as soon as the click returns, or has not come after 100
    // waits of 10 ms, about a second. Callers must check the result.
    InfoButtonOverlay *open()
    {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        // The overlay opens after the click.
        if (overlay())
            return nullptr;
        for (int i = 0; i < 100 && !overlay(); ++i)
            QTest::qWait(10);
        return overlay();
    }

    QPoint buttonBottomRight() const { return button->geometry().bottomRight(); }
};

// Claims to support height for width but answers 0, from which no aspect ratio can be formed.
class NoHeightForWidth : public QWidget {
public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return 0; }
};

} // namespace

class InfoButtonTest : public QObject {
    Q_OBJECT

private slots:
    void boxShape()
    {
        QSize shortSize;
        for (const QString &text : {ShortText, LongText}) {
            InfoWindow shown(text);
            InfoButtonOverlay *overlay = shown.open();
            QVERIFY(overlay);
            const QSize size = overlay->size();
            // Converted before dividing: 270 / 130 in integers would give 2 instead of about 2.08.
            const double aspect = double(size.width()) / size.height();
            QVERIFY2(aspect > 1.5 && aspect < 2.7,
                     qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
            QCOMPARE(overlay->geometry().bottomRight(), shown.buttonBottomRight());
            // Invalid on the first pass, as a default QSize is -1 x -1, so only the long text is
            // compared. The short text must stay first in the list.
            if (shortSize.isValid()) {
                QVERIFY(size.width() > shortSize.width());
                QVERIFY(size.height() > shortSize.height());
            }
            shortSize = size;
        }
    }

    void keepsTheWindowMargin()
    {
        InfoWindow shown(LongText, true);
        InfoButtonOverlay *overlay = shown.open();
        QVERIFY(overlay);
        // The box cannot reach past the margin up and to the left, so it shrinks to what remains
        // before the button's corner. At scale 1, a 20 x 20 button at the origin leaves (4, 4) to
        // (19, 19), a box of 16 x 16.
        const int m = Dpi(overlay).scaled(4);
        QCOMPARE(overlay->geometry().topLeft(), QPoint(m, m));
        QCOMPARE(overlay->geometry().bottomRight(), shown.buttonBottomRight());
    }

    void followsTheWindow()
    {
        InfoWindow shown(ShortText);
        InfoButtonOverlay *overlay = shown.open();
        QVERIFY(overlay);
        const QSize size = overlay->size();
        shown.window.resize(600, 450);
        QTRY_COMPARE(overlay->geometry().bottomRight(), shown.buttonBottomRight());
        QCOMPARE(overlay->size(), size);
        shown.window.move(40, 30);
        QCoreApplication::processEvents();
        QCOMPARE(overlay->geometry().bottomRight(), shown.buttonBottomRight());
    }

    void anyPressCloses_data()
    {
        QTest::addColumn<bool>("inside");
        QTest::newRow("inside the box") << true;
        QTest::newRow("outside the box") << false;
    }

    void anyPressCloses()
    {
        QFETCH(bool, inside);
        InfoWindow shown(ShortText);
        // Becomes null when the overlay is deleted, which is how the closing is seen below.
        QPointer<InfoButtonOverlay> overlay = shown.open();
        QVERIFY(overlay);
        QCOMPARE(QWidget::mouseGrabber(), overlay.data());
        // The box lies at the bottom right of a 500 x 400 window, so (10, 10) is outside it.
        const QPoint at = inside ? overlay->geometry().center() : QPoint(10, 10);
        // Through the native window, so that the press is routed as a real
        // one, to the grabber.
        QTest::mouseClick(shown.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(overlay.isNull());
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    void cursor()
    {
        InfoWindow shown(ShortText);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(shown.button, &enter);
        QCOMPARE(shown.button->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(shown.open());
        QCOMPARE(shown.button->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(shown.button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(shown.button->sizeHint(), Dpi(shown.button).scaled(QSize(20, 20)));
    }

    void aspectSearchRefusesUnusableWidgets()
    {
        test_support::LogCapture log;
        QWidget plain;
        NoHeightForWidth zero;
        QCOMPARE(InfoButtonOverlay::sizeForAspectRatio(&plain, 2.0), QSize(-1, -1));
        QCOMPARE(InfoButtonOverlay::sizeForAspectRatio(&zero, 2.0), QSize(-1, -1));
        QCOMPARE(log.messages(), QStringList({QStringLiteral("The target must implement QWidget::hasHeightForWidth"),
                                              QStringLiteral("Wrong QWidget::heightForWidth(): 0")}));
        for (const test_support::CapturedLog &record : log.records())
            QCOMPARE(record.type, QtCriticalMsg);
    }
};

TOLVAR_TEST_CLASS(InfoButtonTest)

#include "tst_info_button.moc"
