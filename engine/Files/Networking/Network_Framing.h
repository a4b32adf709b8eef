// Where one packet ends in a run of received bytes.
#pragma once

#include <cstdint>

// The length of the packet a framed or debugger header at the start of the
// run announces (header included); -1 when the run starts with neither, or
// with one whose length cannot be a packet (the run is then a raw block).
// Needs at least 12 bytes.
int32_t Network_AnnouncedLength(const uint8_t* run);
// Whether a run shorter than 12 bytes could be the start of a framed or
// debugger header: its words so far match one of them.
bool Network_StartsLikeHeader(const uint8_t* run, int32_t length);
// Whether a run shorter than the handshake's answer record could be its
// start: its words so far match the answer's fixed words.
bool Network_StartsLikeAnswer(const uint8_t* run, int32_t length);
