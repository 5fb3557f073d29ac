#pragma once

#include "vudov_core/user_name_input_validator.h"

class Engine;

// The server's user-name rule: the user-name rules plus "no existing user
// bears this name". Must not outlive the engine it was given.
class TolvarUserNameInputValidator : public UserNameInputValidator {
public:
    explicit TolvarUserNameInputValidator(Engine *engine, QObject *parent = nullptr);

    InputValidationResult validate(const QString &input) const override;

private:
    Engine *m_engine;
};
