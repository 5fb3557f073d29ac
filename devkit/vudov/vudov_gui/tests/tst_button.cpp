/*
 * Checks MButton together with its style objects: size hints, cursor, colours, focus border,
 * cached renders and the keys that click. Colours are mostly asked from the style directly, with
 * the button passed in as the source of the state, while the border and the panel are read from
 * grabbed pixels. Hover and enter states are faked on the widget, so the real mouse plays no part.
 * Slots that need focus put the button in a shown window and wait for that window to become active
 * first.
 */
#include "style_test_support.h"
#include "test_support/test_registry.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mbutton_style.h"
#include "vudov_gui/mpalette.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace style_test;

namespace {

// Colours are compared as #AARRGGBB text. QColor's own comparison also looks at the colour spec
// and at 16 bits per channel, so two colours that look the same could differ there.
QString argb(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Sets just the attribute that underMouse() reads. No enter event is sent and no repaint is asked
// for, so a caller must grab the button or ask the style to see the effect.
void setHovered(MButton *button, bool hovered)
{
    button->setAttribute(Qt::WA_UnderMouse, hovered);
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, so counting does not stop the painting.
        return false;
    }
};

// A shown, active window holding one button, so that it can take focus.
struct ButtonWindow {
    QWidget window;
    MButton *button;

    explicit ButtonWindow(MButton *b)
        : button(b)
    {
        auto *layout = new QVBoxLayout(&window);
        // Adding the button to the layout makes it a child of the window, which then deletes it.
        // The button must therefore come from new, not from the stack.
        layout->addWidget(b);
        window.show();
        // Activation happens later, in the event loop. Callers wait with qWaitForWindowActive
        // before they rely on focus.
        window.activateWindow();
    }
};

} // namespace

class ButtonTest : public QObject {
    Q_OBJECT

private slots:
    void sizes()
    {
        MButton start(SvgIcon(), QStringLiteral("Start"), nullptr);
        const Dpi dpi(&start);
        QCOMPARE(start.sizeHint(), start.minimumSizeHint());
        QCOMPARE(start.sizeHint().height(), dpi.scaled(28));
        // The text width depends on the font, so only the lower bound is fixed here.
        QVERIFY(start.sizeHint().width() >= dpi.scaled(48));
        QCOMPARE(start.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);

        MButton empty;
        // Without text or icon the hint falls back to exactly the smallest size, 48 by 28 design
        // pixels.
        QCOMPARE(empty.sizeHint(), dpi.scaled(QSize(48, 28)));

        MButton light(Glyphs::broom(), nullptr);
        // The style decides the size: the same glyph gives 24 by 24 here and 32 by 32 with the
        // title bar style below.
        light.setButtonStyle(MButtonStyleLight::global());
        QCOMPARE(light.sizeHint(), dpi.scaled(QSize(24, 24)));
        MButton titleBar(Glyphs::broom(), nullptr);
        titleBar.setButtonStyle(MButtonStyleTitleBar::global());
        QCOMPARE(titleBar.sizeHint(), dpi.scaled(QSize(32, 32)));
    }

