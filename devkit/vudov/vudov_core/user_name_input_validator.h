#pragma once

#include "vudov_core/abstract_input_validator.h"

// A user name: 1 to 128 printable ASCII characters (33 to 126, so no space
// and no DEL). The accepted input is the name in lower case.
class UserNameInputValidator : public AbstractInputValidator {
public:
    explicit UserNameInputValidator(QObject *parent = nullptr);

    InputValidationResult validate(const QString &input) const override;
    QString hintText() const override;

    static constexpr int MinLength = 1;
    static constexpr int MaxLength = 128;
};
