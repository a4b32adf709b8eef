#include "Files/Networking/Network_Shutdown.h"

void Network_Shutdown() { }
