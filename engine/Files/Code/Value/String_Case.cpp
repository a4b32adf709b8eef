#include "Files/Code/Value/String_Case.h"

#include <clocale>
#include <cstring>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>

#include "Files/Base/UTF8.h"
#include "Files/Code/Value/String_Text.h"

namespace {

// The user's character classes when they are UTF-8; otherwise (a "C" or
// single-byte locale) the built-in UTF-8 one, since every text here is UTF-8.
locale_t CaseLocale()
{
    static const locale_t locale = [] {
        locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
        if (user && strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0)
            return user;
        if (user)
            freelocale(user);
        if (locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)))
            return utf8;
        return newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    }();
    return locale;
}

// The case locale on this thread for the scope's life.
class ThreadLocaleScope {
public:
    ThreadLocaleScope() : m_previous(CaseLocale() ? uselocale(CaseLocale()) : locale_t(nullptr)) { }
    ~ThreadLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

private:
    locale_t m_previous;
};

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

char* MapCase(const char* text, uint32_t (*map)(uint32_t))
{
    ThreadLocaleScope scope;
    uint64_t length = 0;
    for (const char* p = text; *p;)
        length += EncodedLength(map(UTF8_GetChar(&p)));
    char* mapped = String_AllocText(length, 0);
    if (!mapped)
        return nullptr;
    char* cursor = mapped;
    for (const char* p = text; *p;)
        UTF8_PutChar(&cursor, map(UTF8_GetChar(&p)));
    *cursor = '\0';
    return mapped;
}

}  // namespace

char* String_Lower(const char* text)
{
    return MapCase(text, ToLower);
}

char* String_Upper(const char* text)
{
    return MapCase(text, ToUpper);
}
