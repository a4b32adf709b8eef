// Hands a URL to the user's browser through the desktop's opener.
#pragma once

#include <string>

// Backslashes become '/'; a doubled slash loses one of its two slashes
// unless it follows ':' (so a scheme's "//" stays).
std::string OpenURL_Normalise(const char* url);
// 0 when the opener started, 1 when it did not (the reason printed on the
// debug console). A text that starts with '-' is refused: the opener would
// read it as an option.
int OpenURL(const char* url);
