#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// The primary holds "<name>.lock" in the user's runtime folder and listens on
// "<name>.sock" there; a later start fails the lock, connects, writes one
// byte and quits. The runtime folder belongs to the user alone (0700), so no
// other user can take the name.
class SingleInstanceAppGuardLinuxImpl : public QObject {
    Q_OBJECT

public:
    // How long a later start tries to reach the primary before it quits.
    static constexpr int DefaultHandOverTimeoutMs = 1000;

    SingleInstanceAppGuardLinuxImpl(const QString &name, QObject *parent,
                                    int handOverTimeoutMs = DefaultHandOverTimeoutMs);
    ~SingleInstanceAppGuardLinuxImpl() override;

    bool isPrimary() const { return m_server != nullptr; }

signals:
    void activated();

private:
    bool becomePrimary(const QString &folder);
    void tellPrimary(const QString &folder);
    void quitLater();

    QString m_name;
    int m_handOverTimeoutMs;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
