#pragma once

#include <QByteArray>

class RandomUtil {
public:
    // Bytes from the operating system's secure source; fit for identifiers,
    // keys, tokens and codes that reach clients. A count <= 0 gives none.
    static QByteArray randomBytes(int count);
    // True with the probability p (clamped to [0, 1]); not for secrets.
    static bool randomChance(double probability);
};
