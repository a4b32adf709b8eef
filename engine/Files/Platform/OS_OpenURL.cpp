/*
 * Tidies a URL's slashes, refuses unusable text and turns the opener's outcome into 0 or 1.
 */
#include "Files/Platform/OS_OpenURL.h"

#include "Platform/Console.h"
#include "host/system/Opener.h"

std::string OpenURL_Normalise(const char* url)
{
    std::string text = url;
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    size_t at = 0;
    while (at + 1 < text.size()) {
        if (text[at] == '/' && text[at + 1] == '/' && (at == 0 || text[at - 1] != ':'))
            text.erase(at, 1);
        else
            ++at;
    }
    return text;
}

int OpenURL(const char* url)
{
    const std::string text = OpenURL_Normalise(url);
    // The check runs on the normalised text, the same text the opener receives.
    if (text.empty() || text[0] == '-') {
        g_pDebugConsole->Output("OpenURL: refused \"%s\": not a URL.\n", text.c_str());
        return 1;
    }
    switch (host::Opener_Open(text.c_str())) {
    case host::OpenerResult::Started:
        return 0;
    case host::OpenerResult::NotFound:
        g_pDebugConsole->Output("OpenURL: Failed to identify registry key.");
        return 1;
    case host::OpenerResult::Failed:
        break;
    }
    g_pDebugConsole->Output("OpenURL: ShellExecute failed.");
    return 1;
}
