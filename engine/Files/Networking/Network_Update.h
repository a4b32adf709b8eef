// The network's share of every frame.
#pragma once

// Writes what waits, reads every socket and polls every server, and tends
// the sockets let go of; from the step stage after the Begin Step events.
void Network_Update();
// Lets every server accept, read and write, and tends the sockets let go of.
void Network_PollServers();
