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
// holds CR or LF is left out with a console line. The content length comes
// in as the body's size (-1 without a body). A Content-Length header (any
// case) holding a length below it, or any length without a body, sets it,
// and goes out with the final one; a value that is no length (a sign, other
// characters, nothing) is refused with a console line and left out, the
// body's size standing, and no header goes out without a length. A Cookie
// header (any case) sets hasCookie. A new text the caller frees.
char* HTTP_BuildHeaders(const std::vector<HttpHeader>& headers, int32_t* contentLength, bool* hasCookie);
