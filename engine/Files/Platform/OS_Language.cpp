/*
 * Splits locale names into a language code and a territory, and answers for the user by passing
 * the host's locale name through the same functions. A language goes through the table twice, from
 * code to id and from id to row, so codes that share an id come out as one. Language texts are
 * static, while region texts are new allocations.
 */
#include "Files/Platform/OS_Language.h"

#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"
#include "host/system/SystemInfo.h"

namespace {

// Row order matters where an id repeats: "dsb" stands before "hsb" under 0x2E, so a locale of
// "hsb" is answered with "dsb".
const OSLanguageRow kLanguages[] = {
    {0x36, "af"},  {0x1C, "sq"},  {0x84, "gsw"}, {0x5E, "am"},  {0x01, "ar"},  {0x2B, "hy"},  {0x4D, "as"},
    {0x2C, "az"},  {0x6D, "ba"},  {0x2D, "eu"},  {0x23, "be"},  {0x45, "bn"},  {0x7E, "br"},  {0x02, "bg"},
    {0x92, "ku"},  {0x5C, "chr"}, {0x03, "ca"},  {0x04, "zh"},  {0x83, "co"},  {0x1A, "hr"},  {0x05, "cs"},
    {0x06, "da"},  {0x8C, "prs"}, {0x65, "dv"},  {0x13, "nl"},  {0x09, "en"},  {0x25, "et"},  {0x38, "fo"},
    {0x64, "fil"}, {0x0B, "fi"},  {0x0C, "fr"},  {0x62, "fy"},  {0x56, "gl"},  {0x37, "ka"},  {0x07, "de"},
    {0x08, "el"},  {0x6F, "kl"},  {0x47, "gu"},  {0x68, "ha"},  {0x75, "haw"}, {0x0D, "he"},  {0x39, "hi"},
    {0x0E, "hu"},  {0x0F, "is"},  {0x70, "ig"},  {0x21, "id"},  {0x5D, "iu"},  {0x3C, "ga"},  {0x34, "xh"},
    {0x35, "zu"},  {0x10, "it"},  {0x11, "ja"},  {0x4B, "kn"},  {0x3F, "kk"},  {0x53, "kh"},  {0x86, "qut"},
    {0x87, "rw"},  {0x57, "kok"}, {0x12, "ko"},  {0x40, "ky"},  {0x54, "lo"},  {0x26, "lv"},  {0x27, "lt"},
    {0x2E, "dsb"}, {0x6E, "lb"},  {0x2F, "mk"},  {0x3E, "ms"},  {0x4C, "ml"},  {0x3A, "mt"},  {0x81, "mi"},
    {0x7A, "arn"}, {0x4E, "mr"},  {0x7C, "moh"}, {0x50, "mn"},  {0x61, "ne"},  {0x14, "no"},  {0x82, "oc"},
    {0x48, "or"},  {0x63, "ps"},  {0x15, "pl"},  {0x16, "pt"},  {0x67, "ff"},  {0x46, "pa"},  {0x6B, "quz"},
    {0x18, "ro"},  {0x17, "rm"},  {0x19, "ru"},  {0x85, "sah"}, {0x3B, "smn"}, {0x4F, "sa"},  {0x6C, "nso"},
    {0x32, "tn"},  {0x5B, "si"},  {0x1B, "sk"},  {0x24, "sl"},  {0x0A, "es"},  {0x41, "sw"},  {0x1D, "sv"},
    {0x5A, "syr"}, {0x28, "tg"},  {0x5F, "tzm"}, {0x49, "ta"},  {0x44, "tt"},  {0x4A, "te"},  {0x1E, "th"},
    {0x51, "bo"},  {0x73, "ti"},  {0x1F, "tr"},  {0x42, "tk"},  {0x22, "uk"},  {0x2E, "hsb"}, {0x20, "ur"},
    {0x80, "ug"},  {0x43, "uz"},  {0x03, "ca"},  {0x2A, "vi"},  {0x52, "cy"},  {0x88, "wo"},  {0x78, "ii"},
    {0x6A, "yo"},
};
// Adding or dropping a row stops the build until this count is changed as well.
static_assert(std::size(kLanguages) == 120);

constexpr const char* kUnknownLanguage = "--";

// The locale's language code: the text before its territory, code set or modifier.
std::string CodeOf(const char* locale)
{
    // Without any of these characters the whole name is the code. "C.UTF-8" gives "C", which has
    // no row and so ends as "--".
    return std::string(locale, strcspn(locale, "_.@"));
}

// The comparison is exact, case included, and null means the code is unknown.
const OSLanguageRow* RowOfCode(const std::string& code)
{
    for (const OSLanguageRow& row : kLanguages) {
        if (code == row.code)
            return &row;
    }
    return nullptr;
}

const OSLanguageRow& RowOfId(int32_t id)
{
    for (const OSLanguageRow& row : kLanguages) {
        if (row.id == id)
            return row;
    }
    // OS_LanguageOfLocale passes an id taken from a row, so its search finds a match before
    // reaching this fallback.
    return kLanguages[0];
}

}  // namespace

const std::span<const OSLanguageRow> OS_LanguageTable = kLanguages;

const char* OS_LanguageOfLocale(const char* locale)
{
    // Two codes may share an id: the id's first row names the language.
    const OSLanguageRow* named = RowOfCode(CodeOf(locale));
    return named ? RowOfId(named->id).code : kUnknownLanguage;
}

char* OS_RegionOfLocale(const char* locale)
{
    const char* territory = strchr(locale, '_');
    // The empty answer is duplicated too, so the caller owns the result in either case.
    if (!territory)
        return MemAlloc_StrDup("");
    ++territory;
    return MemAlloc_StrDup(std::string(territory, strcspn(territory, ".@")).c_str());
}

const char* OS_GetLanguage()
{
    // The locale string is a temporary that ends with this statement; the result stays valid
    // because it points into the static table.
    return OS_LanguageOfLocale(host::UserLocaleName().c_str());
}

char* OS_GetRegion()
{
    return OS_RegionOfLocale(host::UserLocaleName().c_str());
}
