/*
 * Random bytes are drawn from the system generator in whole 32-bit words, while chance draws come
 * from Qt's global generator.
 */
#include "vudov_core/random_util.h"

#include <QRandomGenerator>
#include <QVector>

#include <algorithm>
#include <cstring>

QByteArray RandomUtil::randomBytes(int count)
{
    if (count <= 0)
        return QByteArray();
    // Rounds up to whole words: a count of 5 draws 2 words and copies 5 of their 8 bytes.
    QVector<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray result(count, Qt::Uninitialized);
    std::memcpy(result.data(), words.constData(), size_t(count));
    return result;
}

bool RandomUtil::randomChance(double probability)
{
    const double draw = QRandomGenerator::global()->generateDouble();
    // The draw lies in [0, 1), so the strict comparison makes 0 never succeed and 1 always.
    return std::clamp(probability, 0.0, 1.0) > draw;
}
