/*
 * Checks a password in stages: the base class's verdict comes first and is final when it is a
 * refusal or when the strength check is off. Otherwise the characters are tested, and a password
 * that passes comes back valid, with its rating as the message and the rating's colour.
 */
#include "vudov_core/password_input_validator.h"

#include "vudov_core/localized_text.h"
#include "vudov_core/password_strength.h"

PasswordInputValidator::PasswordInputValidator(int checkStrength, QObject *parent)
    : AbstractInputValidator(MinLength, MaxLength, parent)
    , m_checkStrength(checkStrength)
{
}

InputValidationResult PasswordInputValidator::validate(const QString &input) const
{
    const InputValidationResult base = AbstractInputValidator::validate(input);
    if (m_checkStrength == 0 || !base.isValid())
        return base;

    QString error;
    for (const QChar unit : input) {
        // Space (32) is refused, and so is every non-ASCII letter, as its UTF-16 units lie above
        // 126. One such unit settles the matter, so the loop stops there.
        if (unit.unicode() < 33 || unit.unicode() > 126) {
            error =
                localizedText({{EnglishLanguage, QStringLiteral("Use Latin letters, numbers and special characters")}});
            break;
        }
    }
    const PasswordStrength strength = PasswordStrength::fromPassword(input);
    if (!error.isEmpty())
        return {false, input, error, errorColor()};
    const QString label = localizedText({{EnglishLanguage, QStringLiteral("Strength")}});
    return {true, input, label + QStringLiteral(": ") + strength.displayText(), strength.color()};
}

QString PasswordInputValidator::hintText() const
{
    const LanguageTable table {
        {EnglishLanguage, QStringLiteral("Password must be from %1 to %2 characters long. It should be mix of upper "
                                         "and lower case Latin letters, numbers and special characters.")}};
    return localizedText(table).arg(minLength()).arg(maxLength());
}
