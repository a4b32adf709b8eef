#include "Files/Input/GamepadMapping.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Files/Base/Text_Compare.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

const char* const g_GamepadMappingKeys[GAMEPAD_BINDING_COUNT] = {
    "a",     "b",     "x",         "y",          "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide", "start", "leftstick", "rightstick", "dpup",         "dpdown",        "dpleft",      "dpright",
    "leftx", "lefty", "rightx",    "righty",     "back",
};

namespace {

GamepadMapping* g_Database = nullptr;

char* CopyText(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(LX_ALLOC(length + 1, false));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

int32_t KeyLower(char c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// The one key a name of this length and these letters can be, found by a
// switch over the fixed key set (positions in g_GamepadMappingKeys); -1
// where none can. The caller still compares the whole key.
int32_t KeyCandidate(const char* key, size_t length)
{
    const int32_t first = KeyLower(key[0]);
    const int32_t last = KeyLower(key[length - 1]);
    switch (length) {
    case 1:
        return first == 'a' ? 0 : first == 'b' ? 1 : first == 'x' ? 2 : first == 'y' ? 3 : -1;
    case 4:
        return first == 'd' ? 12 : 20;
    case 5:
        if (first == 'g')
            return 8;
        if (first == 's')
            return 9;
        return last == 'x' ? 16 : 17;
    case 6:
        if (first == 'd')
            return KeyLower(key[2]) == 'd' ? 13 : 14;
        return last == 'x' ? 18 : 19;
    case 7:
        return 15;
    case 9:
        return 10;
    case 10:
        return 11;
    case 11:
        return 6;
    case 12:
        return first == 'l' ? 4 : 7;
    case 13:
        return 5;
    default:
        return -1;
    }
}

int32_t KeyIndex(const char* key, size_t length)
{
    if (length == 0)
        return -1;
    const int32_t index = KeyCandidate(key, length);
    if (index < 0)
        return -1;
    // Keys are nearly always written in lower case: a plain compare first.
    const char* name = g_GamepadMappingKeys[index];
    if (memcmp(key, name, length) != 0 && Text_CompareNoCaseN(key, name, length) != 0)
        return -1;
    return index;
}

// What atoi gives for the text: leading white space, a sign, then digits;
// beyond a long's range the result saturates there before its low 32 bits
// are kept, as glibc's atoi does.
int32_t ParseNumber(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = uint64_t(*text - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    return int32_t(uint32_t(negative ? 0 - magnitude : magnitude));
}

int32_t PlatformCode(const char* value)
{
    if (Text_CompareNoCase(value, "mac os x") == 0)
        return GAMEPAD_PLATFORM_MACOS;
    if (Text_CompareNoCase(value, "linux") == 0)
        return GAMEPAD_PLATFORM_LINUX;
    if (Text_CompareNoCase(value, "android") == 0)
        return GAMEPAD_PLATFORM_ANDROID;
    return GAMEPAD_PLATFORM_WINDOWS;
}

const char* PlatformName(int32_t platform)
{
    switch (platform) {
    case GAMEPAD_PLATFORM_MACOS:
        return "Mac OS X";
    case GAMEPAD_PLATFORM_ANDROID:
        return "android";
    case GAMEPAD_PLATFORM_LINUX:
        return "linux";
    default:
        return "Windows";
    }
}

// The value after its sign into the binding; false for a value that names no
// axis, button or hat (or is too short to hold the numbers an axis or hat needs).
bool ParseBinding(const char* value, size_t length, GamepadBinding* binding)
{
    GamepadBinding parsed;
    if (*value == '-' || *value == '+') {
        parsed.modifiers |= *value == '-' ? GAMEPAD_MODIFIER_MINUS : GAMEPAD_MODIFIER_PLUS;
        ++value;
        --length;
    }
    switch (value[0]) {
    case 'a':
        if (length < 2)
            return false;
        parsed.kind = GAMEPAD_BINDING_AXIS;
        parsed.index = ParseNumber(value + 1);
        if (value[2] == '~')
            parsed.modifiers |= GAMEPAD_MODIFIER_INVERT;
        break;
    case 'b':
        parsed.kind = GAMEPAD_BINDING_BUTTON;
        parsed.index = ParseNumber(value + 1);
        break;
    case 'h':
        if (length < 3)
            return false;
        parsed.kind = GAMEPAD_BINDING_HAT;
        parsed.index = ParseNumber(value + 1);
        parsed.hatMask = ParseNumber(value + 3);
        break;
    default:
        return false;
    }
    *binding = parsed;
    return true;
}

// What a line's fields give, before the record is made to fit them.
struct ParsedFields {
    int32_t platform = GAMEPAD_PLATFORM_HERE;
    GamepadBinding bindings[GAMEPAD_BINDING_COUNT];
};

constexpr char kPlatformKey[] = "platform";
constexpr size_t kPlatformKeyLength = sizeof kPlatformKey - 1;

// A key of keyLength bytes and its value, ended by a zero byte, valueLength bytes long.
void ParseField(ParsedFields* fields, const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    if (keyLength == kPlatformKeyLength && Text_CompareNoCaseN(key, kPlatformKey, keyLength) == 0) {
        fields->platform = PlatformCode(value);
        return;
    }
    if (valueLength == 0)
        return;
    const int32_t index = KeyIndex(key, keyLength);
    if (index < 0)
        return;
    GamepadBinding* binding = &fields->bindings[index];
    if (!ParseBinding(value, valueLength, binding)) {
        *binding = GamepadBinding{};
        g_pOutputConsole->Output("Unable to parse gamepad mapping value - %s", value);
    }
}

// Fields "key:value" up to a comma or the end; the first without a colon ends the list.
void ParseFields(ParsedFields* fields, char* text)
{
    char* field = text;
    while (field) {
        char* comma = strchr(field, ',');
        const size_t length = comma ? size_t(comma - field) : strlen(field);
        char* colon = static_cast<char*>(memchr(field, ':', length));
        if (!colon)
            return;
        field[length] = '\0';
        ParseField(fields, field, size_t(colon - field), colon + 1, size_t(field + length - colon - 1));
        field = comma ? comma + 1 : nullptr;
    }
}

void AppendBinding(std::string* out, const char* key, const GamepadBinding& binding)
{
    char value[48];
    switch (binding.kind) {
    case GAMEPAD_BINDING_AXIS:
        snprintf(value, sizeof value, "a%d", binding.index);
        break;
    case GAMEPAD_BINDING_BUTTON:
        snprintf(value, sizeof value, "b%d", binding.index);
        break;
    case GAMEPAD_BINDING_HAT:
        snprintf(value, sizeof value, "h%d.%d", binding.index, binding.hatMask);
        break;
    default:
        return;
    }
    *out += key;
    *out += ':';
    *out += value;
    *out += ',';
}

// Parses one line of a text; logs it when it gives no mapping.
// A mapping from text the parser may cut up; null without two commas (the
// text is then left as it was).
GamepadMapping* ParseInPlace(char* text)
{
    char* first = strchr(text, ',');
    char* second = first ? strchr(first + 1, ',') : nullptr;
    if (!second)
        return nullptr;
    ParsedFields fields;
    ParseFields(&fields, second + 1);
    // The record, its wide numbers, its GUID and its name are one block: the
    // GUID follows the wide numbers and the name the GUID's end.
    const size_t wideBytes = GamepadMapping::WideBytes(fields.bindings);
    const size_t textLength = size_t(second - text);
    void* block = LX_ALLOC(sizeof(GamepadMapping) + wideBytes + textLength + 1, false);
    if (!block)
        return nullptr;
    auto* mapping = new (block) GamepadMapping;
    mapping->platform = fields.platform;
    mapping->SetBindings(fields.bindings);
    mapping->guid = reinterpret_cast<char*>(mapping + 1) + wideBytes;
    memcpy(mapping->guid, text, textLength);
    mapping->guid[textLength] = '\0';
    mapping->guid[first - text] = '\0';
    mapping->name = mapping->guid + (first + 1 - text);
    return mapping;
}

int32_t ParseLine(char* line)
{
    if (line[0] == '#')
        return 0;
    GamepadMapping* mapping = ParseInPlace(line);
    if (!mapping) {
        g_pDebugConsole->Output("Unable to parse mapping string - %s\n", line);
        return 0;
    }
    GamepadMapping_Add(mapping);
    return 1;
}

}  // namespace

GamepadMapping* GamepadMapping_Parse(const char* text)
{
    if (!text)
        return nullptr;
    char* copy = CopyText(text, strlen(text));
    GamepadMapping* mapping = ParseInPlace(copy);
    MemoryManager_Free(copy);
    return mapping;
}

void GamepadMapping_Free(GamepadMapping* mapping)
{
    if (!mapping)
        return;
    mapping->~GamepadMapping();
    MemoryManager_Free(mapping);
}

int32_t GamepadMapping_ParseText(const char* text, int32_t length)
{
    if (!text || length <= 0)
        return 0;
    char* copy = CopyText(text, size_t(length));
    int32_t added = 0;
    char* line = copy;
    char* end = copy + length;
    while (line < end) {
        const size_t span = strcspn(line, "\r\n");
        line[span] = '\0';
        if (span > 0)
            added += ParseLine(line);
        line += span + 1;
    }
    MemoryManager_Free(copy);
    return added;
}

int32_t GamepadMapping_LoadFile(const char* name)
{
    int32_t size = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_FileExistsInBundle(name))
        bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes)
        return 0;
    const int32_t added = GamepadMapping_ParseText(reinterpret_cast<const char*>(bytes), size);
    MemoryManager_Free(bytes);
    return added;
}

void GamepadMapping_Add(GamepadMapping* mapping)
{
    mapping->inDatabase = true;
    mapping->next = g_Database;
    g_Database = mapping;
}

void GamepadMapping_GuidText(const uint8_t guid[16], char text[33])
{
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", guid[i]);
}

GamepadMapping* GamepadMapping_Find(const uint8_t guid[16])
{
    char text[33];
    GamepadMapping_GuidText(guid, text);
    for (GamepadMapping* mapping = g_Database; mapping; mapping = mapping->next) {
        if (mapping->platform == GAMEPAD_PLATFORM_HERE && Text_CompareNoCase(mapping->guid, text) == 0)
            return mapping;
    }
    return nullptr;
}

GamepadMapping* GamepadMapping_Head()
{
    return g_Database;
}

char* GamepadMapping::ToString() const
{
    std::string out = guid;
    out += ',';
    out += name;
    out += ",platform:";
    out += PlatformName(platform);
    out += ',';
    for (int32_t i = 0; i < GAMEPAD_BINDING_COUNT; ++i)
        AppendBinding(&out, g_GamepadMappingKeys[i], Binding(i));
    return CopyText(out.data(), out.size());
}

namespace {

// A stored number byte below this is the number plus one; from it on, the
// place of a wide number after the record.
constexpr uint32_t kFirstWide = 0xC0;
constexpr int32_t kKindBits = 2;

bool IsNarrow(int32_t number)
{
    return number >= -1 && number < int32_t(kFirstWide) - 1;
}

int32_t WideCount(const GamepadBinding (&bindings)[GAMEPAD_BINDING_COUNT])
{
    int32_t count = 0;
    for (const GamepadBinding& binding : bindings)
        count += (IsNarrow(binding.index) ? 0 : 1) + (IsNarrow(binding.hatMask) ? 0 : 1);
    return count;
}

// The byte for the number; a wide one goes into the next of the words.
uint8_t StoreNumber(int32_t number, int32_t* wide, int32_t* wideUsed)
{
    if (IsNarrow(number))
        return uint8_t(number + 1);
    wide[*wideUsed] = number;
    return uint8_t(kFirstWide + uint32_t((*wideUsed)++));
}

}  // namespace

size_t GamepadMapping::WideBytes(const GamepadBinding (&bindings)[GAMEPAD_BINDING_COUNT])
{
    return sizeof(int32_t) * size_t(WideCount(bindings));
}

void GamepadMapping::SetBindings(const GamepadBinding (&bindings)[GAMEPAD_BINDING_COUNT])
{
    auto* wide = reinterpret_cast<int32_t*>(this + 1);
    int32_t wideUsed = 0;
    for (int32_t i = 0; i < GAMEPAD_BINDING_COUNT; ++i) {
        const GamepadBinding& binding = bindings[i];
        m_kinds[i] = uint8_t(binding.kind | binding.modifiers << kKindBits);
        m_indexes[i] = StoreNumber(binding.index, wide, &wideUsed);
        m_hatMasks[i] = StoreNumber(binding.hatMask, wide, &wideUsed);
    }
}

int32_t GamepadMapping::Number(uint8_t stored) const
{
    if (stored < kFirstWide)
        return int32_t(stored) - 1;
    return reinterpret_cast<const int32_t*>(this + 1)[stored - kFirstWide];
}

GamepadBinding GamepadMapping::Binding(int32_t number) const
{
    GamepadBinding binding;
    binding.kind = int8_t(m_kinds[number] & ((1 << kKindBits) - 1));
    binding.modifiers = int8_t(m_kinds[number] >> kKindBits);
    binding.index = Number(m_indexes[number]);
    binding.hatMask = Number(m_hatMasks[number]);
    return binding;
}
