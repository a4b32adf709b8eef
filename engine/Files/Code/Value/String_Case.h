// Letter case of UTF-8 texts by the user's locale, used only on the calling
// thread: the process locale, which number formatting reads, never changes.
#pragma once

struct RefString;

// Each a new string record, its text in its block; null after a report.
RefString* String_Lower(const char* text);
RefString* String_Upper(const char* text);
