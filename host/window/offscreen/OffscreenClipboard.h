// The clipboard of windows without a display: text kept in this process.
#pragma once

#include <string>

namespace host {

std::string OffscreenClipboard_GetText();
bool OffscreenClipboard_HasText();
void OffscreenClipboard_SetText(const std::string& text);

}  // namespace host
