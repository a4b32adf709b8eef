// The sprite side of skeleton sprites. Skeleton records are not loaded yet:
// they take the failure path, and a skeleton sprite has neither frames nor
// masks.
#pragma once

// Formats "Skeleton Error Detected: %s - %s\n" with the sprite's name and the
// runtime's last error text, keeps it as the last error text and writes it
// between rows of exclamation marks to the error console.
void Skeleton_ReportLoadFailure(const char* spriteName);
