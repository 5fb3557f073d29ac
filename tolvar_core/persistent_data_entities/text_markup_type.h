#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// How the text of a message is to be rendered.
// The number is the stored and transmitted form.
class TextMarkupType {
    Q_GADGET

public:
    enum Value : qint8 {
        TextPlain = 1,
        TextHtml = 2,
        TextMarkdown = 3,
        TextCode = 4,
        TextLatex = 5,
    };
    Q_ENUM(Value)

    TextMarkupType(Value value = TextPlain)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the class logs "Unexpected value:" and gives TextPlain.
    static TextMarkupType fromInt(int intValue);
    QString name() const;

    friend bool operator==(TextMarkupType a, TextMarkupType b) { return a.m_value == b.m_value; }
    friend bool operator!=(TextMarkupType a, TextMarkupType b) { return a.m_value != b.m_value; }

private:
    qint8 m_value;
};
