/*
 * Checks that the list of an MComboBox uses the kit's scroll bars and item delegate, and that the
 * delegate colours items from the MPalette in force. The style option and the window's plain
 * palette are set to red to show that neither gets through.
 */
#include "test_support/test_registry.h"
#include "vudov_gui/mcombo_box.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/mscroll_bar.h"

#include <QAbstractItemView>
#include <QTest>

class ComboBoxTest : public QObject {
    Q_OBJECT

private slots:
    void listUsesTheKitBars()
    {
        MComboBox box;
        QVERIFY(dynamic_cast<MScrollBar *>(box.view()->verticalScrollBar()));
        QVERIFY(dynamic_cast<MScrollBar *>(box.view()->horizontalScrollBar()));
        QVERIFY(dynamic_cast<MComboBoxDelegate *>(box.itemDelegate()));
    }

    void listFollowsThePalette()
    {
        QWidget window;
        auto *box = new MComboBox(&window);
        box->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        auto *delegate = dynamic_cast<MComboBoxDelegate *>(box->itemDelegate());
        QVERIFY(delegate);
        QStyleOptionViewItem option;
        option.palette.setColor(QPalette::Text, Qt::red);
        // Must overwrite the red text already in the option.
        delegate->adjustOption(&option, box->model()->index(0, 0));
        QCOMPARE(option.palette.color(QPalette::Text), MPalette::defaultPalette()->qPalette().color(QPalette::Text));

        // The window's plain palette changes; the items keep the kit's.
        QPalette red = window.palette();
        red.setColor(QPalette::Text, Qt::red);
        window.setPalette(red);
        MPalette other;
        other.attachTo(&window);
        QStyleOptionViewItem next;
        // The palette attached since the first call is the one used now, so the delegate cannot
        // keep the old colours. It is attached to the window, not to the box.
        delegate->adjustOption(&next, box->model()->index(1, 0));
        QCOMPARE(next.palette.color(QPalette::Text), other.qPalette().color(QPalette::Text));
        QVERIFY(next.palette.color(QPalette::Text) != QColor(Qt::red));
    }
};

TOLVAR_TEST_CLASS(ComboBoxTest)

#include "tst_combo_box.moc"
