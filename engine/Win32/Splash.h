// The splash screen shown while the game starts.
#pragma once

void Splash_Show();
