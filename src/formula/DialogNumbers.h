// Numbers as the formula dialogs show and read them (the parameter table, the parameter and
// reference-line dialogs).
#pragma once

#include <string>

// The default text of a number: "5", "0.5", "1E20", "1E-5".
std::string NumberText(double value);
// A number typed into one of these dialogs: the whole text, blanks around it cut, as a decimal
// number with an optional exponent (the dialogs write "1E20" themselves). True with *value set;
// false, *value untouched, for a blank text and for anything else ("1,000", "0x10", "1.2.3",
// "12abc", "inf", "nan", full-width digits, a number beyond a double): a leading part is never
// read as the number, so no range check passes a number other than the one typed.
bool ReadDialogNumber(const std::string& text, double* value);

// A parameter's value typed into the parameter dialog: as ReadDialogNumber, but plain decimal
// notation only ("1e3" is a slip there, as in every other numeric field of the program).
bool ReadParamNumber(const std::string& text, double* value);
// A parameter's value as the parameter dialog shows it: plain decimal notation, the shortest that
// reads back as the same number ("12", "0.5", "100000000000000000000"), never an exponent.
std::string ParamText(double value);
