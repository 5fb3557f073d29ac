#pragma once

#include <QByteArray>
#include <QString>

// Whether users may register themselves and must confirm an e-mail address.
// Stored as an ArgList of two Bools.
class UserSelfRegistrationOptions {
public:
    UserSelfRegistrationOptions() = default;
    UserSelfRegistrationOptions(bool isUserSelfRegistrationEnabled, bool isEmailVerificationRequired);

    static const UserSelfRegistrationOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    bool isUserSelfRegistrationEnabled() const { return m_isUserSelfRegistrationEnabled; }
    bool isEmailVerificationRequired() const { return m_isEmailVerificationRequired; }

    QByteArray toByteArray() const;
    // Unreadable bytes (zero bytes too) give the null record after one critical line.
    static UserSelfRegistrationOptions fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isUserSelfRegistrationEnabled = false;
    bool m_isEmailVerificationRequired = false;
};
