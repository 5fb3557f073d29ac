#pragma once

#include <QObject>
#include <QString>

// The request methods the kit knows.
class HttpMethod {
    Q_GADGET

public:
    enum Value {
        Get = 0,
        Head = 1,
        Post = 2,
        Put = 3,
        Delete = 4,
        Connect = 5,
        Options = 6,
        Trace = 7,
        Patch = 8,
    };
    Q_ENUM(Value)

    HttpMethod(Value value = Get)
        : m_value(value)
    {
    }

    Value value() const { return m_value; }
    QString name() const;

    // The first of the nine names that equals the text in any letter case.
    static bool fromString(const QString &text, HttpMethod *out);
    // Post, Put, Delete and Patch carry a body.
    bool carriesBody() const;

    friend bool operator==(HttpMethod a, HttpMethod b) { return a.m_value == b.m_value; }
    friend bool operator!=(HttpMethod a, HttpMethod b) { return a.m_value != b.m_value; }

private:
    Value m_value;
};
