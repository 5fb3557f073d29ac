#pragma once

#include <QHash>
#include <QString>

// Lets one data table drive fromInt and name of several enumeration classes,
// each row naming its class.
struct EnumProbe {
    int value = 0;
    QString name;
};

struct EnumOperations {
    EnumProbe (*fromInt)(int input) = nullptr;
    QString (*nameOfRaw)(int raw) = nullptr;
};

template <class Enum>
EnumOperations enumOperations()
{
    EnumOperations operations;
    operations.fromInt = [](int input) {
        const Enum v = Enum::fromInt(input);
        return EnumProbe {v.value(), v.name()};
    };
    operations.nameOfRaw = [](int raw) { return Enum(typename Enum::Value(raw)).name(); };
    return operations;
}

using EnumTable = QHash<QString, EnumOperations>;
