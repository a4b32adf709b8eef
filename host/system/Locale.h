// The user's locale, as the environment names it, applied to one call or to
// one thread at a time: the process's locale, which number formatting reads,
// never changes.
#pragma once

#include <cstddef>
#include <ctime>

namespace host {

// For its life, the calling thread's character classes and case maps
// (iswupper, towlower, ...) are the user's when the user's locale is UTF-8,
// else those of C.UTF-8, since the engine's texts are UTF-8. The locale is
// read from the environment once, at the first scope.
class CaseLocaleScope {
public:
    CaseLocaleScope();
    ~CaseLocaleScope();
    CaseLocaleScope(const CaseLocaleScope&) = delete;
    CaseLocaleScope& operator=(const CaseLocaleScope&) = delete;

private:
    void* m_previous;
};

// strftime under the user's locale as the environment names it at the call,
// or "C" when it names one that is not installed. The length written without
// the terminator; 0 when the text does not fit, as strftime.
size_t Locale_FormatTime(char* text, size_t size, const char* format, const std::tm& fields);

}  // namespace host
