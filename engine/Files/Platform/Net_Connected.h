// Whether the machine has a network to talk on.
#pragma once

// True when an interface other than loopback is up with an address.
bool Net_IsConnected();
