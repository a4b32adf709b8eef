/*
 * Switches the calling thread to a character-type locale, UTF-8 where one can be had, for the life
 * of a scope, and formats times in the user's locale. The scope's locale is chosen once and kept
 * for the process, while each formatted time opens and frees its own. Neither changes the locale
 * of other threads.
 */
#include "host/system/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace host {

namespace {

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

}  // namespace

// For a thread without a locale of its own uselocale returns LC_GLOBAL_LOCALE, not null, so null
// means that nothing was switched.
CaseLocaleScope::CaseLocaleScope() : m_previous(CaseLocale() ? uselocale(CaseLocale()) : locale_t(nullptr)) { }

CaseLocaleScope::~CaseLocaleScope()
{
    if (m_previous)
        uselocale(static_cast<locale_t>(m_previous));
}

size_t Locale_FormatTime(char* text, size_t size, const char* format, const std::tm& fields)
{
    // Every category, as setlocale(LC_ALL, "") takes them: one that is not
    // installed refuses the whole locale.
    locale_t locale = newlocale(LC_ALL_MASK, "", locale_t(nullptr));
    if (!locale)
        locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (!locale)
        return 0;
    const size_t length = strftime_l(text, size, format, &fields, locale);
    freelocale(locale);
    return length;
}

}  // namespace host
