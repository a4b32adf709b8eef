#include "host/system/SystemInfo.h"

#include <ifaddrs.h>
#include <langinfo.h>
#include <locale.h>
#include <net/if.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

namespace host {

namespace {

bool Connects(const ifaddrs& entry)
{
    const unsigned flags = entry.ifa_flags;
    return entry.ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

// The variables the C library reads for the messages category, in its order.
std::string LocaleFromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

}  // namespace

bool NetworkConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next)
        connected = Connects(*entry);
    freeifaddrs(list);
    return connected;
}

std::string UserLocaleName()
{
    // A locale the system has not installed cannot be opened; the user's
    // choice still reads from the environment.
    locale_t locale = newlocale(LC_MESSAGES_MASK, "", locale_t(0));
    if (!locale)
        return LocaleFromEnvironment();
    const char* name = nl_langinfo_l(_NL_LOCALE_NAME(LC_MESSAGES), locale);
    std::string result = name && *name ? name : "C";
    freelocale(locale);
    return result;
}

std::string KernelRelease()
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return names.release;
}

int32_t ProcessId()
{
    return int32_t(getpid());
}

}  // namespace host
