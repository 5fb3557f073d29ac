#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The operating system of a client, sent at login and kept with the session.
class ClientOsType {
    Q_GADGET

public:
    enum Value : quint8 {
        Unknown = 0,
        Windows = 1,
        MacOS = 2,
        LinuxDesktop = 3,
        Android = 4,
        iOS = 5,
    };
    Q_ENUM(Value)

    constexpr ClientOsType(Value value = Unknown)
        : m_value(value)
    {
    }

    // Any number outside the table gives Unknown after one critical line.
    static ClientOsType fromInt(int value);

    quint8 value() const { return m_value; }
    QString name() const;
    // Android and iOS: the systems the push sender can reach.
    bool isMobile() const { return m_value == Android || m_value == iOS; }

    bool operator==(ClientOsType other) const { return m_value == other.m_value; }
    bool operator!=(ClientOsType other) const { return m_value != other.m_value; }

private:
    Value m_value;
};
