// Numbers as the formula dialogs show and read them (the parameter table, the parameter and
// reference-line dialogs).
#pragma once

#include <string>

// The default text of a number: "5", "0.5", "1E20", "1E-5".
std::string NumberText(double value);
// The decimal number a text starts with (blanks, sign, digits with one point, an exponent), 0
// when it starts with none; infinite for an exponent too large. Only plain decimals are read:
// "inf", "nan" or hexadecimal would let a range check pass that no number can satisfy.
double LeadingNumber(const std::string& text);
