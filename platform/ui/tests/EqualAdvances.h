#pragma once

// What a listing needs of its font: every printable ASCII character as wide
// as the space, so that columns line up. Whether the font calls itself fixed
// pitch depends on the fonts a machine has, not on what the user sees.

#include <QFont>
#include <QFontMetrics>

inline bool hasEqualAdvances(const QFont& font)
{
    const QFontMetrics metrics(font);
    for (char c = '!'; c <= '~'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) != metrics.horizontalAdvance(QLatin1Char(' ')))
            return false;
    return true;
}
