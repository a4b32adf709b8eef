// The display's clipboard through SDL2; used while a window on the display exists.
#pragma once

#include <string>

namespace host {

std::string SdlClipboard_GetText();
bool SdlClipboard_HasText();
void SdlClipboard_SetText(const std::string& text);

}  // namespace host
