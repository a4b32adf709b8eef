// The splash screen shown while the game starts: "splash.png" beside the
// game, or built-in image 17 when the game header asks for it.
#pragma once

#include <cstdint>

// The "Splash!" start-up step: five frames of the splash, then its end.
void Splash_Show();
bool Splash_Available();
// A step of 0 or more draws the splash letterboxed into the window and
// returns the new draw count (0 when nothing was drawn); -1 finishes.
int32_t Splash_Draw(int32_t step);
