#pragma once

#include <QString>

#include <optional>

namespace platform {

// Whether typed text reads as a number the way the system's locale reads one:
// blanks around it, a leading sign, a decimal separator and an exponent pass;
// empty text and other letters do not. Length and digits-only are not tested.
bool IsNumeric(const QString& text);

// The value of text that passes IsNumeric; nullopt for any other.
std::optional<double> NumericValue(const QString& text);

}  // namespace platform
