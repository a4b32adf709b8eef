#include "host/system/UserFolder.h"

#include <cstdlib>

namespace host {

namespace {

// A relative path in the variable is ignored, as the XDG rules ask.
std::string FromVariableOrHome(const char* variable, const char* underHome)
{
    const char* xdg = getenv(variable);
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + underHome;
}

}  // namespace

std::string UserFolder_Data()
{
    return FromVariableOrHome("XDG_DATA_HOME", "/.local/share");
}

std::string UserFolder_Config()
{
    return FromVariableOrHome("XDG_CONFIG_HOME", "/.config");
}

}  // namespace host
