/*
 * Reads the INI file of the storage directory into a settings object and later supplies the
 * passwords of the initial accounts from it. read() first logs which optional features are off or
 * half set, then takes over the feature settings, the limits with their defaults and the
 * configured passwords. initialAccountPasswords() fills the gaps with random passwords and merges
 * these into a file of "name password" lines, which the two line helpers read and write. It hands
 * out passwords only once that file is written.
 */
#include "tolvar_server_core/tolvar_server_settings.h"

#include "vudov_core/file_util.h"
#include "vudov_core/random_util.h"
#include "vudov_core/to_string_builder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>

namespace {

// An absent key and one holding only blanks both give an empty string, which callers take as not
// set.
QString readSetting(const QSettings &settings, const QString &key)
{
    return settings.value(key).toString().trimmed();
}

// The optional features and the settings each needs. A feature with none of
// them set is simply off; one with only some set is a mistake worth a warning.
struct OptionalFeature {
    const char *name;
    QStringList keys;
};

// Built once, at the first call. The keys must match those that read() uses, or the log would tell
// of other settings than the ones in effect.
const QList<OptionalFeature> &optionalFeatures()
{
    static const QList<OptionalFeature> features {
        {"push token relay", {QStringLiteral("pushTokenRelayUrl")}},
        {"iOS pushes",
         {QStringLiteral("apnsTopic"), QStringLiteral("apnsProductionEndpoint"),
          QStringLiteral("apnsDevelopmentEndpoint")}},
        {"Android pushes", {QStringLiteral("fcmProjectId"), QStringLiteral("fcmEndpoint")}},
        {"own control-server certificate", {QStringLiteral("controlServerCertificate")}},
    };
    return features;
}

// One info line for the features left off, a warning per setting missing
// beside others of its feature.
void logOptionalFeatures(const QSettings &settings)
{
    QStringList off;
    for (const OptionalFeature &feature : optionalFeatures()) {
        QStringList absent;
        for (const QString &key : feature.keys) {
            if (readSetting(settings, key).isEmpty())
                absent << key;
        }
        // With none of the three keys of "iOS pushes" set, 3 of 3 are absent and the feature goes
        // to the list of those off. With only apnsTopic set, 2 of 3 are absent and each of the two
        // gets its own warning below. A feature with a single key is therefore either off or
        // complete.
        if (absent.size() == feature.keys.size()) {
            off << QStringLiteral("%1 (%2)").arg(QLatin1String(feature.name), absent.join(QStringLiteral(", ")));
            continue;
        }
        for (const QString &key : qAsConst(absent))
            qWarning().noquote() << "Setting" << key << "is not set in" << settings.fileName()
                                 << "while other settings of" << feature.name << "are: that part of it is off";
    }
    if (!off.isEmpty())
        qInfo().noquote() << "Optional features off:" << off.join(QStringLiteral("; ")) << "- set them in"
                          << settings.fileName() << "to turn them on";
}

// A limit or cap of at least 1 from the file, else the default (a warning
// when the file holds something else).
int readLimit(const QSettings &settings, const QString &key, int defaultLimit)
{
    const QString text = readSetting(settings, key);
    if (text.isEmpty())
        return defaultLimit;
    bool isNumber = false;
    const int limit = text.toInt(&isNumber);
    // toInt() clears the flag for text such as "ten" and for numbers beyond the int range, such as
    // "3000000000"; "0" and "-5" parse but fail the lower bound. All of these fall through to the
    // warning and the default.
    if (isNumber && limit >= 1)
        return limit;
    qWarning().noquote() << "Setting" << key << "in" << settings.fileName()
                         << "is not a positive whole number: the default" << defaultLimit << "holds";
    return defaultLimit;
}

// "name password" lines of an earlier write in this run, keyed by name.
QMap<QString, QString> readPasswordLines(const QString &path)
{
    // Stays empty when the file is missing or cannot be read.
    QMap<QString, QString> lines;
    QByteArray content;
    if (!QFile::exists(path) || !FileUtil::readAll(path, &content))
        return lines;
    for (const QByteArray &line : content.split('\n')) {
        // Splits at the first space, so a name cannot contain one while a password can: "bob a b"
        // gives "bob" and "a b". Requiring a position above 0 skips the empty piece after the last
        // newline and lines without a name.
        const int space = line.indexOf(' ');
        if (space > 0)
            lines.insert(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
    }
    return lines;
}

// Replaces the whole content, so the caller must pass the earlier lines it wants to keep. The map
// writes them in order of name.
bool writePasswordLines(const QString &path, const QMap<QString, QString> &lines)
{
    QByteArray content;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        content += it.key().toUtf8() + ' ' + it.value().toUtf8() + '\n';
    QFile file;
    if (!FileUtil::openPrivateFile(path, FileUtil::PrivateFileOpening::CreateOrKeep, &file))
        return false;
    // Opening may keep an existing file with its content; without the cut to 0 bytes, a shorter
    // new text would leave the tail of the old one behind. The chain stops at the first step that
    // fails.
    const bool written = file.resize(0) && file.write(content) == content.size() && file.flush();
    file.close();
    // Checked after close(), so that an error raised while closing also counts as a failed write.
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

TolvarServerSettings TolvarServerSettings::read(const QString &storageDir)
{
    TolvarServerSettings result;
    // Made absolute, so that the paths derived from it do not depend on a later change of the
    // working directory.
    result.m_storageDir = QFileInfo(storageDir).absoluteFilePath();
    const QSettings settings(QDir(result.m_storageDir).filePath(QString::fromLatin1(FileName)), QSettings::IniFormat);
    logOptionalFeatures(settings);
    const QString pushTokenRelayUrl = readSetting(settings, QStringLiteral("pushTokenRelayUrl"));
    const QString apnsTopic = readSetting(settings, QStringLiteral("apnsTopic"));
    const QString fcmProjectId = readSetting(settings, QStringLiteral("fcmProjectId"));
    const QString apnsProductionEndpoint = readSetting(settings, QStringLiteral("apnsProductionEndpoint"));
    const QString apnsDevelopmentEndpoint = readSetting(settings, QStringLiteral("apnsDevelopmentEndpoint"));
    const QString fcmEndpoint = readSetting(settings, QStringLiteral("fcmEndpoint"));
    result.m_pushServiceSettings = PushServiceSettings(pushTokenRelayUrl, apnsTopic, fcmProjectId,
                                                       apnsProductionEndpoint, apnsDevelopmentEndpoint, fcmEndpoint);
    result.m_controlServerCertificate = readSetting(settings, QStringLiteral("controlServerCertificate"));
    result.m_codeMailLimits.m_perRecipient =
        readLimit(settings, QStringLiteral("maxCodeMailsPerRecipient"), CodeMailLimits::DefaultPerRecipient);
    result.m_codeMailLimits.m_perAddressGroup =
        readLimit(settings, QStringLiteral("maxCodeMailsPerAddressGroup"), CodeMailLimits::DefaultPerAddressGroup);
    result.m_codeMailLimits.m_inAll =
        readLimit(settings, QStringLiteral("maxCodeMailsInAll"), CodeMailLimits::DefaultInAll);
    result.m_maxPreLoginConnectionsPerPeerGroup =
        readLimit(settings, QString::fromLatin1(MaxPreLoginConnectionsPerPeerGroupKey),
                  PreLoginConnectionLimiter::DefaultMaxPerPeerGroup);
    result.m_maxPreLoginConnections =
        readLimit(settings, QString::fromLatin1(MaxPreLoginConnectionsKey), PreLoginConnectionLimiter::DefaultMaxTotal);
    result.m_maxWaitingPasswordChecks =
        readLimit(settings, QStringLiteral("maxWaitingPasswordChecks"), PasswordCheckPool::DefaultMaxWaitingCount);
    // allKeys() gives keys of a group as "group/name". The prefix with its slash has 24
    // characters, so "initialAccountPasswords/bob" is stored under "bob".
    const QString group = QString::fromLatin1(InitialAccountPasswordsGroup) + QLatin1Char('/');
    for (const QString &key : settings.allKeys()) {
        // Taken without the trimming that readSetting() does, since blanks may belong to a
        // password. An empty value is not stored, so its account counts as one without a password.
        const QString password = settings.value(key).toString();
        if (key.startsWith(group) && !password.isEmpty())
            result.m_initialAccountPasswords.insert(key.mid(group.size()), password);
    }
    return result;
}

QString TolvarServerSettings::generatedPasswordsFilePath() const
{
    return QDir(m_storageDir).filePath(QString::fromLatin1(GeneratedPasswordsFileName));
}

bool TolvarServerSettings::initialAccountPasswords(const QStringList &names,
                                                   QMap<QString, InitialAccountPassword> *out) const
{
    // Cleared first and filled only at the end, so a failure in between leaves it empty. The
    // pointer must not be null.
    out->clear();
    QMap<QString, InitialAccountPassword> passwords;
    QMap<QString, QString> generated;
    for (const QString &name : names) {
        InitialAccountPassword password;
        password.m_password = m_initialAccountPasswords.value(name);
        if (password.m_password.isEmpty()) {
            // 16 random bytes give 32 hex digits, with no space or newline that could break the
            // line format of the file.
            password.m_password = QString::fromLatin1(RandomUtil::randomBytes(GeneratedPasswordBytes).toHex());
            password.m_isGenerated = true;
            // Only generated passwords are collected for the file; configured ones are not written
            // there. If a name occurs twice in the list, the later password replaces the earlier
            // in both maps, so file and result agree.
            generated.insert(name, password.m_password);
        }
        passwords.insert(name, password);
    }
    if (!generated.isEmpty()) {
        // Written before any account gets the password, so that no account
        // is left with a password nobody can read.
        const QString path = generatedPasswordsFilePath();
        // Passwords written before stay in the file: if it holds a line for "admin" and this call
        // generates one for "bob", both are written. A new password for the same name replaces the
        // old line.
        QMap<QString, QString> lines = readPasswordLines(path);
        for (auto it = generated.cbegin(); it != generated.cend(); ++it)
            lines.insert(it.key(), it.value());
        if (!writePasswordLines(path, lines)) {
            qCritical() << "Cannot write the passwords of the initial accounts to" << path;
            return false;
        }
        qInfo() << "Passwords of the initial accounts written to" << path;
    }
    *out = passwords;
    return true;
}

QString TolvarServerSettings::toString() const
{
    // The passwords stay out: only which accounts have one.
    ToStringBuilder builder(QStringLiteral("TolvarServerSettings"));
    builder.addString(QStringLiteral("m_pushServiceSettings"), m_pushServiceSettings.toString());
    builder.addString(QStringLiteral("m_controlServerCertificate"), m_controlServerCertificate);
    builder.addInt(QStringLiteral("m_maxPreLoginConnectionsPerPeerGroup"), m_maxPreLoginConnectionsPerPeerGroup);
    builder.addInt(QStringLiteral("m_maxPreLoginConnections"), m_maxPreLoginConnections);
    builder.addInt(QStringLiteral("m_maxWaitingPasswordChecks"), m_maxWaitingPasswordChecks);
    builder.addString(QStringLiteral("m_initialAccountPasswords"),
                      QStringList(m_initialAccountPasswords.keys()).join(QLatin1Char(',')));
    // In the order per recipient, per address group, in all: the defaults show as "3/10/100".
    builder.addString(QStringLiteral("m_codeMailLimits"), QStringLiteral("%1/%2/%3")
                                                              .arg(m_codeMailLimits.m_perRecipient)
                                                              .arg(m_codeMailLimits.m_perAddressGroup)
                                                              .arg(m_codeMailLimits.m_inAll));
    return builder.toString();
}
