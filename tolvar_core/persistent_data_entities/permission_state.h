#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// One right at one permission layer: refused, given, or left to the layers below.
class PermissionState {
    Q_GADGET

public:
    enum Value : qint8 {
        Denied = 0,
        Granted = 1,
        Inherited = 2,
    };
    Q_ENUM(Value)

    PermissionState(Value value = Inherited)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // Unknown numbers give Inherited, so a damaged layer decides nothing.
    static PermissionState fromInt(int intValue);
    QString name() const;
    static const QVector<PermissionState> &values();

    // `other`, unless it is Inherited; then this value.
    PermissionState overriddenBy(PermissionState other) const;

    friend bool operator==(PermissionState a, PermissionState b) { return a.m_value == b.m_value; }
    friend bool operator!=(PermissionState a, PermissionState b) { return a.m_value != b.m_value; }

private:
    qint8 m_value;
};
