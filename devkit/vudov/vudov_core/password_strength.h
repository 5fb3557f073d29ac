/*
 * Carries a strength level that is compared by number and shown as a name, text or colour. The
 * enumeration is registered with moc because the conversion from int and the name lookup read it
 * there.
 */
#pragma once

#include <QObject>
#include <QString>

// Rating of a password by its estimated entropy.
class PasswordStrength {
    Q_GADGET

public:
    // The numbers index the table of texts and colours, so they must run from 0 without gaps.
    enum Value {
        Unacceptable = 0,
        VeryWeak = 1,
        Weak = 2,
        Reasonable = 3,
        Strong = 4,
        VeryStrong = 5,
    };
    Q_ENUM(Value)

    PasswordStrength(Value value = Unacceptable)
        : m_value(value)
    {
    }

    int value() const { return m_value; }

    static PasswordStrength fromInt(int intValue);
    // Never Unacceptable: at worst VeryWeak.
    static PasswordStrength fromPassword(const QString &password);

    QString name() const;
    QString displayText() const;
    QString color() const;

    friend bool operator==(PasswordStrength a, PasswordStrength b) { return a.m_value == b.m_value; }
    friend bool operator!=(PasswordStrength a, PasswordStrength b) { return a.m_value != b.m_value; }

private:
    int m_value;
};
