#include "Files/Code/Value/String_Case.h"

#include <cwctype>
#include <optional>

#include "Files/Base/UTF8.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/String_Text.h"
#include "host/system/Locale.h"

namespace {

// Code points past the 16-bit range are left as they are.
uint32_t ToLower(uint32_t code)
{
    return code <= 0xFFFF && iswupper(wint_t(code)) ? uint32_t(towlower(wint_t(code))) : code;
}

uint32_t ToUpper(uint32_t code)
{
    return code <= 0xFFFF && iswlower(wint_t(code)) ? uint32_t(towupper(wint_t(code))) : code;
}

uint64_t EncodedLength(uint32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// A case map with its values for the ASCII code points, which the case
// locale (read once) fixes for the whole run.
struct CaseMap {
    uint32_t (*map)(uint32_t);
    uint32_t ascii[0x80];
};

CaseMap MakeCaseMap(uint32_t (*map)(uint32_t))
{
    host::CaseLocaleScope scope;
    CaseMap made{map, {}};
    for (uint32_t code = 0; code < 0x80; ++code)
        made.ascii[code] = map(code);
    return made;
}

using LocaleScope = std::optional<host::CaseLocaleScope>;

// The mapped code point at the cursor, which moves past it; the case locale
// is entered for the first code point past ASCII.
uint32_t MapCode(const CaseMap& map, const char** cursor, LocaleScope* scope)
{
    const auto lead = static_cast<unsigned char>(**cursor);
    if (lead < 0x80) {
        ++*cursor;
        return map.ascii[lead];
    }
    if (!*scope)
        scope->emplace();
    return map.map(UTF8_GetChar(cursor));
}

RefString* MapCase(const char* text, const CaseMap& map)
{
    LocaleScope scope;
    uint64_t length = 0;
    for (const char* p = text; *p;)
        length += EncodedLength(MapCode(map, &p, &scope));
    RefString* mapped = String_NewRecord(length);
    if (!mapped)
        return nullptr;
    char* cursor = mapped->text;
    for (const char* p = text; *p;) {
        const uint32_t code = MapCode(map, &p, &scope);
        if (code < 0x80)
            *cursor++ = char(code);
        else
            UTF8_PutChar(&cursor, code);
    }
    String_EndRecord(mapped, cursor);
    return mapped;
}

}  // namespace

RefString* String_Lower(const char* text)
{
    static const CaseMap lower = MakeCaseMap(ToLower);
    return MapCase(text, lower);
}

RefString* String_Upper(const char* text)
{
    static const CaseMap upper = MakeCaseMap(ToUpper);
    return MapCase(text, upper);
}
