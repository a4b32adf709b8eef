// Matching file names against wildcard patterns ("*.txt", "save?.dat", "[ab]*").
#pragma once

namespace host {

// The shell's wildcard rules; "/" and a leading "." are plain characters.
bool Pattern_Matches(const char* pattern, const char* name);

}  // namespace host
