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

}  // namespace host
