// What the link writes into the IDE's replies for the interpreter's
// program-state writer: gathered console text, the last error, and the
// texture pages and surfaces that exist.
#pragma once

class IBuffer;

// The console text gathered, as a string. It stays gathered: the command
// empties it once its reply holds it whole (Debug_ReplyWhole).
void Debug_WriteOutputText(IBuffer* buffer);
// The last error's text as a string (empty when none); it stays as the
// text above does.
void Debug_WriteLastError(IBuffer* buffer);
// With want: u32 loaded texture pages, u32 surfaces, each page's s32 index,
// then each surface's s32 id and s32 page; without it two u32 zeros.
void Debug_WriteTexturesAndSurfaces(IBuffer* buffer, bool want);
