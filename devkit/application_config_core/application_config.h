#pragma once

#include "application_config_core/config_sections.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class ApplicationConfig;
class Profile;
class XmlContent;

// A change of the common sections: `oldSections` as they were before it (with
// a clone of every current class they lacked); the store's common sections
// are the new values.
struct ConfigUpdatedEvent {
    ApplicationConfig *config = nullptr;
    ConfigSections oldSections;
};

struct ProfileUpdatedEvent {
    Profile *profile = nullptr;
    ConfigSections oldSections;
};

struct ProfileNameChangedEvent {
    Profile *profile = nullptr;
    QString oldName;
};

// A named set of sections with an active flag. The control panel creates
// none; the crash report prints the active ones.
class Profile : public QObject {
    Q_OBJECT

public:
    explicit Profile(const QString &name, QObject *parent = nullptr);

    QString name() const { return m_name; }
    const ConfigSections &sections() const { return m_sections; }
    bool isActive() const { return m_isActive; }

    void writeXml(XmlContent *xml) const;

signals:
    void profileUpdated(const ProfileUpdatedEvent &event);
    void activeChanged();
    void showOptionsWidgetRequested(Profile *profile, const QString &configSectionClassName);
    void profileDeleted(Profile *thisProfile);
    void profileNameChanged(const ProfileNameChangedEvent &event);

public slots:
    void showOptionsWidget(const QString &configSectionClassName = QString());

private:
    QString m_name;
    ConfigSections m_sections;
    bool m_isActive = false;
};

// The settings store of the process: the registered sections, loaded from
// the user's QSettings under "common_configs" and saved there on every
// change. One instance per process; its file is kept private to the user,
// since sections may hold secrets (server options with a password).
class ApplicationConfig : public QObject {
    Q_OBJECT

public:
    explicit ApplicationConfig(QObject *parent);
    ~ApplicationConfig() override;

    static ApplicationConfig *global();

    void registerCommonConfigSections(const ConfigSections &sections);
    const ConfigSections &commonConfigSections() const { return m_commonConfigSections; }
    // Saves and announces (configUpdated, one turn later) unless equal.
    void setCommonConfigSections(const ConfigSections &sections);
    QList<Profile *> activeProfiles() const;

signals:
    void profileCreated(Profile *createdProfile);
    void profileDeleted(Profile *deletedProfile);
    void profileNameChanged(const ProfileNameChangedEvent &event);
    void profileActiveChanged(Profile *profile);
    void profileUpdated(const ProfileUpdatedEvent &event);
    void configUpdated(const ConfigUpdatedEvent &event);
    void showOptionsWidgetRequested(Profile *profile, const QString &configSectionClassName);

public slots:
    void onProfileActiveChanged();

private:
    void save();

    ConfigSections m_commonConfigSections;
    ConfigSections m_otherConfigSections;
    QList<Profile *> m_profiles;
};

Q_DECLARE_METATYPE(ConfigUpdatedEvent)
Q_DECLARE_METATYPE(ProfileUpdatedEvent)
Q_DECLARE_METATYPE(ProfileNameChangedEvent)
