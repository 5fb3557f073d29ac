#include "engine/tolvar_user_name_input_validator.h"

#include "engine/engine.h"
#include "engine/user_engine.h"

TolvarUserNameInputValidator::TolvarUserNameInputValidator(Engine *engine, QObject *parent)
    : UserNameInputValidator(parent)
    , m_engine(engine)
{
}

InputValidationResult TolvarUserNameInputValidator::validate(const QString &input) const
{
    const InputValidationResult result = UserNameInputValidator::validate(input);
    if (!result.isValid())
        return result;
    // Look up the name in the form it will be stored in (lower case), so that
    // "John" is refused when "john" exists; show it as typed.
    const User existing = m_engine->userEngine()->findUserByUserName(result.input());
    if (!existing.isNull()) {
        return {false, input, QStringLiteral("The \"") + input + QStringLiteral("\" username is already taken"),
                errorColor()};
    }
    return result;
}
