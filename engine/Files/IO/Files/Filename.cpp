// Separators and dots are ASCII, which never occurs inside a multi-byte
// UTF-8 sequence, so byte searches find code points.
#include "Files/IO/Files/Filename.h"

#include <cstring>

#include "Files/Code/Value/RValue.h"

char* Filename_Drive(const char*)
{
    return String_Duplicate("");
}

char* Filename_Ext(const char* path)
{
    const char* dot = strrchr(path, '.');
    return String_Duplicate(dot ? dot : "");
}

char* Filename_Name(const char* path)
{
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    return String_Duplicate(separator ? separator + 1 : path);
}
