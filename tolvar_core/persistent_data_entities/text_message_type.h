#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Kind of a text message: a plain message, an issue or a meeting.
// The number is the stored and transmitted form.
class TextMessageType {
    Q_GADGET

public:
    enum Value : qint16 {
        Regular = 0,
        Issue = 256,
        Meeting = 512,
    };
    Q_ENUM(Value)

    TextMessageType(Value value = Regular)
        : m_value(value)
    {
    }

    qint16 value() const { return m_value; }

    // A number outside the class logs "Unexpected value:" and gives Regular.
    static TextMessageType fromInt(int intValue);
    QString name() const;

    friend bool operator==(TextMessageType a, TextMessageType b) { return a.m_value == b.m_value; }
    friend bool operator!=(TextMessageType a, TextMessageType b) { return a.m_value != b.m_value; }

private:
    qint16 m_value;
};
