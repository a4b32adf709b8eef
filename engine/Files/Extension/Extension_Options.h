// The options of an extension package as script values.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class CExtensionOption;

// The package's option count; -1 for an index out of range.
int32_t Extension_GetOptionCount(int32_t package);
// A new array of the option names in option order; out stays as it is for
// an index out of range.
void Extension_GetOptionNames(int32_t package, RValue* out);
// The typed value of the first option of that name; out stays as it is when
// there is none.
void Extension_GetOptionValue(int32_t package, const char* name, RValue* out);
// A new struct with a member per option, each the value of the first option
// of its name; out stays as it is for an index out of range.
void Extension_GetOptions(int32_t package, RValue* out);
// An option's text as its kind says: a bool (true only for "True"), a real
// read in single precision, a string, or undefined for another kind.
void Extension_OptionValue(const CExtensionOption* option, RValue* out);