    void pointingHandOnlyOverBorderlessButtons()
    {
        MButton base(SvgIcon(), QStringLiteral("Start"), nullptr);
        MButton light(Glyphs::broom(), nullptr);
        light.setButtonStyle(MButtonStyleLight::global());
        for (MButton *button : {&base, &light}) {
            // The event goes straight to the button, which need not be shown or lie under the
            // cursor.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(button, &enter);
        }
        QCOMPARE(base.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(light.cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&light, &leave);
        QCOMPARE(light.cursor().shape(), Qt::ArrowCursor);
    }

    void backgroundColours()
    {
        MButton base(SvgIcon(), QStringLiteral("Start"), nullptr);
        MButton light(Glyphs::broom(), nullptr);
        light.setButtonStyle(MButtonStyleLight::global());
        light.setCheckable(true);
        const MPalette *palette = MPalette::of(&base);
        const QColor shade2 = palette->shade(2);
        // Black with alpha 16 of 255, a faint darkening. Hover lays it over the shade once, and
        // hover with press lays it twice.
        const QColor overlay = QColor::fromRgba(0x10000000);
        // The base button was given no style, so the default style is the one to ask about it.
        MButtonStyleBase *baseStyle = MButtonStyleBase::defaultStyle();
        MButtonStyleLight *lightStyle = MButtonStyleLight::global();

        QCOMPARE(argb(baseStyle->backgroundColor(&base)), argb(shade2));
        QCOMPARE(argb(lightStyle->backgroundColor(&light)), argb(QColor(0, 0, 0, 0)));
        setHovered(&base, true);
        QCOMPARE(argb(baseStyle->backgroundColor(&base)), argb(MPalette::compose({shade2, overlay})));
        QCOMPARE(argb(baseStyle->textColor(&base)), argb(palette->text(0)));
        base.setDown(true);
        // The light button is pressed without being hovered, and its style answers with a palette
        // colour of its own instead of stacked overlays.
        light.setDown(true);
        QCOMPARE(argb(baseStyle->backgroundColor(&base)), argb(MPalette::compose({shade2, overlay, overlay})));
        QCOMPARE(argb(lightStyle->backgroundColor(&light)), argb(palette->text(5)));
        // Released before it is checked, so that the accent below comes from the checked state
        // alone.
        light.setDown(false);
        light.setChecked(true);
        QCOMPARE(argb(lightStyle->backgroundColor(&light)), argb(palette->accent()));
        QCOMPARE(argb(lightStyle->textColor(&light)), argb(QColor(Qt::white)));
        // The hover flag set above is still on. The disabled shade has to win over it, with no
        // overlay mixed in.
        base.setEnabled(false);
        QCOMPARE(argb(baseStyle->backgroundColor(&base)), argb(palette->shade(1)));
        QCOMPARE(argb(baseStyle->borderColor(&base)), argb(palette->text(5)));

        // The panel as painted.
        base.setEnabled(true);
        base.setDown(false);
        setHovered(&base, false);
        // No layout sizes this button, so it gets its hint before it is grabbed.
        base.resize(base.sizeHint());
        // The sample lies 8 logical pixels below the middle: in a button 28 high that is row 22,
        // still on the panel but off the centre line of the text. The offset is multiplied by the
        // ratio because the image is in device pixels.
        const QImage image = base.grab().toImage();
        QVERIFY(near(image.pixelColor(image.width() / 2, image.height() / 2 + qRound(8 * image.devicePixelRatio())),
                     shade2));
    }

    void focusBorder()
    {
        ButtonWindow base(new MButton(SvgIcon(), QStringLiteral("Start"), nullptr));
        auto *lightButton = new MButton(Glyphs::broom(), nullptr);
        lightButton->setButtonStyle(MButtonStyleLight::global());
        ButtonWindow light(lightButton);
        const QColor highlight = base.button->palette().color(QPalette::Highlight);
        // Grabs the button afresh and reads one pixel in the middle of the given logical row, with
        // a tolerance of 8. At ratio 1.5, row 1 is read at image row 2.
        const auto topRowHas = [](MButton *button, const QColor &color, int row) {
            const QImage image = button->grab().toImage();
            const int y = qRound(row * image.devicePixelRatio());
            return near(image.pixelColor(image.width() / 2, y), color, 8);
        };
        // A widget has focus only while its window is active, so the checks below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&base.window));
        // The only focusable child takes the focus with its window.
        base.button->clearFocus();
        QVERIFY(!topRowHas(base.button, highlight, 1));
        base.button->setFocus();
        QVERIFY(base.button->hasFocus());
        // Two design pixels wide: the second row is the highlight as well.
        QVERIFY(topRowHas(base.button, highlight, 0));
        QVERIFY(topRowHas(base.button, highlight, 1));

        // The focus checks so far were made in the other window. This one has to be active before
        // its button can report focus.
        light.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&light.window));
        light.button->setFocus();
        QVERIFY(light.button->hasFocus());
        // A focused light button paints no highlight in its top row.
        QVERIFY(!topRowHas(light.button, highlight, 0));
    }

    void looksAlikeShareOneRender()
    {
        auto *button = new MButton(Glyphs::broom(), nullptr);
        button->setButtonStyle(MButtonStyleLight::global());
        ButtonWindow shown(button);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        // Focus changes the key, not the look of a light button: two keys,
        // two renders, one image, and no render once both are cached.
        for (int i = 0; i < 3; ++i) {
            // Each round grabs the button once without and once with focus, so six grabs must be
            // served by two renders.
            button->clearFocus();
            button->grab();
            button->setFocus();
            QVERIFY(button->hasFocus());
            button->grab();
        }
        // The count is of renders made, the cache size of distinct images kept. The two keys end
        // up sharing one image because their pixels are equal.
        QCOMPARE(button->contentRenderCount(), 2);
        QCOMPARE(button->renderCacheSize(), 1);
        // Hover changes the text colour and so the glyph's tint.
        setHovered(button, true);
        button->grab();
        QCOMPARE(button->renderCacheSize(), 2);

        PaintCounter counter;
        button->installEventFilter(&counter);
        // Paint events still waiting from the steps above are delivered now, so that the count
        // restarted below holds only what the signal causes.
        QCoreApplication::processEvents();
        counter.paints = 0;
        emit MPalette::of(button)->changed();
        // The cache is emptied inside the emit itself, before any event is processed.
        QCOMPARE(button->renderCacheSize(), 0);
        QCoreApplication::processEvents();
        // The signal drops the images but schedules no repaint of the button. New ones are made
        // when it is next painted.
        QCOMPARE(counter.paints, 0);
        button->removeEventFilter(&counter);
    }

    void keysThatClick_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        // The keypad's Enter comes with the keypad modifier set, so a check for no modifiers at
        // all would wrongly refuse it. Shift has to block the click with or without it.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0;
        QTest::newRow("Enter with Shift") << int(Qt::Key_Enter) << int(Qt::KeypadModifier | Qt::ShiftModifier) << 0;
    }

    void keysThatClick()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        MButton button(SvgIcon(), QStringLiteral("Start"), nullptr);
        QSignalSpy spy(&button, &QAbstractButton::clicked);
        QTest::keyClick(&button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.count(), clicks);
        // An auto-default button clicks once, not twice.
        button.setAutoDefault(true);
        // The spy starts again from zero, so clicks from the first part cannot count towards the
        // limit.
        spy.clear();
        QTest::keyClick(&button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Only the upper bound is checked, for the rows that click and the rows that do not.
        QVERIFY(spy.count() <= 1);
    }

    void matchToActionWithoutActionLogs()
    {
        MButton button;
        // Has to be announced before the call. The test also fails if this exact message never
        // arrives, so the line checks the logging as well as silencing it.
        QTest::ignoreMessage(QtCriticalMsg, "m_action == nullptr");
        button.matchToAction();
    }
};

TOLVAR_TEST_CLASS(ButtonTest)

#include "tst_button.moc"
