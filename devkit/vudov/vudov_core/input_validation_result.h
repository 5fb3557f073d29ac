#pragma once

#include <QString>

// Outcome of one input check: whether it passed, the input as accepted, a
// message ready to show and the colour ("#rrggbb") to show it in.
class InputValidationResult {
public:
    InputValidationResult(bool isValid, const QString &input, const QString &message, const QString &color)
        : m_isValid(isValid)
        , m_input(input)
        , m_message(message)
        , m_color(color)
    {
    }

    bool isValid() const { return m_isValid; }
    const QString &input() const { return m_input; }
    const QString &message() const { return m_message; }
    const QString &color() const { return m_color; }

private:
    bool m_isValid;
    QString m_input;
    QString m_message;
    QString m_color;
};
