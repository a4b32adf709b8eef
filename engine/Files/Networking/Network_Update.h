// The network's share of every frame.
#pragma once

// Reads every socket and polls every server; from the step stage after the
// Begin Step events.
void Network_Update();
// Lets every server accept and read.
void Network_PollServers();
