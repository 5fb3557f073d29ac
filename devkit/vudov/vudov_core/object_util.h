#pragma once

#include <QVariant>

class QObject;

class ObjectUtil {
public:
    // Writes a property by name; false (and the object unchanged) when the
    // object has no such property or it is read-only.
    static bool writeProperty(QObject *object, const char *name, const QVariant &value);
};
