#pragma once

#include <QVector>
#include <QtGlobal>

class ContainerUtil {
public:
    // True when some element of the first vector equals some element of the
    // second; an empty vector on either side gives false.
    static bool intersects(const QVector<qint64> &first, const QVector<qint64> &second);
};
