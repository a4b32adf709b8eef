// Where a game keeps its saved files: a folder named after the game in the
// user's XDG data folder, or in the XDG config folder for roaming saves.
#pragma once

#include <string>

namespace host {

// False for a name that cannot be one folder: empty, "." or "..", or with a separator.
bool SavePath_IsFolderName(const char* name);
// "<folder>/<gameName>/"; empty when the name is refused or no folder is known.
std::string SavePath_ForGame(const char* gameName, bool roaming);

}  // namespace host
