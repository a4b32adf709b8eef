// The user's language and region, from the locale the environment chooses.
#pragma once

#include <cstdint>
#include <span>

struct OSLanguageRow {
    int32_t id;  // the primary language id
    const char* code;
};
// Searched in order; the first row that matches wins.
extern const std::span<const OSLanguageRow> OS_LanguageTable;

// The language code of a locale name ("da_DK.UTF-8" gives "da"): its code's
// first row gives an id, that id's first row the answer; "--" when the table
// does not know the code. The text is static.
const char* OS_LanguageOfLocale(const char* locale);
// The territory of a locale name ("da_DK.UTF-8" gives "DK"); empty when it names none.
char* OS_RegionOfLocale(const char* locale);

// The user's language code; static text.
const char* OS_GetLanguage();
// A new text (the memory manager's): the user's region.
char* OS_GetRegion();
