#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>

class QTimer;
class QWidget;

// Access to the settings group of one kept window: the application's default
// QSettings, group "common/UiPrefs/<name>", or "profile/<P>/UiPrefs/<name>"
// with a profile. Every operation opens the settings afresh.
class UiPrefsStorage {
public:
    UiPrefsStorage() = default;
    UiPrefsStorage(const QString &profile, const QString &name);

    QString profile;
    QString name;

    QString groupPath() const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value) const;
    // Sizes in physical device-independent pixels; a negative side of the
    // minimum stands for 320 x 200 design pixels, of the default for the
    // minimum. The stored geometry is raised to the minimum, cut to the
    // available area of its screen and moved into it; missing or on no
    // screen, the default size is centred.
    void restoreGeometry(QSize defaultSize, QSize minimumSize, QWidget *widget) const;
    void saveGeometry(const QWidget *widget) const;
};

struct UiPrefsEvent {
    enum Type { Loaded = 0, Saved = 1 };
    int type = Loaded;
    // Valid only while the signal runs.
    UiPrefsStorage *storage = nullptr;
};

Q_DECLARE_METATYPE(UiPrefsEvent)

// Remembers a window's geometry and state: loads them at the first show,
// saves after a quiet spell following moves and resizes and at once on hide,
// close and state change. A child of the widget it watches.
class WidgetUiPrefsKeeper : public QObject {
    Q_OBJECT

public:
    // Coalesces the saves of a drag into one.
    static constexpr int DefaultSaveDelayMs = 500;

    // Sizes in design pixels; (-1, -1) stands for the widget's size hints.
    WidgetUiPrefsKeeper(const QString &profile, const QString &name, QSize defaultSize, QSize minimumSize,
                        QWidget *widget, int saveDelayMs = DefaultSaveDelayMs);
    WidgetUiPrefsKeeper(const QString &profile, const QString &name, QWidget *widget);

    // Never consumes the event.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void uiPrefsEvent(UiPrefsEvent event);

public slots:
    // Does nothing before the first load.
    void saveStateAndGeometry();
    void loadStateAndGeometry();

private:
    UiPrefsStorage storage() const { return UiPrefsStorage(m_profile, m_name); }
    void announce(UiPrefsEvent::Type type);

    QString m_profile;
    QString m_name;
    QSize m_defaultSize;
    QSize m_minimumSize;
    QWidget *m_widget;
    QTimer *m_saveTimer;
    bool m_loaded = false;
    bool m_shown = false;
};
