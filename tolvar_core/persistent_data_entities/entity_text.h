#pragma once

#include <QString>
#include <QStringList>

// Text forms shared by the entities' toString.
//
// An entity's toString builds a ToStringBuilder named after the class
// (VUDOV_SHORT_CLASS_NAME inside toString), adds "m_isNull" first where the
// class has a null state, then every member in declared order: nested records
// as "m_member.toString()", enumeration members as "m_member.name()" with the
// value's name. Secrets (password hashes, keys, tokens) are never added.
class EntityText {
public:
    // "{a, b}"; "{}" for an empty list.
    static QString stringList(const QStringList &list);

    // A list type's own form: "ClassName[" + the items' toString joined by
    // ", " + "]". Works for any container of values with toString().
    template <typename List>
    static QString list(const QString &className, const List &items)
    {
        QString result = className;
        result += QLatin1Char('[');
        bool first = true;
        for (const auto &item : items) {
            if (!first)
                result += QStringLiteral(", ");
            first = false;
            result += item.toString();
        }
        result += QLatin1Char(']');
        return result;
    }
};
