// The process's working folder.
#pragma once

#include <string>

namespace host {

// Empty when it cannot be read (removed since, say).
std::string WorkingFolder_Get();
bool WorkingFolder_Set(const char* path);

}  // namespace host
