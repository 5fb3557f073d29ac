/*
 * Writes declared properties only: unlike QObject::setProperty, an unknown name gives false
 * instead of creating a dynamic property, and a null object is refused too.
 */
#include "vudov_core/object_util.h"

#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>

bool ObjectUtil::writeProperty(QObject *object, const char *name, const QVariant &value)
{
    if (!object)
        return false;
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        return false;
    const QMetaProperty property = meta->property(index);
    if (!property.isWritable())
        return false;
    return property.write(object, value);
}
