// The user's own folders as the XDG base directories name them.
#pragma once

#include <string>

namespace host {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; empty
// when neither is known.
std::string UserFolder_Data();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; empty when
// neither is known.
std::string UserFolder_Config();

// Folders that stand in for the two above in this process, so a game can
// run in a folder of its own without changing the environment, which other
// threads (a driver's among them) read unlocked. Empty folders give the
// environment's back.
void UserFolder_Redirect(const std::string& data, const std::string& config);

}  // namespace host
