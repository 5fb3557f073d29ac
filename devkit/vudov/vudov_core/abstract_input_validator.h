#pragma once

#include <QObject>

#include "vudov_core/input_validation_result.h"

// Checks the length of an input (in UTF-16 code units). Subclasses add their
// own character rules on top. Built on the stack for one check.
class AbstractInputValidator : public QObject {
public:
    AbstractInputValidator(int minLength, int maxLength, QObject *parent = nullptr);

    virtual InputValidationResult validate(const QString &input) const;
    virtual QString hintText() const;

    int minLength() const { return m_minLength; }
    int maxLength() const { return m_maxLength; }

    // The colour of every error message.
    static QString errorColor();

private:
    int m_minLength;
    int m_maxLength;
};
