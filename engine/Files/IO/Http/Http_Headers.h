// The header text of a general request, from a ds_map of names and values.
#pragma once

#include <cstdint>

// "name: value\r\n" for every entry of the map (keys and values as text), in
// the map's order; an entry whose name or value holds CR or LF is left out
// with a console line. A Content-Length entry (any case) lowers the content
// length (when it is negative or larger) and is written with the final one;
// a Cookie entry (any case) sets hasCookie. A new text the caller frees;
// empty when the map does not exist.
char* HTTP_BuildHeaders(int32_t map, int32_t* contentLength, bool* hasCookie);
