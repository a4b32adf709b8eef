// The text SDL2 hands over for typed keys, watched beside the game's window
// (which takes the events themselves): what keyboard_string should hold.
// Kept apart from the tests: SDL2's headers stay out of their batches.
#pragma once

#include <string>

void SdlTextWatch_Start();
void SdlTextWatch_Stop();
// The text of every text event since the last call, in order.
std::string SdlTextWatch_Take();
