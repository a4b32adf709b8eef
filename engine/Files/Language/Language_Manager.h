// The language table of the LANG chunk: entry keys and, per language, a
// name, a region and one text per key. Texts point into the data file.
#pragma once

#include <cstdint>

struct Language {
    const char* name;
    const char* region;
    const char** texts;  // one per entry key
};

struct LanguageTable {
    int32_t languageCount;
    int32_t entryCount;
    const char** keys;
    Language* languages;
    // -1 before a load and after a load without languages or entries.
    int32_t current = -1;
};
extern LanguageTable g_Languages;

bool Language_LoadChunk(const uint8_t* chunk, uint32_t size);
void Language_Free();
