#include "Files/IO/Http/Http_Headers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Text_Compare.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

struct HeaderEntry {
    std::string name;
    std::string value;
    bool nameIsString;
};

std::string TextOf(const RValue* value)
{
    char* text = RValue_ToNewString(value);
    std::string result = text ? text : "";
    MemoryManager_Free(text);
    return result;
}

bool HoldsLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool Named(const HeaderEntry& entry, const char* name)
{
    return entry.nameIsString && Text_CompareNoCase(entry.name.c_str(), name) == 0;
}

}  // namespace

char* HTTP_BuildHeaders(int32_t map, int32_t* contentLength, bool* hasCookie)
{
    std::vector<HeaderEntry> entries;
    {
        DsMutexGuard ds;
        const CDS_Map* headers = DS_Map(map);
        if (!headers)
            return String_Duplicate("");
        headers->ForEach([&entries](const DsMapNode* node) {
            entries.push_back({TextOf(&node->key), TextOf(&node->value), RValue_Kind(&node->key) == VALUE_STRING});
        });
    }
    std::string text;
    for (const HeaderEntry& entry : entries) {
        if (HoldsLineBreak(entry.name) || HoldsLineBreak(entry.value)) {
            Console_Printf("http_request: a header is left out: its name or value holds a line break\n");
            continue;
        }
        if (Named(entry, "Content-Length") && contentLength) {
            const int32_t length = atoi(entry.value.c_str());
            if (*contentLength < 0 || *contentLength > length)
                *contentLength = length;
        }
        if (Named(entry, "Cookie") && hasCookie)
            *hasCookie = true;
    }
    for (const HeaderEntry& entry : entries) {
        if (HoldsLineBreak(entry.name) || HoldsLineBreak(entry.value))
            continue;
        const bool length = Named(entry, "Content-Length") && contentLength;
        text += entry.name + ": " + (length ? std::to_string(*contentLength) : entry.value) + "\r\n";
    }
    return String_Duplicate(text.c_str());
}
