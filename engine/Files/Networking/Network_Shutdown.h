// Closing every socket at shutdown.
#pragma once

void Network_Shutdown();
