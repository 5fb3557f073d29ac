#pragma once

#include <QObject>
#include <QString>

// Identifies a browser across requests; carries no data of its own.
class HttpSession : public QObject {
    Q_OBJECT

public:
    explicit HttpSession(QObject *parent = nullptr);

    // 32 lower-case hexadecimal digits.
    QString id() const { return m_id; }
    qint64 lastAccessTime() const { return m_lastAccessTime; }
    bool isValid() const { return m_valid; }

    // Announced as touched: the pool holding it keeps its sessions in the
    // order of use.
    void touch();
    void invalidate();

signals:
    void touched(HttpSession *session);
    void invalidated(HttpSession *session);

private:
    QString m_id;
    qint64 m_lastAccessTime;
    bool m_valid = true;
};
