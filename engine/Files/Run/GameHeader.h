// Facts of the game header that code all over the runner asks about.
#pragma once

// Set for games of the second format version: consoles normalise line ends.
extern bool g_GameVersion2;
