/*
 * Picks a text for the current language, falling back to English if it is missing or empty, and to
 * an empty string after that.
 */
#include "vudov_core/localized_text.h"

int currentLanguage()
{
    return EnglishLanguage;
}

QString localizedText(const LanguageTable &table)
{
    const QString current = table.value(currentLanguage());
    if (!current.isEmpty())
        return current;
    const QString english = table.value(EnglishLanguage);
    if (!english.isEmpty())
        return english;
    return QString();
}
