// The sprite side of skeleton sprites. No skeleton runtime is linked into
// this runner, so no skeleton ever loads: records and files take the
// failure path, and a skeleton sprite has neither frames nor masks.
#pragma once

// The runtime's last error text.
const char* Skeleton_LastErrorText();
// Formats "Spine Error Detected: %s - %s\n" with the sprite's name and the
// last error text, keeps it as the last error text and writes it between
// rows of exclamation marks to the error console.
void Skeleton_ReportLoadFailure(const char* spriteName);
