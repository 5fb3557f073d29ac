/*
 * Estimates a password's entropy as its length, after runs of equal characters are collapsed,
 * times the bits per character of the classes it uses, and counts one level for every 15 bits. The
 * level is also the index into a table of texts and colours, so a number outside that table gets
 * its name or digits as text and no colour.
 */
#include "vudov_core/password_strength.h"

#include <cmath>

#include "vudov_core/localized_text.h"
#include "vudov_core/meta_enum_util.h"

namespace {

// By value, Unacceptable first.
struct StrengthRow {
    const char *englishText;
    const char *color;
};

const StrengthRow kRows[] = {
    {"Unacceptable", "#ff0000"}, {"Very weak", "#ff8000"}, {"Weak", "#ffb000"},
    {"Reasonable", "#d8d800"},   {"Strong", "#a8f000"},    {"Very strong", "#00e000"},
};
constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));
// Catches a missing or extra row only; the order of the rows must be kept by hand.
static_assert(kRowCount == PasswordStrength::VeryStrong + 1, "one row per value");

bool inTable(int value)
{
    return value >= 0 && value < kRowCount;
}

bool isAsciiPunctuation(ushort unit)
{
    return unit >= 33 && unit <= 126 && !(unit >= '0' && unit <= '9') && !(unit >= 'A' && unit <= 'Z')
           && !(unit >= 'a' && unit <= 'z');
}

} // namespace

PasswordStrength PasswordStrength::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Unacceptable, VUDOV_LOGGER_HERE, "Unexpected value:");
}

PasswordStrength PasswordStrength::fromPassword(const QString &password)
{
    // Repeated characters add nothing: "aaab" counts as "ab".
    QString collapsed;
    collapsed.reserve(password.size());
    for (int i = 0; i < password.size(); ++i) {
        // Skips a character equal to the next one, so one of each run stays; "abab" is not
        // shortened.
        if (i + 1 < password.size() && password.at(i) == password.at(i + 1))
            continue;
        collapsed += password.at(i);
    }

    bool hasDigit = false, hasUpper = false, hasLower = false, hasPunctuation = false;
    for (const QChar c : collapsed) {
        const ushort unit = c.unicode();
        hasDigit |= unit >= '0' && unit <= '9';
        hasUpper |= unit >= 'A' && unit <= 'Z';
        hasLower |= unit >= 'a' && unit <= 'z';
        hasPunctuation |= isAsciiPunctuation(unit);
    }
    const int pool = (hasDigit ? 10 : 0) + (hasUpper ? 26 : 0) + (hasLower ? 26 : 0) + (hasPunctuation ? 32 : 0);
    // Reached by an empty password and by one without any character from 33 to 126, such as spaces
    // only.
    if (pool == 0)
        return PasswordStrength(VeryWeak);

    const int length = collapsed.size();
    double bits = std::log(std::pow(double(pool), length)) / std::log(2.0);
    // With all four classes (pool 94) the power overflows to infinity from 157 characters on; this
    // form needs no power.
    if (!std::isfinite(bits)) // pool ^ length beyond double range
        bits = length * std::log2(double(pool));
    // "Abcdef12" has pool 62 and length 8: about 47.6 bits, level 3.18, cut to 3 (Reasonable). 75
    // bits reach VeryStrong.
    const double level = bits / 15;
    if (level >= VeryStrong)
        return PasswordStrength(VeryStrong);
    if (level < VeryWeak)
        return PasswordStrength(VeryWeak);
    return PasswordStrength(Value(int(level)));
}

QString PasswordStrength::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}

QString PasswordStrength::displayText() const
{
    if (!inTable(m_value))
        return name();
    return localizedText({{EnglishLanguage, QLatin1String(kRows[m_value].englishText)}});
}

QString PasswordStrength::color() const
{
    if (!inTable(m_value))
        return QString();
    return QLatin1String(kRows[m_value].color);
}
