/*
 * Checks an input's length against two limits and words the result, taking the message templates
 * from language tables and filling in the numbers.
 */
#include "vudov_core/abstract_input_validator.h"

#include "vudov_core/localized_text.h"

namespace {

const LanguageTable &rangeTable()
{
    // Built on the first call and kept, so the reference returned stays valid for later callers.
    static const LanguageTable table {
        {EnglishLanguage, QStringLiteral("The field must be from %1 to %2 characters long.")}};
    return table;
}

const LanguageTable &tooLongTable()
{
    static const LanguageTable table {{EnglishLanguage, QStringLiteral("Must be max %1 character(s) long")}};
    return table;
}

const LanguageTable &tooShortTable()
{
    static const LanguageTable table {{EnglishLanguage, QStringLiteral("Must be min %1 character(s) long")}};
    return table;
}

} // namespace

AbstractInputValidator::AbstractInputValidator(int minLength, int maxLength, QObject *parent)
    : QObject(parent)
    , m_minLength(minLength)
    , m_maxLength(maxLength)
{
}

InputValidationResult AbstractInputValidator::validate(const QString &input) const
{
    // Both limits are allowed lengths: with 3 and 8, sizes 3 and 8 pass while 2 and 9 fail. The
    // input goes back unchanged in every case, and a valid result has an empty message but still
    // carries the error colour.
    if (input.size() < m_minLength)
        return {false, input, localizedText(tooShortTable()).arg(m_minLength), errorColor()};
    if (input.size() > m_maxLength)
        return {false, input, localizedText(tooLongTable()).arg(m_maxLength), errorColor()};
    return {true, input, QString(), errorColor()};
}

QString AbstractInputValidator::hintText() const
{
    return localizedText(rangeTable()).arg(m_minLength).arg(m_maxLength);
}

QString AbstractInputValidator::errorColor()
{
    return QStringLiteral("#ff0000");
}
