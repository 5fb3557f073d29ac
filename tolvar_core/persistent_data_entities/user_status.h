#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Account status of a user. The number is the stored and transmitted form.
//
// Every enumeration class of the entities follows this pattern:
// - an inner `Value`, a constructor from it (unchecked) and `value()`;
// - `fromInt` for numbers from storage, blobs and messages: a number outside
//   the class logs one critical line and gives the class's fallback;
// - `name()` gives the value's name, or the number in decimal (with a critical
//   "Unexpected m_value:" line) for a value built from a bad number;
// - equality by number.
class UserStatus {
    Q_GADGET

public:
    enum Value : qint8 {
        Active = 0,
        Suspended = 1,
        DeletionInProgress = 2,
    };
    Q_ENUM(Value)

    UserStatus(Value value = Active)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // Unknown numbers give Suspended: an account of unknown state stays blocked.
    static UserStatus fromInt(int intValue);
    QString name() const;
    static const QVector<UserStatus> &values();

    bool isTransitionAllowed(Value newValue) const;

    friend bool operator==(UserStatus a, UserStatus b) { return a.m_value == b.m_value; }
    friend bool operator!=(UserStatus a, UserStatus b) { return a.m_value != b.m_value; }

private:
    qint8 m_value;
};
