// The header text of a general request, from a ds_map of names and values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HttpHeader {
    std::string name;
    std::string value;
    bool nameIsString;
};

// The entries of the map (keys and values as text), in the map's order; none
// when the map does not exist. A struct key or value runs its "toString",
// which may change the map: the entries it deletes before their turn are
// left out, and the walk ends when it destroys the map.
std::vector<HttpHeader> HTTP_ReadHeaders(int32_t map);

// "name: value\r\n" for every header, in order; a header whose name or value
// holds CR or LF is left out with a console line. A Content-Length header
// (any case) lowers the content length (when it is negative or larger) and
// is written with the final one; a Cookie header (any case) sets hasCookie.
// A new text the caller frees.
char* HTTP_BuildHeaders(const std::vector<HttpHeader>& headers, int32_t* contentLength, bool* hasCookie);
