#pragma once

#include <QString>

// One decision on one request: given, or refused with an optional reason.
class Permission {
public:
    // A refusal without a reason, the decision a watcher starts with.
    Permission() = default;
    Permission(bool isGranted, const QString &denialReason)
        : m_isGranted(isGranted)
        , m_denialReason(denialReason)
    {
    }

    static Permission granted() { return Permission(true, QString()); }
    static Permission denied(const QString &denialReason = QString()) { return Permission(false, denialReason); }

    bool isGranted() const { return m_isGranted; }
    const QString &denialReason() const { return m_denialReason; }

    // The text a refused request receives as its error: "Permission denied:
    // <reason>." or "Permission granted."; a reason shows only for a refusal.
    QString toString() const;

    // A change of the reason alone is a change.
    friend bool operator==(const Permission &a, const Permission &b)
    {
        return a.m_isGranted == b.m_isGranted && a.m_denialReason == b.m_denialReason;
    }
    friend bool operator!=(const Permission &a, const Permission &b) { return !(a == b); }

private:
    bool m_isGranted = false;
    QString m_denialReason;
};
