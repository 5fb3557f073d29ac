/*
 * Builds a window of sample widgets in many states and draws it into an image without showing it.
 * create fills two columns from the same function, one enabled and one disabled, and sets the
 * style only after the widgets exist, because Qt does not pass a widget's style on to its
 * children. render then draws the window and pastes the first menu over it, so it relies on the
 * menu bar that column puts at the top of each page.
 */
#include "style_gallery.h"

#include "vudov_gui/mlabel.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace style_gallery {

namespace {

QMenu *fileMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("&File"), parent);
    menu->addAction(QStringLiteral("&Open"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    menu->addAction(QStringLiteral("Save"))->setEnabled(false);
    menu->addSeparator();
    QAction *wrap = menu->addAction(QStringLiteral("Wrap lines"));
    wrap->setCheckable(true);
    wrap->setChecked(true);
    // An action group is exclusive by default, so checking the first choice leaves the second
    // unchecked and both states can be seen.
    auto *group = new QActionGroup(menu);
    for (const QString &text : {QStringLiteral("Small"), QStringLiteral("Large")}) {
        QAction *choice = menu->addAction(text);
        choice->setCheckable(true);
        group->addAction(choice);
    }
    group->actions().first()->setChecked(true);
    QMenu *recent = menu->addMenu(QStringLiteral("Recent"));
    recent->addAction(QStringLiteral("server.log"));
    return menu;
}

QWidget *column(bool enabled)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QMenuBar;
    // Added before the View menu because render opens the bar's first action together with the
    // first menu it finds in the bar.
    bar->addMenu(fileMenu(bar));
    bar->addMenu(QStringLiteral("&View"))->setEnabled(enabled);
    layout->addWidget(bar);

    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Listen on all addresses"), QStringLiteral("127.0.0.1")});
    layout->addWidget(combo);

    auto *group = new QGroupBox(QStringLiteral("Start"));
    auto *groupLayout = new QGridLayout(group);
    auto *radio = new QRadioButton(QStringLiteral("At log-in"));
    radio->setChecked(true);
    groupLayout->addWidget(radio, 0, 0);
    groupLayout->addWidget(new QRadioButton(QStringLiteral("By hand")), 0, 1);
    auto *check = new QCheckBox(QStringLiteral("Restart"));
    check->setChecked(true);
    groupLayout->addWidget(check, 1, 0);
    auto *partial = new QCheckBox(QStringLiteral("Some"));
    partial->setTristate(true);
    // Gives the third check box state, next to the checked box above.
    partial->setCheckState(Qt::PartiallyChecked);
    groupLayout->addWidget(partial, 1, 1);
    layout->addWidget(group);

    auto *spin = new QSpinBox;
    // The range must come before the value: a spin box ends at 99 by default and would cut 8080
    // down to that.
    spin->setRange(1, 65535);
    spin->setValue(8080);
    layout->addWidget(spin);
    auto *edit = new QLineEdit(QStringLiteral("/var/lib/tolvar"));
    edit->setClearButtonEnabled(true);
    layout->addWidget(edit);
    layout->addWidget(new QPushButton(QStringLiteral("Start server")));

    auto *plain = new QSlider(Qt::Horizontal);
    plain->setValue(40);
    layout->addWidget(plain);
    auto *ticks = new QSlider(Qt::Horizontal);
    ticks->setRange(0, 10);
    // Steps of 3 from 0 fall on 0, 3, 6 and 9, so the value 6 sits on a step while the end of the
    // range, 10, does not.
    ticks->setTickInterval(3);
    ticks->setTickPosition(QSlider::TicksBelow);
    ticks->setValue(6);
    layout->addWidget(ticks);

    auto *list = new QListWidget;
    list->addItems({QStringLiteral("General"), QStringLiteral("Network"), QStringLiteral("Storage")});
    list->setCurrentRow(1);
    // Only an item with a check state gets a box, so this row differs from the two above it.
    list->item(2)->setCheckState(Qt::Checked);
    list->setFixedHeight(70);
    layout->addWidget(list);

    auto *table = new QTableWidget(3, 3);
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Port"), QStringLiteral("State")});
    // Only the arrow is wanted: sorting itself is not switched on, and the rows keep their order.
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    table->horizontalHeader()->setSortIndicatorShown(true);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            table->setItem(row, col, new QTableWidgetItem(QStringLiteral("%1.%2").arg(row).arg(col)));
    table->selectRow(0);
    table->setFixedHeight(110);
    layout->addWidget(table);

    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Server"));
    tabs->addTab(new QWidget, QStringLiteral("Log"));
    tabs->setFixedHeight(60);
    layout->addWidget(tabs);

    auto *elided = new MLabel(QStringLiteral("An elided label whose text is far too long for its column"));
    elided->setElided(true);
    // An explicit minimum overrides the label's own minimum hint, so the layout may make it
    // narrower than its text.
    elided->setMinimumWidth(10);
    layout->addWidget(elided);
    auto *disabled = new MLabel(QStringLiteral("A disabled label"));
    // Stays disabled in the enabled column too, since enabling a parent does not enable a child
    // that was disabled explicitly.
    disabled->setEnabled(false);
    layout->addWidget(disabled);

    page->setEnabled(enabled);
    return page;
}

void applyStyle(QWidget *widget, QStyle *style)
{
    widget->setStyle(style);
    // The search is recursive, so inner parts such as viewports and headers get the style as well.
    // The widgets do not own the style.
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->setStyle(style);
}

} // namespace

QWidget *create(QStyle *style)
{
    auto *window = new QWidget;
    auto *layout = new QGridLayout(window);
    layout->addWidget(column(true), 0, 0);
    layout->addWidget(column(false), 0, 1);
    window->resize(640, 760);
    // Reaches only widgets that exist by now; one added later would keep the application's style.
    applyStyle(window, style);
    // Menus are windows of their own: their style is set apart.
    const QList<QMenu *> menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus)
        applyStyle(menu, style);
    // Qt otherwise puts off polishing until a widget is first shown, and nothing here shows the
    // window.
    window->ensurePolished();
    return window;
}

QImage render(QWidget *gallery, double devicePixelRatio)
{
    const QSize size = gallery->size();
    // The image is sized in physical pixels: 640 by 760 at ratio 2 makes 1280 by 1520, while
    // painting goes on in logical coordinates.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    gallery->render(&image);

    QMenuBar *bar = gallery->findChild<QMenuBar *>();
    QMenu *menu = bar ? bar->findChild<QMenu *>() : nullptr;
    if (menu) {
        // The menu has never been opened, so it must first be brought to the size of its contents.
        menu->adjustSize();
        const QRect item = bar->actionGeometry(bar->actions().first());
        // QRect's bottom is the last row inside: an item at y 0 with height 20 has its bottom at
        // 19, and adding 1 puts the menu at 20, just below it.
        const QPoint at = bar->mapTo(gallery, item.bottomLeft() + QPoint(0, 1));
        // A menu frames its own device: it is rendered on its own first.
        QImage popup(menu->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
        popup.setDevicePixelRatio(devicePixelRatio);
        popup.fill(Qt::transparent);
        menu->render(&popup);
        QPainter painter(&image);
        painter.drawImage(at, popup);
    }
    return image;
}

} // namespace style_gallery
