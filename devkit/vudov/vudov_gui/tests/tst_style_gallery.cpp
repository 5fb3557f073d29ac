#include "style_gallery.h"
#include "style_test_support.h"
#include "test_support/gui/screenshots.h"
#include "test_support/test_registry.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

// The gallery of standard widgets under the kit's style, saved for the eye:
// a drawer that paints nothing, or the wrong colour, shows there first.
class StyleGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void galleryScreenshots()
    {
        QScopedPointer<MStyle> style(style_test::createStyle());
        QScopedPointer<QWidget> gallery(style_gallery::create(style.data()));
        gallery->show();
        QVERIFY(QTest::qWaitForWindowExposed(gallery.data()));
        const double ratio = gallery->devicePixelRatioF();
        const QImage image = style_gallery::render(gallery.data(), ratio);
        QCOMPARE(image.size(), gallery->size() * ratio);
        const QString name = QStringLiteral("mstyle_gallery_%1_ratio%2_dpi%3")
                                 .arg(QGuiApplication::platformName())
                                 .arg(qRound(ratio * 100))
                                 .arg(gallery->logicalDpiY());
        QVERIFY(test_support::saveScreenshot(image, name));
        // The grabbed window shows the same gallery as the render.
        QVERIFY(test_support::saveScreenshot(gallery->grab(), name + QStringLiteral("_grab")));
    }
};

TOLVAR_TEST_CLASS(StyleGalleryTest)

#include "tst_style_gallery.moc"
