// What the system tells about itself: the network, the user's locale, the
// kernel's release and this process's id.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// True when an interface other than loopback is up and has an address.
bool NetworkConnected();
// The name of the user's locale for messages ("da_DK.UTF-8", "C"), as the
// environment chooses it; "C" when it names none.
std::string UserLocaleName();
// The kernel's release text ("6.1.0-18-amd64"); empty when it cannot be read.
std::string KernelRelease();
// The id of this process.
int32_t ProcessId();

}  // namespace host
