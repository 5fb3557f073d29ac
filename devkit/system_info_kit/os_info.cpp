/*
 * Collects the product name and the names of running processes by listing /proc. Each numeric
 * folder is one process, and its exe link, command line and comm are read in turn and handed to
 * processName, which picks the best of them. The list is no single moment's picture, as processes
 * may start or end during the walk.
 */
#include "system_info_kit/os_info.h"

#include "system_info_kit/impl/proc_readings.h"
#include "vudov_core/to_string_builder.h"

#include <QDir>
#include <QSysInfo>
#include <QtDebug>

OsInfo::OsInfo(const QString &name, const QStringList &processes)
    : m_isNull(false)
    , m_name(name)
    , m_processes(processes)
{
}

OsInfo OsInfo::current()
{
    using namespace system_info_kit_impl;
    const QString name = QSysInfo::prettyProductName();
    const QDir proc(QStringLiteral("/proc"));
    if (!proc.exists()) {
        qCritical() << "Error on CreateToolhelp32Snapshot call";
        return OsInfo();
    }
    QStringList processes;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &entry : entries) {
        bool isPid = false;
        // Only the success flag matters: "1234" is a process folder, while "self" or "sys" is not.
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // A process that ended since the listing has none of them any more.
        const QString folder = QStringLiteral("/proc/") + entry;
        const QString name = processName(readProcLink(folder + QStringLiteral("/exe")),
                                         readProcFile(folder + QStringLiteral("/cmdline")),
                                         readProcFile(folder + QStringLiteral("/comm")));
        // An entry with no name from any of the three sources is left out, so the list can be
        // shorter than the number of folders.
        if (!name.isEmpty())
            processes << name;
    }
    return OsInfo(name, processes);
}

QString OsInfo::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addString(QStringLiteral("m_name"), m_name);
    builder.addString(QStringLiteral("m_processes"), m_processes.join(QLatin1Char(',')));
    return builder.toString();
}
