#include "Files/IO/Http/Http_Headers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Text_Compare.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSHold.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// A new text of a key or value; a struct's runs its "toString".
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

bool Named(const HttpHeader& header, const char* name)
{
    return header.nameIsString && Text_CompareNoCase(header.name.c_str(), name) == 0;
}

}  // namespace

std::vector<HttpHeader> HTTP_ReadHeaders(int32_t map)
{
    std::vector<HttpHeader> headers;
    DsMutexGuard ds;
    const DsHold hold(DS_KIND_MAP, map);
    const auto* headerMap = static_cast<const CDS_Map*>(hold.Get());
    if (!headerMap)
        return headers;
    const DsMapKeys keys(headerMap);
    for (const RValue& key : keys.Keys()) {
        headerMap = static_cast<const CDS_Map*>(hold.Get());
        if (!headerMap)
            break;
        if (!headerMap->Find(&key))
            continue;
        std::string name = TextOf(&key);
        headerMap = static_cast<const CDS_Map*>(hold.Get());
        if (!headerMap)
            break;
        const DsMapNode* node = headerMap->Find(&key);
        if (!node)
            continue;
        const RValue value = node->value;
        const GCHeldValues heldValue(&value, 1);
        headers.push_back({std::move(name), TextOf(&value), RValue_Kind(&key) == VALUE_STRING});
    }
    return headers;
}

char* HTTP_BuildHeaders(const std::vector<HttpHeader>& headers, int32_t* contentLength, bool* hasCookie)
{
    for (const HttpHeader& header : headers) {
        if (HoldsLineBreak(header.name) || HoldsLineBreak(header.value)) {
            Console_Printf("http_request: a header is left out: its name or value holds a line break\n");
            continue;
        }
        if (Named(header, "Content-Length") && contentLength) {
            const int32_t length = atoi(header.value.c_str());
            if (*contentLength < 0 || *contentLength > length)
                *contentLength = length;
        }
        if (Named(header, "Cookie") && hasCookie)
            *hasCookie = true;
    }
    std::string text;
    for (const HttpHeader& header : headers) {
        if (HoldsLineBreak(header.name) || HoldsLineBreak(header.value))
            continue;
        const bool length = Named(header, "Content-Length") && contentLength;
        text += header.name + ": " + (length ? std::to_string(*contentLength) : header.value) + "\r\n";
    }
    return String_Duplicate(text.c_str());
}
