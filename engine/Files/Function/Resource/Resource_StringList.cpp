/*
 * Turns one builtin argument into a newly allocated list of text pointers, with a single string
 * treated as a list of one, so that callers handle both forms alike and have one block to free.
 */
#include "Files/Function/Resource/Resource_StringList.h"

#include "Files/Code/Value/Array.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

const char** NewList(int32_t capacity)
{
    // At least one slot is asked for, so the size is not zero; the 64-bit product keeps a large
    // capacity from overflowing.
    return static_cast<const char**>(LX_ALLOC(sizeof(char*) * uint64_t(capacity > 0 ? capacity : 1), false));
}

}  // namespace

const char** Arg_GetStringList(const RValue* args, int index, const char* builtin, int32_t* count)
{
    *count = 0;
    const RValue* argument = &args[index];
    if (RValue_Kind(argument) == VALUE_STRING) {
        const char* text = RValue_Text(argument);
        const char** list = NewList(1);
        // A string value with no text counts as an empty text, so the list still has one entry.
        list[(*count)++] = text ? text : "";
        return list;
    }
    if (RValue_Kind(argument) != VALUE_ARRAY) {
        g_pDebugConsole->Output("%s: parameter %d should be string or array of strings\n", builtin, index + 1);
        return nullptr;
    }
    RefDynamicArrayOfRValue* array = argument->arr;
    const int32_t length = array ? Array_GetLength(array) : 0;
    if (length <= 0) {
        g_pDebugConsole->Output("%s: array parameter %d invalid\n", builtin, index + 1);
        return nullptr;
    }
    const char** list = NewList(length);
    for (int32_t i = 0; i < length; ++i) {
        // Items without text are left out and the rest close up, so the count can be below the
        // array's length, even 0 with a list that is not null.
        if (const char* text = RValue_Text(Array_GetItemPtr(array, i)))
            list[(*count)++] = text;
    }
    return list;
}
