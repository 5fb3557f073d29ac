/*
 * Opens ToolWidgets over a parent window or on their own and follows them until they are deleted.
 * Over a parent, the content sits in a ToolWidgetFrame card and an OverlayWidget covers the
 * window; undocked or without a parent, it lives in a separate ToolWindow. Closing deletes objects
 * later rather than at once, so the tests hold QPointers and either wait with the QTRY macros or
 * call flushDeletes() before they look.
 */
#include "test_support/test_registry.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/overlay_widget.h"
#include "vudov_gui/tool_widget.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A settings-like page with a title and two fields.
QWidget *newPage(QSize size = QSize(200, 120))
{
    auto *page = new QWidget;
    page->setWindowTitle(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QLineEdit);
    page->setMinimumSize(size);
    return page;
}

// A shown top-level window to open tools over. Being a local variable, it takes the overlays still
// parented to it along when a test ends.
struct Window {
    QWidget window;
    Window()
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.resize(500, 400);
        window.show();
    }
    // Counts across the whole application, not just this window, so a widget that lost its parent
    // but was never deleted is found too. inherits() also matches subclasses.
    int count(const char *className) const
    {
        int n = 0;
        for (QWidget *widget : QApplication::allWidgets())
            n += widget->inherits(className) ? 1 : 0;
        return n;
    }
};

// Deferred deletions are not run by plain event processing outside their event loop, so they are
// sent by type. The passes are repeated because deleting one object can schedule another.
void flushDeletes()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class ToolWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void identities_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("equal identities") << true;
        QTest::newRow("null identities") << false;
    }

    // With equal identities the second tool goes away after open() and the first stays, leaving
    // one overlay. Null identities never count as equal, so both tools stay open.
    void identities()
    {
        QFETCH(bool, named);
        Window shown;
        const ToolWidgetIdentity identity =
            named ? ToolWidgetIdentity {QStringLiteral("settings"), QStringLiteral("main"), QString()}
                  : ToolWidgetIdentity();
        QPointer<ToolWidget> first = new ToolWidget(newPage(), &shown.window, identity);
        first->open();
        QPointer<ToolWidget> second = new ToolWidget(newPage(), &shown.window, identity);
        second->open();
        flushDeletes();
        QVERIFY(first);
        QCOMPARE(!second, named);
        QCOMPARE(shown.window.findChildren<OverlayWidget *>().size(), named ? 1 : 2);
    }

    void cardTitleBar()
    {
        Window shown;
        auto *page = newPage();
        auto *unnamed = new ToolWidget(page, &shown.window);
        unnamed->open();
        // Looked up before the second tool opens, while this is the only card in the window.
        auto *frame = shown.window.findChild<ToolWidgetFrame *>();
        QVERIFY(frame);
        // isHidden() asks about the button's own flag, whatever its ancestors show. Without an
        // identity there is no undock button, but there is a close button.
        QVERIFY(frame->titleBar()->undockButton()->isHidden());
        QVERIFY(!frame->titleBar()->closeButton()->isHidden());

        auto *named = new ToolWidget(newPage(), &shown.window, {QStringLiteral("log"), QString(), QString()});
        named->open();
        QPointer<ToolWidget> undocked = named;
        auto *namedFrame = qobject_cast<ToolWidgetFrame *>(named->parentWidget());
        QVERIFY(namedFrame);
        QVERIFY(!namedFrame->titleBar()->undockButton()->isHidden());
        namedFrame->titleBar()->undockButton()->click();
        QVERIFY(named->window()->inherits("ToolWindow"));
        // Undocking moves the content out and the empty card goes away a little later, which
        // leaves only the unnamed one.
        QTRY_COMPARE(shown.window.findChildren<ToolWidgetFrame *>().size(), 1);

        // The close button closes the content and with it the card.
        QPointer<QWidget> content = page;
        frame->titleBar()->closeButton()->click();
        QTRY_VERIFY(!content);
        QTRY_VERIFY(shown.window.findChildren<OverlayWidget *>().isEmpty());
        // The undocked window is no child of the local window, so it has to be deleted here, along
        // with the tool inside it.
        delete undocked->window();
    }

    void deletedParentGivesAToolWindow()
    {
        auto *parent = new QWidget;
        auto *tool = new ToolWidget(newPage(), parent);
        // Detached first, or deleting the parent would delete the tool as well.
        tool->setParent(nullptr);
        delete parent;
        QApplication::setActiveWindow(nullptr);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Ten pixels from the top right corner, a page at least 200 by 120 centred on the cursor
        // would stick out by about 90 to the right and 50 at the top, so the placement has to
        // correct both.
        QCursor::setPos(available.right() - 10, available.top() + 10);
        QPointer<ToolWidget> guard = tool;
        tool->open();
        QWidget *window = tool->window();
        QVERIFY(window->inherits("ToolWindow"));
        // Centred on the cursor, then pushed inside the area; the window
        // system adds its frame after the placement.
        const QRect frame = window->frameGeometry();
        const int frameWidth = frame.width() - window->width();
        QVERIFY2(qAbs(frame.right() - available.right()) <= frameWidth, qPrintable(QString::number(frame.right())));
        QVERIFY2(qAbs(frame.top() - available.top()) <= frameWidth, qPrintable(QString::number(frame.top())));

        // Escape closes the content and the window goes with it.
        QPointer<QWidget> windowGuard = window;
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(!windowGuard);
    }

    void openAndCloseLeavesNothing()
    {
        Window shown;
        // Each round has to flush its deletions, so that findChild() meets the new overlay and not
        // the one just closed. After 200 rounds even a single widget left behind fails the counts,
        // the page's line edits included.
        for (int i = 0; i < 200; ++i) {
            auto *tool = new ToolWidget(newPage(), &shown.window);
            tool->open();
            auto *overlay = shown.window.findChild<OverlayWidget *>();
            QVERIFY(overlay);
            QTest::keyClick(overlay, Qt::Key_Escape);
            flushDeletes();
        }
        QCOMPARE(shown.count("OverlayWidget"), 0);
        QCOMPARE(shown.count("ToolWidgetFrame"), 0);
        QCOMPARE(shown.count("ToolWidget"), 0);
        QCOMPARE(shown.count("QLineEdit"), 0);
    }
};

TOLVAR_TEST_CLASS(ToolWidgetTest)

#include "tst_tool_widget.moc"
