#pragma once

#include <QString>

namespace platform {

// Whether typed text reads as a number the way the system's locale reads one:
// blanks around it, a leading sign, a decimal separator and an exponent pass;
// empty text and other letters do not. Length and digits-only are not tested.
bool IsNumeric(const QString& text);

}  // namespace platform
