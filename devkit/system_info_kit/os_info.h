#pragma once

#include <QString>
#include <QStringList>

// The operating system and the names of the running processes, for the
// crash report.
class OsInfo {
public:
    OsInfo() = default;
    OsInfo(const QString &name, const QStringList &processes);

    // The pretty product name and the executable's name of every process
    // in directory order, duplicates kept (system_info_kit_impl::processName
    // says where it comes from). An unreadable /proc gives the null record
    // and a critical line.
    static OsInfo current();

    bool isNull() const { return m_isNull; }
    const QString &name() const { return m_name; }
    const QStringList &processes() const { return m_processes; }

    QString toString() const;

private:
    bool m_isNull = true;
    QString m_name;
    QStringList m_processes;
};
