/*
 * Tests a text label and the watcher that ties a palette to a widget tree. The label tests compare
 * size hints with font metrics, and compare painted images pixel by pixel, all drawn through
 * render() so that only the label's own painting differs. The cache tests ask for a size first,
 * change the label, and ask again. The watcher tests count paint events with an event filter and
 * read the captured log, where silence is as much a result as a message.
 */
#include "style_test_support.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/mlabel.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/mpalette_watcher.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace style_test;

namespace {

// With DrawChildren alone the window background is left out, so the image holds the canvas and
// what the label paints on it.
QImage render(QWidget &widget)
{
    QImage image = canvas(widget.size());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QFont largeFont()
{
    QFont font;
    font.setPixelSize(24);
    return font;
}

} // namespace

class LabelTest : public QObject {
    Q_OBJECT

private slots:
    void emptyHints()
    {
        MLabel label;
        const int height = QFontMetrics(label.font()).height();
        QCOMPARE(label.sizeHint(), QSize(0, height));
        QCOMPARE(label.minimumSizeHint(), QSize(0, height));
        QCOMPARE(label.heightForWidth(50), height);
    }

    void elidedHints()
    {
        // Eliding lowers only the minimum, to the width of "...". The preferred width stays that
        // of the full text, so a layout with room still shows all of it.
        const QString text = QStringLiteral("A rather long label text");
        MLabel label(text);
        const QFontMetrics metrics(label.font());
        const int fullWidth = label.sizeHint().width();
        QVERIFY(qAbs(fullWidth - metrics.horizontalAdvance(text)) <= 1);
        QCOMPARE(label.minimumSizeHint().width(), fullWidth);
        label.setElided(true);
        QCOMPARE(label.minimumSizeHint(), QSize(metrics.horizontalAdvance(QStringLiteral("...")), metrics.height()));
        QCOMPARE(label.sizeHint().width(), fullWidth);
    }

    void fontChangeDropsTheCaches()
    {
        MLabel label(QStringLiteral("Font"));
        // Asked before the font changes, so that a remembered size exists and would show up below
        // if it were kept.
        const QSize small = label.sizeHint();
        label.setFont(largeFont());
        const QFontMetrics metrics(largeFont());
        QCOMPARE(label.minimumHeight(), metrics.height());
        QCOMPARE(label.sizeHint().height(), metrics.height());
        QVERIFY(label.sizeHint().width() > small.width());
    }

    void elidedTextIsCutWhereTheEllipsisBegins()
    {
        const QString text = QStringLiteral("Settings of the server");
        MLabel label(text);
        label.setFont(largeFont());
        label.setElided(true);
        // Ten pixels short of the full text, which forces a cut.
        label.resize(label.sizeHint().width() - 10, label.sizeHint().height());

        // The cut as the label finds it, from its own font.
        QTextLayout layout(text, label.font(), &label);
        // No width is set on the line, so it holds the whole text unbroken and gives positions for
        // the uncut text.
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QFontMetrics metrics(label.font());
        const int ellipsis = metrics.horizontalAdvance(QStringLiteral("..."));
        // The ellipsis must fit after the kept text, so the cut is looked up at the label's width
        // less the ellipsis: for a label of 240 and an ellipsis of 18, at x = 222.
        const int cursor = line.xToCursor(label.width() - ellipsis, QTextLine::CursorOnCharacter);
        QVERIFY(cursor > 0 && cursor < text.size());

        const int x = qRound(line.cursorToX(cursor));
        MLabel kept(text.left(cursor));
        kept.setFont(label.font());
        kept.resize(label.size());
        const QImage cut = render(label);
        // Up to the cut the text as it stands, then "..." and nothing more.
        QCOMPARE(cut.copy(0, 0, x, cut.height()), render(kept).copy(0, 0, x, cut.height()));
        const QVector<int> ink = inkColumns(cut.copy(x, 0, cut.width() - x, cut.height()));
        QVERIFY(!ink.isEmpty());
        QVERIFY(ink.last() < ellipsis);
        // The kept text alone leaves no ink right of the cut, so the ink found there above belongs
        // to the ellipsis.
        QCOMPARE(inkColumns(render(kept).copy(x, 0, cut.width() - x, cut.height())), QVector<int>());
    }

    void changesAndSignals()
    {
        MLabel label(QStringLiteral("Text"));
        QSignalSpy changed(&label, &MLabel::textChanged);
        label.setText(QStringLiteral("Text"));
        QCOMPARE(changed.count(), 0);
        label.setText(QStringLiteral("Other"));
        QCOMPARE(changed.count(), 1);
        label.clear();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(label.text(), QString());
        // Clearing an empty label changes nothing, so the count stays at 2.
        label.clear();
        QCOMPARE(changed.count(), 2);
    }

