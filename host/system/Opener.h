// Hands a URL to the desktop's opener (xdg-open), started with the URL as its
// only argument and no shell; the browser it starts is not waited for.
#pragma once

namespace host {

enum class OpenerResult {
    Started,
    NotFound,  // no xdg-open on the PATH
    Failed,  // it could not be started
};

OpenerResult Opener_Open(const char* url);

}  // namespace host
