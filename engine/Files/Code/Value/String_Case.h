// Letter case of UTF-8 texts by the user's locale, used only on the calling
// thread: the process locale, which number formatting reads, never changes.
#pragma once

char* String_Lower(const char* text);
char* String_Upper(const char* text);
