/*
 * Stores a widget's geometry and window state in QSettings and puts them back when it is first
 * shown. The event filter drives the work: the first Show loads, Move and Resize restart a
 * single-shot timer whose timeout saves, and Hide, Close and WindowStateChange save directly.
 * Saving is blocked until the first load has finished, so the events that restoring itself causes
 * cannot overwrite the stored values. Loads and completed saves are announced with a signal that
 * lends listeners the same settings group.
 */
#include "vudov_gui/widget_ui_prefs_keeper.h"

#include "vudov_gui/dpi.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// These names are part of the stored format; renaming one makes existing users' saved windows look
// missing.
const QString GeometryKey = QStringLiteral("geometry");
const QString WindowStateKey = QStringLiteral("windowState");

// Design-pixel bounds of a restored window's default and minimum sizes.
constexpr int SmallestSide = 160;
constexpr int LargestWidth = 3200;
constexpr int LargestHeight = 2000;
const QSize FallbackMinimumSize(320, 200);

// A hint with a negative side stays "none", so that the storage's own
// fallback of 320 x 200 applies to widgets without size hints.
QSize clampedSize(const QSize &size, const Dpi &dpi)
{
    if (size.width() < 0 || size.height() < 0)
        return size;
    return QSize(qBound(dpi.scaled(SmallestSide), size.width(), dpi.scaled(LargestWidth)),
                 qBound(dpi.scaled(SmallestSide), size.height(), dpi.scaled(LargestHeight)));
}

// The choice is made for both sides together: a given size of (400, -1) is dropped whole in favour
// of the hint. Given sizes are design pixels and get scaled here, while Qt's hints are already in
// widget units and must not be scaled again.
QSize givenOrHint(const QSize &given, const QSize &hint, const Dpi &dpi)
{
    if (given.width() < 0 || given.height() < 0)
        return hint;
    return dpi.scaled(given);
}

} // namespace

UiPrefsStorage::UiPrefsStorage(const QString &profile, const QString &name)
    : profile(profile)
    , name(name)
{
}

QString UiPrefsStorage::groupPath() const
{
    // An empty name leaves the group at "common/UiPrefs", so unnamed windows of one profile share
    // their values.
    QString path = profile.isEmpty() ? QStringLiteral("common") : QStringLiteral("profile/") + profile;
    path += QStringLiteral("/UiPrefs");
    if (!name.isEmpty())
        path += QLatin1Char('/') + name;
    return path;
}

QVariant UiPrefsStorage::value(const QString &key, const QVariant &defaultValue) const
{
    QSettings settings;
    settings.beginGroup(groupPath());
    return settings.value(key, defaultValue);
}

void UiPrefsStorage::setValue(const QString &key, const QVariant &value) const
{
    QSettings settings;
    settings.beginGroup(groupPath());
    settings.setValue(key, value);
}

void UiPrefsStorage::restoreGeometry(QSize defaultSize, QSize minimumSize, QWidget *widget) const
{
    const Dpi dpi(widget);
    // The minimum is settled before the default, because the default may fall back to it and is
    // then raised to it.
    if (minimumSize.width() < 0 || minimumSize.height() < 0)
        minimumSize = dpi.scaled(FallbackMinimumSize);
    if (defaultSize.width() < 0 || defaultSize.height() < 0)
        defaultSize = minimumSize;
    defaultSize = defaultSize.expandedTo(minimumSize);

    QRect r = value(GeometryKey).toRect();
    bool centre = false;
    // A missing value, or one that is no rectangle, converts to a null QRect and counts as nothing
    // stored.
    if (r.isNull()) {
        r = QRect(0, 0, defaultSize.width(), defaultSize.height());
        centre = true;
    }
    r.setSize(r.size().expandedTo(minimumSize));

    QScreen *screen = nullptr;
    for (QScreen *candidate : QGuiApplication::screens()) {
        // The full screen geometry is tested, not the available area, so a window whose centre
        // lies under a panel still belongs to that screen.
        if (candidate->geometry().contains(r.center())) {
            screen = candidate;
            break;
        }
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
        centre = true;
    }
    if (!screen) {
        widget->setGeometry(r);
        return;
    }
    // The native window handle is null until the platform window has been created.
    if (QWindow *window = widget->windowHandle())
        window->setScreen(screen);

    const QRect a = screen->availableGeometry();
    // The cut comes before the moves: once the window fits, correcting its right or bottom edge
    // cannot push the left or top edge out again. On a small screen this can go below the minimum
    // size.
    r.setSize(r.size().boundedTo(a.size()));
    if (r.left() < a.left())
        r.moveLeft(a.left());
    if (r.top() < a.top())
        r.moveTop(a.top());
    // With an available area of 1920 x 1040 at the origin, a stored left of 1500 and width of 800
    // give a right edge of 2299, which moves to 1919 and puts the left edge at 1120.
    if (r.right() > a.right())
        r.moveRight(a.right());
    if (r.bottom() > a.bottom())
        r.moveBottom(a.bottom());
    if (centre)
        r.moveTopLeft(QPoint(a.left() + (a.width() - r.width()) / 2, a.top() + (a.height() - r.height()) / 2));
    widget->setGeometry(r);
}

