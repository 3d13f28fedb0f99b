#pragma once
// The formatter of whole-number text fields (frame numbers and the like):
// it refuses, with the system beep, any text that could not become an
// integer as it is typed.

#include <QValidator>

#include <string>

class NumbersOnly : public QValidator {
public:
    using QValidator::QValidator;

    // Empty, or an integer once "1" is appended (so a lone minus sign is
    // accepted while typing); nothing beyond the range of an int.
    static bool isPartialStringValid(const std::string& text);

    State validate(QString& input, int& position) const override;
};
