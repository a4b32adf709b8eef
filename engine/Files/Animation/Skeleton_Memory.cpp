/*
 * Copies texts into arrays one byte longer than the text; that byte stays zero and ends the copy.
 */
#include "Files/Animation/Skeleton_Memory.h"

#include <cstring>

char* Skeleton_CopyTextN(const char* text, int64_t length)
{
    if (!text)
        return nullptr;
    char* copy = SKELETON_NEW_ARRAY(char, length + 1);
    if (copy)
        memcpy(copy, text, size_t(length));
    return copy;
}

char* Skeleton_CopyText(const char* text)
{
    return text ? Skeleton_CopyTextN(text, int64_t(strlen(text))) : nullptr;
}