void UiPrefsStorage::saveGeometry(const QWidget *widget) const
{
    setValue(GeometryKey, widget->geometry());
}

WidgetUiPrefsKeeper::WidgetUiPrefsKeeper(const QString &profile, const QString &name, QSize defaultSize,
                                         QSize minimumSize, QWidget *widget, int saveDelayMs)
    : QObject(widget)
    , m_profile(profile)
    , m_name(name)
    , m_defaultSize(defaultSize)
    , m_minimumSize(minimumSize)
    , m_widget(widget)
    , m_saveTimer(new QTimer(this))
{
    // Queued connections can carry the event only when its type is registered; such a receiver
    // gets a copy whose storage pointer must not be followed.
    qRegisterMetaType<UiPrefsEvent>();
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(saveDelayMs);
    connect(m_saveTimer, &QTimer::timeout, this, &WidgetUiPrefsKeeper::saveStateAndGeometry);
    widget->installEventFilter(this);
}

WidgetUiPrefsKeeper::WidgetUiPrefsKeeper(const QString &profile, const QString &name, QWidget *widget)
    : WidgetUiPrefsKeeper(profile, name, QSize(-1, -1), QSize(-1, -1), widget)
{
}

bool WidgetUiPrefsKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // Starting a running timer begins its interval again: moves at 0, 200 and 400 ms with a
        // 500 ms delay give one save at 900 ms.
        m_saveTimer->start();
        break;
    case QEvent::Show:
        // Later shows skip the load, so a window hidden and shown again keeps the place it has
        // now.
        if (!m_shown)
            loadStateAndGeometry();
        m_shown = true;
        break;
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowStateChange:
        // Waiting for the timer could lose the save, since the widget may be deleted after closing
        // and the timer goes with it.
        saveStateAndGeometry();
        break;
    default:
        break;
    }
    return false;
}

void WidgetUiPrefsKeeper::saveStateAndGeometry()
{
    if (!m_loaded)
        return;
    const UiPrefsStorage prefs = storage();
    const Qt::WindowStates state = m_widget->windowState();
    prefs.setValue(WindowStateKey, int(state));
    // A maximised or minimised window keeps its last normal geometry.
    if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        prefs.saveGeometry(m_widget);
    announce(UiPrefsEvent::Saved);
}

void WidgetUiPrefsKeeper::loadStateAndGeometry()
{
    const Dpi dpi(m_widget);
    const QSize defaultSize = clampedSize(givenOrHint(m_defaultSize, m_widget->sizeHint(), dpi), dpi);
    const QSize minimumSize = clampedSize(givenOrHint(m_minimumSize, m_widget->minimumSizeHint(), dpi), dpi);
    const UiPrefsStorage prefs = storage();
    prefs.restoreGeometry(defaultSize, minimumSize, m_widget);
    // The state follows the geometry, so a window restored as maximised has a normal geometry to
    // return to.
    m_widget->setWindowState(Qt::WindowStates(prefs.value(WindowStateKey, 0).toInt()));
    announce(UiPrefsEvent::Loaded);
    // Set last, so a save requested by a listener of the first Loaded signal still does nothing.
    m_loaded = true;
}

void WidgetUiPrefsKeeper::announce(UiPrefsEvent::Type type)
{
    UiPrefsStorage prefs = storage();
    UiPrefsEvent event;
    // The storage lives on this stack frame, which is why listeners may use the pointer only
    // during the emit.
    event.type = type;
    event.storage = &prefs;
    emit uiPrefsEvent(event);
}
