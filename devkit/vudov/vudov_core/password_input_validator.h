#pragma once

#include "vudov_core/abstract_input_validator.h"

// A password: 1 to 128 characters. With the strength check on, only
// printable ASCII (33 to 126) is accepted and the message rates the strength;
// the rating itself never refuses a password.
class PasswordInputValidator : public AbstractInputValidator {
public:
    // checkStrength 0: length rule only; any other value adds the character
    // rule and the rating.
    explicit PasswordInputValidator(int checkStrength, QObject *parent = nullptr);

    InputValidationResult validate(const QString &input) const override;
    QString hintText() const override;

    static constexpr int MinLength = 1;
    static constexpr int MaxLength = 128;

private:
    int m_checkStrength;
};
