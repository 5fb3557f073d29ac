#pragma once

#include <QObject>

class SingleInstanceAppGuardLinuxImpl;

// One running process per program and user: the first start (the primary)
// keeps a lock and a local socket; a later start tells the primary, which
// emits `activated`, and quits.
class SingleInstanceAppGuard : public QObject {
    Q_OBJECT

public:
    // The guard of the application object, made on the first call (main
    // thread only, after the application object exists).
    static SingleInstanceAppGuard *global();

    bool isPrimary() const;

    // The lock's and socket's name: the SHA-1 hex of application name,
    // organisation name, organisation domain and the program's own GUID.
    static QString instanceName();

signals:
    // Another start of the same program; once per start, queued.
    void activated();

private:
    explicit SingleInstanceAppGuard(QObject *parent);

    SingleInstanceAppGuardLinuxImpl *m_impl = nullptr;
};

Q_DECLARE_METATYPE(SingleInstanceAppGuard *)
