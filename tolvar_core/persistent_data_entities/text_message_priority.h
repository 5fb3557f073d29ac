#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Priority of a message or issue; 0 is the most urgent.
// The number is the stored and transmitted form.
class TextMessagePriority {
    Q_GADGET

public:
    enum Value : qint8 {
        Blocker = 0,
        Critical = 1,
        High = 2,
        Normal = 3,
        Low = 4,
        Trivial = 5,
    };
    Q_ENUM(Value)

    TextMessagePriority(Value value = Normal)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the class logs "Unexpected value:" and gives Normal.
    static TextMessagePriority fromInt(int intValue);
    QString name() const;

    friend bool operator==(TextMessagePriority a, TextMessagePriority b) { return a.m_value == b.m_value; }
    friend bool operator!=(TextMessagePriority a, TextMessagePriority b) { return a.m_value != b.m_value; }

private:
    qint8 m_value;
};
