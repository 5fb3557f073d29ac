/*
 * Checks a user name one UTF-16 unit at a time once the base class check has passed, collecting
 * the lower-case name on the way. A failed base check is returned as it is.
 */
#include "vudov_core/user_name_input_validator.h"

#include <QStringList>

#include "vudov_core/localized_text.h"

UserNameInputValidator::UserNameInputValidator(QObject *parent)
    : AbstractInputValidator(MinLength, MaxLength, parent)
{
}

InputValidationResult UserNameInputValidator::validate(const QString &input) const
{
    const InputValidationResult base = AbstractInputValidator::validate(input);
    if (!base.isValid())
        return base;

    const QString badCharacter =
        localizedText({{EnglishLanguage, QStringLiteral("Use ASCII printable characters only")}});
    QString accepted;
    accepted.reserve(input.size());
    QStringList messages;
    // The loop goes on after a bad unit, so "Ab c" yields "abc" together with the message; the
    // contains test keeps that message from being listed twice.
    for (const QChar unit : input) {
        if (unit.unicode() >= 33 && unit.unicode() <= 126) {
            accepted += unit.toLower();
        } else if (!messages.contains(badCharacter)) {
            messages << badCharacter;
        }
    }
    // value(0) gives an empty string when there is no message.
    return {messages.isEmpty(), accepted, messages.value(0), errorColor()};
}

QString UserNameInputValidator::hintText() const
{
    const LanguageTable table {
        {EnglishLanguage, QStringLiteral("Username must be unique, from %1 to %2 characters long and contain ASCII "
                                         "printable characters only.")}};
    return localizedText(table).arg(minLength()).arg(maxLength());
}
