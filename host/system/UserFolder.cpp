/*
 * Finds the user's data and config folders: a redirect set in this process wins, then the XDG
 * variable, then a folder under HOME. Both getters go through one lookup and differ only in the
 * field, variable and suffix they pass. The redirect is shared by all threads, so its lock guards
 * reads and writes.
 */
#include "host/system/UserFolder.h"

#include <cstdlib>
#include <mutex>

namespace host {

namespace {

struct Redirect {
    std::mutex lock;
    std::string data;
    std::string config;
};

Redirect& TheRedirect()
{
    // Made on first use, so even a call during static initialization finds it built.
    static Redirect redirect;
    return redirect;
}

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

std::string Folder(std::string Redirect::*field, const char* variable, const char* underHome)
{
    Redirect& redirect = TheRedirect();
    {
        // Held until the returned string is copied, so a redirect cannot change it halfway.
        const std::lock_guard<std::mutex> hold(redirect.lock);
        if (!(redirect.*field).empty())
            return redirect.*field;
    }
    return FromVariableOrHome(variable, underHome);
}

}  // namespace

std::string UserFolder_Data()
{
    return Folder(&Redirect::data, "XDG_DATA_HOME", "/.local/share");
}

std::string UserFolder_Config()
{
    return Folder(&Redirect::config, "XDG_CONFIG_HOME", "/.config");
}

void UserFolder_Redirect(const std::string& data, const std::string& config)
{
    Redirect& redirect = TheRedirect();
    const std::lock_guard<std::mutex> hold(redirect.lock);
    redirect.data = data;
    redirect.config = config;
}

}  // namespace host
