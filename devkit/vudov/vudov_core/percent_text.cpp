/*
 * Rounds a ratio to hundredths of a percent, then pads to two decimals by hand, because the 'g'
 * format drops trailing zeros: 1 of 8 gives "12.5", then "12.50%".
 */
#include "vudov_core/percent_text.h"

#include <cmath>

QString percentText(double part, double whole)
{
    if (whole == 0)
        return QStringLiteral("00.00%");
    const double hundredths = std::floor(part / whole * 10000 + 0.5);
    QString text = QString::number(hundredths / 100, 'g', 6);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        text += QStringLiteral(".00%");
    else if (text.size() - point - 1 == 1)
        text += QStringLiteral("0%");
    else
        text += QStringLiteral("%");
    return text;
}
