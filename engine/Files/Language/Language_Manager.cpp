/*
 * Builds the language table from a chunk that holds a header, the entry keys and then one record
 * per language. The extent of all words is checked before the first key is read. Loading frees the
 * previous table first, and freeing resets the struct, so both can be repeated.
 */
#include "Files/Language/Language_Manager.h"

#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

LanguageTable g_Languages;

namespace {

constexpr uint32_t kLanguageManagerHeaderSize = 12;

const char* LanguageManager_Text(const uint8_t* at)
{
    return GameData_String(GameData_ReadU32(at), "language text");
}

}  // namespace

bool Language_LoadChunk(const uint8_t* chunk, uint32_t size)
{
    Language_Free();
    if (size < kLanguageManagerHeaderSize)
        GameData_Fail("the language header needs %u bytes, the chunk has %u", kLanguageManagerHeaderSize, size);
    const int32_t languageCount = GameData_ReadS32(chunk + 4);
    const int32_t entryCount = GameData_ReadS32(chunk + 8);
    // A chunk without languages or entries still counts as loaded; the table stays empty and
    // current stays -1.
    if (languageCount < 1 || entryCount < 1)
        return true;
    // Each record has a name and a region before its texts. The sums are 64-bit so that large
    // counts cannot wrap past the check.
    const uint64_t recordWords = uint64_t(entryCount) + 2;
    GameData_CheckInChunk(chunk, size, chunk + kLanguageManagerHeaderSize,
                          uint64_t(entryCount) + recordWords * uint64_t(languageCount), 4, "language entries");

    LanguageTable& table = g_Languages;
    table.keys = static_cast<const char**>(LX_ALLOC(sizeof(char*) * uint64_t(entryCount), true));
    table.languages = static_cast<Language*>(LX_ALLOC(sizeof(Language) * uint64_t(languageCount), true));
    table.languageCount = languageCount;
    table.entryCount = entryCount;
    const uint8_t* words = chunk + kLanguageManagerHeaderSize;
    for (int32_t k = 0; k < entryCount; ++k)
        table.keys[k] = LanguageManager_Text(words + 4 * uint64_t(k));
    for (int32_t i = 0; i < languageCount; ++i) {
        // With 3 entries and 2 languages a record is 5 words: the second starts at word 3 + 5 = 8,
        // byte 32, and its last text lies at byte 48 of 52.
        const uint8_t* record = words + 4 * (uint64_t(entryCount) + recordWords * uint64_t(i));
        Language& language = table.languages[i];
        language.name = LanguageManager_Text(record);
        language.region = LanguageManager_Text(record + 4);
        language.texts = static_cast<const char**>(LX_ALLOC(sizeof(char*) * uint64_t(entryCount), true));
        for (int32_t k = 0; k < entryCount; ++k)
            language.texts[k] = LanguageManager_Text(record + 8 + 4 * uint64_t(k));
    }
    table.current = 0;
    return true;
}

void Language_Free()
{
    LanguageTable& table = g_Languages;
    // The text arrays go first, since their pointers live in the languages array.
    for (int32_t i = 0; i < table.languageCount; ++i)
        MemoryManager_Free(table.languages[i].texts);
    MemoryManager_Free(table.languages);
    MemoryManager_Free(table.keys);
    // Zero counts and null pointers make a second call harmless, and current returns to -1.
    table = LanguageTable{};
}
