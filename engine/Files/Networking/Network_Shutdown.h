// Closing every socket at shutdown.
#pragma once

// Frees every slot of the socket table, then gives what the connections
// still owe their peers a short grace before they close.
void Network_Shutdown();
