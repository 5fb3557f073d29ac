#pragma once

#include "application_config_core/config_section.h"
#include "application_config_core/config_sections.h"

#include <QDebug>
#include <QString>

// What every concrete section has alike: its class name (Derived::ClassName,
// a string literal), the lookup in a list of sections, and clone. Derived
// writes only its fields' conversions, equality and assignment.
template <typename Derived>
class TypedConfigSection : public ConfigSection {
public:
    using ConfigSection::ConfigSection;

    static const QString &className()
    {
        static const QString name = QString::fromLatin1(Derived::ClassName);
        return name;
    }

    // The section of this class in the sections; a shared default one (and a
    // critical line) when there is none, so callers never see a null section.
    static Derived getFrom(const ConfigSections &sections)
    {
        if (const ConfigSection *section = sections.find(className()))
            return static_cast<const Derived &>(*section);
        qCritical().noquote() << "ConfigSection not found by configSectionClassName=" + className();
        static const Derived defaults;
        return defaults;
    }

    QString configSectionClassName() const override { return className(); }

    ConfigSection *clone() const override
    {
        auto *copy = new Derived;
        copy->assign(*this);
        return copy;
    }
};
