/*
 * Declares a builder that takes name and value pairs through typed add calls and renders them on
 * request.
 */
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include "vudov_core/function_name.h"

// Builds the shared text form "Class[m_a=1, m_b=x]" or "Class[Null]".
class ToStringBuilder {
public:
    explicit ToStringBuilder(const QString &className);

    void addString(const QString &name, const QString &value);
    void addInt(const QString &name, int value);
    void addInt64(const QString &name, qint64 value);
    void addDouble(const QString &name, double value);
    void addBool(const QString &name, bool value);
    void addSize(const QString &name, const QSize &value);
    void addInt16Vector(const QString &name, const QVector<qint16> &value);
    void addInt64Vector(const QString &name, const QVector<qint64> &value);

    // Does not change the items, so more can be added and the text asked for again.
    QString toString() const;

private:
    QString m_className;
    // Names at even indexes, each followed by its value.
    QStringList m_items;
};
