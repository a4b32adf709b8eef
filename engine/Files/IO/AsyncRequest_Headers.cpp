/*
 * Fills a record's header map from raw response text, holding the ds lock from the map's lookup
 * through the last insert.
 */
#include <cstring>

#include "Files/Code/Result.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"

void HttpRequest_ParseHeaders(HTTP_REQ_CONTEXT* record, char* text)
{
    if (!text)
        return;
    DsMutexGuard ds;
    CDS_Map* map = DS_Map(record->headerMap);
    if (!map)
        return;
    char* position = nullptr;
    for (char* line = strtok_r(text, "\r\n", &position); line; line = strtok_r(nullptr, "\r\n", &position)) {
        // Only the first ": " splits the line: "A: b: c" gives the name "A" and the value "b: c".
        char* separator = strstr(line, ": ");
        if (!separator)
            continue;
        *separator = '\0';
        ScopedRValue name;
        ScopedRValue value;
        RValue_SetString(&name.value, line);
        RValue_SetString(&value.value, separator + 2);
        map->Add(&name.value, &value.value);
    }
}