    void textColour()
    {
        MLabel plain(QStringLiteral("Colour"));
        plain.setFont(largeFont());
        plain.resize(plain.sizeHint());
        const QImage byPalette = render(plain);

        MLabel label(QStringLiteral("Colour"));
        label.setFont(largeFont());
        label.resize(label.sizeHint());
        label.setTextColor(Qt::red);
        const QImage red = render(label);
        QVERIFY(red != byPalette);
        // An invalid colour withdraws the red and brings the palette's colour back.
        label.setTextColor(QColor());
        QCOMPARE(render(label), byPalette);
    }

    void disabledLookIsGreyAtAlpha96()
    {
        MLabel label(QStringLiteral("Disabled"));
        label.setFont(largeFont());
        label.resize(label.sizeHint());
        label.setTextColor(QColor(255, 0, 0));
        label.setEnabled(false);
        const QImage image = render(label);
        QColor grey = ColorAdjustment(0, -100, 0, QColor()).apply(QColor(255, 0, 0));
        grey.setAlpha(96);
        // Edge pixels are blended with the background and so are lighter; the darkest pixel stands
        // for full ink. Over white, a grey g at alpha 96 shows as 159 + g * 96 / 255, so a
        // disabled label stays pale even where g is 0.
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                QVERIFY2(qAbs(c.red() - c.green()) <= 1 && qAbs(c.green() - c.blue()) <= 1, qPrintable(c.name()));
                darkest = qMin(darkest, c.red());
            }
        QVERIFY(qAbs(darkest - overWhite(grey).red()) <= 2);
    }

    void heightForWidthCache()
    {
        MLabel label(QStringLiteral("Some words to lay out"));
        // Counted from here, as making the label may already have laid out its text.
        const int before = label.sizeLayoutCount();
        const int height = QFontMetrics(label.font()).height();
        // Four questions cost three layouts, as the second 100 is answered from the cache. An
        // entry that is used moves to the front: 300, 200, 100 becomes 100, 300, 200, the order
        // checked below.
        for (int width : {100, 200, 300, 100})
            QCOMPARE(label.heightForWidth(width), height);
        QCOMPARE(label.sizeLayoutCount() - before, 3);
        const QList<QPair<int, int>> entries = label.heightForWidthCache();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].first, 100);
        QCOMPARE(entries[1].first, 300);
        QCOMPARE(entries[2].first, 200);
        label.setText(QStringLiteral("Changed"));
        // A new text makes the stored heights stale; -1 can match no real width, so the entry is
        // not found again.
        QCOMPARE(label.heightForWidthCache().first().first, -1);
    }
};

namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    QHash<QObject *, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[watched];
        // Returning false lets the event go on to the widget, which still paints.
        return false;
    }
};

} // namespace

class PaletteWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void paletteChangeRepaintsTheWholeTree()
    {
        // Declared before the window, so that it is destroyed after the widgets that use it.
        MPalette palette;
        QWidget top;
        top.resize(200, 200);
        QWidget *level1 = new QWidget(&top);
        QWidget *level2 = new QWidget(level1);
        QWidget *level3 = new QWidget(level2);
        for (QWidget *w : {level1, level2, level3})
            w->setGeometry(5, 5, 150, 150);
        new MPaletteWatcher(&palette, &top);
        QCOMPARE(MPalette::of(level3), &palette);
        QCOMPARE(top.palette(), palette.qPalette());
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        PaintCounter counter;
        for (QWidget *w : {level1, level2, level3})
            w->installEventFilter(&counter);
        // Paints left over from showing the window are handled and dropped first, so that the
        // counts below come from the signal alone. No colour is changed; the signal itself must
        // cause the repaint.
        QCoreApplication::processEvents();
        counter.counts.clear();
        emit palette.changed();
        QTRY_VERIFY(counter.counts.value(level1) > 0 && counter.counts.value(level2) > 0
                    && counter.counts.value(level3) > 0);
    }

    void nothingIsLoggedBeforeOrAtShow()
    {
        test_support::LogCapture log;
        QWidget widget;
        auto *watcher = new MPaletteWatcher(&widget);
        QCOMPARE(watcher->parent(), &widget);
        // The watcher is made while the widget has no native window, so it must cope with that
        // silently and again once show() creates one.
        QVERIFY(!widget.windowHandle());
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(widget.windowHandle());
        QCOMPARE(log.messages(), QStringList());
    }

    void nullWindowLogsWithoutSourcePosition()
    {
        test_support::LogCapture log;
        applyWindowFrameTheme(nullptr, true);
        const QList<test_support::CapturedLog> records = log.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].type, QtCriticalMsg);
        QCOMPARE(records[0].message, QStringLiteral("window argument in NULL"));
        QCOMPARE(records[0].file, QString());
        QCOMPARE(records[0].function, QString());
        QCOMPARE(records[0].line, 0);
        QCOMPARE(records[0].category, QStringLiteral("default"));
    }
};

TOLVAR_TEST_CLASS(LabelTest)
TOLVAR_TEST_CLASS(PaletteWatcherTest)

#include "tst_label.moc"
