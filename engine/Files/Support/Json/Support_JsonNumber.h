// A double as the writer prints it: the text of "%.32g", with '.' whatever
// the locale.
#pragma once

#include <cstdint>

// Room for any double's "%.32g" text and the writer's ".0".
constexpr int32_t JSON_NUMBER_TEXT_MAX = 48;

// Writes the text of a finite double (no NUL); returns its length.
int32_t JsonNumber_Print(double d, char* out);
