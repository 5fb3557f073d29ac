#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One attribute value, held as octets.
class LdapAttributeValue {
public:
    LdapAttributeValue() = default;
    LdapAttributeValue(const QByteArray &value)
        : m_value(value)
    {
    }
    // The string's UTF-8 octets.
    LdapAttributeValue(const QString &value)
        : m_value(value.toUtf8())
    {
    }

    QByteArray toByteArray() const { return m_value; }
    // UTF-8 up to the first zero octet; a null string for null octets.
    QString toString() const;

private:
    QByteArray m_value;
};

class LdapAttributeValues : public QList<LdapAttributeValue> {
public:
    LdapAttributeValues() = default;
    LdapAttributeValues(const QList<LdapAttributeValue> &values)
        : QList<LdapAttributeValue>(values)
    {
    }
    LdapAttributeValues(std::initializer_list<LdapAttributeValue> values)
        : QList<LdapAttributeValue>(values)
    {
    }
    // One value per byte array, in order.
    LdapAttributeValues(const QList<QByteArray> &values);

    QList<QByteArray> toByteArrayList() const;
    QStringList toStringList() const;
};

// An attribute description with its values.
class LdapAttribute {
public:
    // Null, with an empty name and no values.
    LdapAttribute() = default;
    LdapAttribute(const QString &name, const LdapAttributeValues &values)
        : m_isNull(false)
        , m_name(name)
        , m_values(values)
    {
    }

    bool isNull() const { return m_isNull; }
    QString name() const { return m_name; }
    LdapAttributeValues values() const { return m_values; }

    // "LdapAttribute[name=cn, values=(a, b)]"; values as text.
    QString toString() const;

private:
    bool m_isNull = true;
    QString m_name;
    LdapAttributeValues m_values;
};

// One change of a Modify request.
class LdapModifyOption {
public:
    // The protocol's own numbers, written as they are.
    enum Operation { Add = 0, Delete = 1, Replace = 2 };

    LdapModifyOption() = default;
    LdapModifyOption(Operation operation, const LdapAttribute &attribute)
        : m_operation(operation)
        , m_attribute(attribute)
    {
    }

    Operation operation() const { return m_operation; }
    LdapAttribute attribute() const { return m_attribute; }

private:
    Operation m_operation = Add;
    LdapAttribute m_attribute;
};
