/*
 * Checks the icon side of MAction, the font and input hints of MLineEdit, and the painted look of
 * PopupBoxSection. Each slot builds its own objects on the stack, so no state passes from one slot
 * to the next. The icon image slot runs once per row of its data slot, which pairs a pixel ratio
 * with the image size expected for it. The section slot shows a small window, grabs it and reads
 * single pixels at places taken from the section's geometry.
 */
#include "test_support/gui/screenshots.h"
#include "test_support/test_registry.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/maction.h"
#include "vudov_gui/mline_edit.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/popup_box_section.h"
#include "vudov_gui/typography.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

// A section on a red window, so that the cut corners show.
struct SectionOnWindow {
    QWidget window;
    // Owned by the window as its Qt child. The window is declared first, so it exists by the time
    // the section is given its address.
    PopupBoxSection *section;

    SectionOnWindow()
        : section(new PopupBoxSection(&window))
    {
        window.setAutoFillBackground(true);
        QPalette red = window.palette();
        red.setColor(QPalette::Window, Qt::red);
        window.setPalette(red);
        auto *layout = new QVBoxLayout(&window);
        // The margin keeps ten pixels of window around the section, so a corner pixel of its
        // geometry lies well inside the grabbed image.
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(section);
        window.resize(160, 100);
    }
};

} // namespace

class ActionTest : public QObject {
    Q_OBJECT

private slots:
    // The static helpers take a plain QAction too, and svgIconOf even a null pointer. They answer
    // with a null icon, a null image or false.
    void emptyIconGivesNoIcon()
    {
        MAction action(QStringLiteral("Text"), nullptr);
        QAction plain(QStringLiteral("Plain"), nullptr);
        QVERIFY(action.icon().isNull());
        QVERIFY(MAction::svgIconOf(&action).isNull());
        QVERIFY(MAction::svgIconOf(&plain).isNull());
        QVERIFY(MAction::svgIconOf(nullptr).isNull());
        QVERIFY(!MAction::isDestructive(&action));
        QVERIFY(!MAction::isDestructive(&plain));
        QVERIFY(MAction::iconImage(&plain, QSize(16, 16), 1.0).isNull());
        QVERIFY(MAction::iconImage(&action, QSize(16, 16), 1.0).isNull());
    }

    void iconImage_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("pixels");
        // The expected side is the logical size times the ratio: 16 at 1.5 gives 24 pixels.
        QTest::newRow("1") << 1.0 << QSize(16, 16);
        QTest::newRow("1.5") << 1.5 << QSize(24, 24);
        QTest::newRow("2") << 2.0 << QSize(32, 32);
    }

    void iconImage()
    {
        QFETCH(double, ratio);
        QFETCH(QSize, pixels);
        MAction action(Glyphs::quit(), QStringLiteral("Quit"), nullptr);
        QVERIFY(!action.icon().isNull());
        QCOMPARE(MAction::svgIconOf(&action), Glyphs::quit());
        const QImage image = MAction::iconImage(&action, QSize(16, 16), ratio);
        QCOMPARE(image.size(), pixels);
        // The ratio is stored in the image, so 24 pixels at 1.5 still measure 16 logical pixels
        // when drawn.
        QCOMPARE(image.devicePixelRatio(), ratio);

        // A plain action's icon is scaled to exactly the size.
        QAction plain(QIcon(QPixmap::fromImage(Glyphs::quit().toImage(QSize(40, 20)))), QStringLiteral("P"), nullptr);
        const QImage plainImage = MAction::iconImage(&plain, QSize(16, 16), ratio);
        QCOMPARE(plainImage.size(), pixels);
        QCOMPARE(plainImage.devicePixelRatio(), ratio);
    }

    void iconFollowsTheIconAndThePalette()
    {
        MAction action(Glyphs::quit(), QStringLiteral("Quit"), nullptr);
        const qint64 first = action.icon().cacheKey();
        action.setSvgIcon(Glyphs::quit());
        // QIcon changes its cache key when its content is replaced, so an equal key means that
        // setting the same drawing again kept the old icon.
        QCOMPARE(action.icon().cacheKey(), first);
        action.setSvgIcon(Glyphs::broom());
        const qint64 second = action.icon().cacheKey();
        QVERIFY(second != first);
        // The signal is emitted by hand without a colour change. The icon must be rebuilt before
        // emit returns, as the key is read straight after.
        emit MPalette::of(&action)->changed();
        QVERIFY(action.icon().cacheKey() != second);
    }

    void lineEditFontAndHints()
    {
        MLineEdit edit;
        QCOMPARE(int(edit.inputMethodHints()), 0x46);
        const Typography &typography = Typography::global();
        const QFont expected = Typography::combined(typography.lineEditFont(), typography.emojiFont());
        QCOMPARE(edit.font().families(), expected.families());
        QCOMPARE(edit.font().toString(), expected.toString());
    }

    void sectionIsARoundedBox()
    {
        SectionOnWindow sample;
        sample.window.show();
        const QImage image = sample.window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const double ratio = image.devicePixelRatio();
        // Takes logical window coordinates and scales them to image pixels: x of 10 at ratio 1.5
        // reads column 15.
        const auto at = [&](int x, int y) { return image.pixelColor(qRound(x * ratio), qRound(y * ratio)); };
        const QRect box = sample.section->geometry();
        // The fill inside, the window through the cut corner, a dark border
        // on the straight edge.
        QCOMPARE(at(box.center().x(), box.center().y()), MPalette::of(sample.section)->shade(0));
        QCOMPARE(at(box.left(), box.top()), QColor(Qt::red));
        QCOMPARE(at(box.right(), box.bottom()), QColor(Qt::red));
        const QColor edge = at(box.center().x(), box.top());
        QVERIFY2(edge.lightness() < 200, qPrintable(edge.name()));
    }
};

TOLVAR_TEST_CLASS(ActionTest)

#include "tst_action.moc"
