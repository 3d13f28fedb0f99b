/*
 * Validates text that may still be growing into an integer: an optional sign, then digits, within
 * int range. A rejected edit beeps.
 */
#include "platform/ui/numbersOnly.h"

#include <QApplication>

#include <stdexcept>

bool NumbersOnly::isPartialStringValid(const std::string& text) {
    if (text.empty()) {
        return true;
    }
    // Appending "1" lets a bare sign pass: "-" becomes "-1", while "12a" becomes "12a1" and fails
    // the digit check.
    const std::string completed = text + "1";
    size_t i = 0;
    if (completed[i] == '-' || completed[i] == '+') {
        ++i;
    }
    for (; i < completed.size(); ++i) {
        if (completed[i] < '0' || completed[i] > '9') {
            return false;
        }
    }
    // Beyond an int it would not scan as one.
    try {
        (void)std::stoi(completed);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Returns only Acceptable or Invalid, never Intermediate; the cursor position is ignored.
QValidator::State NumbersOnly::validate(QString& input, int&) const {
    if (isPartialStringValid(input.toStdString())) {
        return Acceptable;
    }
    QApplication::beep();
    return Invalid;
}
