/*
 * Keeps the process-wide configuration sections in memory and mirrors them to QSettings.
 * Registering sections loads their stored values; replacing them with different ones saves first
 * and then schedules the announcement with the old values. Each save checks the file's mode both
 * before and after writing. The single instance is reached through a static pointer, which the
 * constructor sets and the destructor clears.
 */
#include "application_config_core/application_config.h"

#include "application_config_core/config_section.h"
#include "application_config_core/impl/config_updated_signal_emitter.h"
#include "application_config_core/string_to_string_serial_map.h"
#include "vudov_core/xml_content.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ApplicationConfig *s_globalInstance = nullptr;

// The slash is the QSettings group separator, so a section named "x" is stored under
// "common_configs/x".
const QLatin1String CommonConfigsGroup("common_configs/");

// The settings file may hold secrets: it is created 0600 before Qt first
// writes it, and narrowed when an earlier run left it wider. Qt's atomic
// rewrite keeps the mode of the file it replaces.
void keepFilePrivate(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) != 0) {
        // O_EXCL makes the call fail if the file has appeared since the stat, so an existing file
        // is never opened here.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // The mask takes in the set-id and sticky bits too, so any mode but exactly 0600 is reset:
    // 0644 becomes 0600, and so does 0400. Anything that is not a regular file is left alone.
    if (S_ISREG(info.st_mode) && (info.st_mode & 07777) != 0600)
        ::chmod(native.constData(), 0600);
}

} // namespace

Profile::Profile(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

// Nests the sections inside a profile element; the profile's name and active flag are not added
// here.
void Profile::writeXml(XmlContent *xml) const
{
    xml->openTag(QStringLiteral("profile"));
    m_sections.writeXml(xml);
    xml->closeTag();
}

void Profile::showOptionsWidget(const QString &configSectionClassName)
{
    emit showOptionsWidgetRequested(this, configSectionClassName);
}

ApplicationConfig::ApplicationConfig(QObject *parent)
    : QObject(parent)
{
    if (s_globalInstance != nullptr)
        qFatal("Only one instance of ApplicationConfig is allowed.");
    // A default-constructed QSettings derives its file from the organization and application
    // names, so both must be set before this object is created.
    if (QCoreApplication::organizationName().isEmpty())
        qFatal("QCoreApplication::organizationName() is required.");
    if (QCoreApplication::applicationName().isEmpty())
        qFatal("QCoreApplication::applicationName() is required.");
    qRegisterMetaType<ConfigUpdatedEvent>();
    qRegisterMetaType<ProfileUpdatedEvent>();
    qRegisterMetaType<ProfileNameChangedEvent>();
    s_globalInstance = this;
}

ApplicationConfig::~ApplicationConfig()
{
    qDeleteAll(m_profiles);
    m_profiles.clear();
    s_globalInstance = nullptr;
}

ApplicationConfig *ApplicationConfig::global()
{
    if (s_globalInstance == nullptr)
        qFatal("s_globalInstance == nullptr");
    return s_globalInstance;
}

void ApplicationConfig::registerCommonConfigSections(const ConfigSections &sections)
{
    // The merged set is read back as a whole, so sections registered earlier are loaded again as
    // well. No change is announced.
    m_commonConfigSections = ConfigSections::merged(m_commonConfigSections, sections);
    QSettings settings;
    for (ConfigSection *section : m_commonConfigSections.sections())
        section->fromStringMap(
            StringToStringSerialMap::readFromSettings(&settings, CommonConfigsGroup + section->name()));
}

void ApplicationConfig::setCommonConfigSections(const ConfigSections &sections)
{
    if (sections == m_commonConfigSections)
        return;
    // Copied before the assignment, because the listeners need the previous values to compare
    // with.
    const ConfigSections oldSections = m_commonConfigSections;
    m_commonConfigSections = sections;
    save();
    auto *emitter = new application_config_core_impl::ConfigUpdatedSignalEmitter(this, oldSections);
    emitter->emitLater();
}

void ApplicationConfig::save()
{
    QSettings settings;
    keepFilePrivate(settings.fileName());
    for (const ConfigSection *section : m_commonConfigSections.sections())
        StringToStringSerialMap::writeToSettings(CommonConfigsGroup + section->name(), section->toStringMap(),
                                                 &settings);
    // A save that did not reach the disk must not pass unnoticed: the values
    // in memory stay changed and are announced all the same.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCritical() << "Cannot save the settings to" << settings.fileName();
    // Covers a file that the sync created itself, for instance when it could not be created
    // beforehand.
    keepFilePrivate(settings.fileName());
}

QList<Profile *> ApplicationConfig::activeProfiles() const
{
    QList<Profile *> result;
    for (Profile *profile : m_profiles) {
        if (profile->isActive())
            result.append(profile);
    }
    return result;
}

// The sender is the only way to know which profile changed, as activeChanged carries no argument.
// Called directly rather than through a signal, this would announce a null profile.
void ApplicationConfig::onProfileActiveChanged()
{
    emit profileActiveChanged(qobject_cast<Profile *>(sender()));
}
