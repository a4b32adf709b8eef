// Closing every socket at shutdown.
#pragma once

// Frees every slot of the socket table.
void Network_Shutdown();
