/*
 * Turns a map of header names and values into the text block sent with a request. HTTP_ReadHeaders
 * first copies the entries out under the data structure lock, since making their texts can run
 * script code that alters the map. HTTP_BuildHeaders then works on those copies alone, in two
 * passes: one settles the content length and the cookie flag, the next writes the lines.
 */
#include "Files/IO/Http/Http_Headers.h"

#include <algorithm>
#include <cstdint>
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

// A key that is not a string never matches, even if its text reads "Cookie"; it goes out as an
// ordinary header.
bool Named(const HttpHeader& header, const char* name)
{
    return header.nameIsString && Text_CompareNoCase(header.name.c_str(), name) == 0;
}

// A Content-Length value: digits between blanks, a number past 31 bits the
// largest; -1 for anything else (a sign, other characters, no digit).
int32_t LengthOf(const std::string& value)
{
    const size_t start = value.find_first_not_of(" \t");
    const size_t end = value.find_last_not_of(" \t");
    if (start == std::string::npos)
        return -1;
    int64_t length = 0;
    for (size_t at = start; at <= end; ++at) {
        const char c = value[at];
        if (c < '0' || c > '9')
            return -1;
        // Capping after each digit keeps the next product within 64 bits however many digits
        // follow: "99999999999" ends as 2147483647.
        length = std::min<int64_t>(length * 10 + (c - '0'), INT32_MAX);
    }
    return int32_t(length);
}

// A length below the body's size cuts the body; without a body it is the
// length sent. One that is no length is refused and the body's size stands.
void LowerLength(const std::string& value, int32_t* contentLength)
{
    const int32_t length = LengthOf(value);
    if (length < 0) {
        Console_Printf("http_request: the Content-Length \"%.64s\" is refused: it is no length\n", value.c_str());
        return;
    }
    // With a body of 10 bytes, "4" lowers the length to 4 and "20" leaves 10; without a body (-1),
    // "20" sets 20.
    if (*contentLength < 0 || *contentLength > length)
        *contentLength = length;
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
        // The texts made in the last pass may have destroyed the map, so its pointer is fetched
        // anew from the hold.
        headerMap = static_cast<const CDS_Map*>(hold.Get());
        if (!headerMap)
            break;
        // Skipped before the key's text is made, so a deleted entry's "toString" does not run.
        if (!headerMap->Find(&key))
            continue;
        std::string name = TextOf(&key);
        headerMap = static_cast<const CDS_Map*>(hold.Get());
        if (!headerMap)
            break;
        // Looked up only now, because making the key's text may have deleted the entry or changed
        // its value.
        const DsMapNode* node = headerMap->Find(&key);
        if (!node)
            continue;
        // Copied out of the node, which the value's own "toString" may delete while its text is
        // being made.
        const RValue value = node->value;
        const GCHeldValues heldValue(&value, 1);
        headers.push_back({std::move(name), TextOf(&value), RValue_Kind(&key) == VALUE_STRING});
    }
    return headers;
}

char* HTTP_BuildHeaders(const std::vector<HttpHeader>& headers, int32_t* contentLength, bool* hasCookie)
{
    // Done for all headers before any text is written, since a later header can still lower the
    // length: with a body of 10 and the values "8" and "5", both lines go out with 5.
    for (const HttpHeader& header : headers) {
        if (HoldsLineBreak(header.name) || HoldsLineBreak(header.value)) {
            Console_Printf("http_request: a header is left out: its name or value holds a line break\n");
            continue;
        }
        if (Named(header, "Content-Length") && contentLength)
            LowerLength(header.value, contentLength);
        if (Named(header, "Cookie") && hasCookie)
            *hasCookie = true;
    }
    std::string text;
    for (const HttpHeader& header : headers) {
        if (HoldsLineBreak(header.name) || HoldsLineBreak(header.value))
            continue;
        const bool length = Named(header, "Content-Length") && contentLength;
        if (length && *contentLength < 0)
            continue;
        text += header.name + ": " + (length ? std::to_string(*contentLength) : header.value) + "\r\n";
    }
    return String_Duplicate(text.c_str());
}
