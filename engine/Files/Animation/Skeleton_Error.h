// The runtime's last error text: what the last failed read of an atlas or a
// skeleton said, kept until the next failure or until it is written over.
#pragma once

const char* Skeleton_LastErrorText();
void Skeleton_SetLastErrorText(const char* text);
void Skeleton_FormatLastError(const char* format, ...) __attribute__((format(printf, 1, 2)));
