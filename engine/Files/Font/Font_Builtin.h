// The two default fonts, made from data compiled into the program: the
// built-in font for games of the newer format and the debug font otherwise.
// Neither is ever in the font table.
#pragma once

class CFontLX;

CFontLX* Font_CreateBuiltin();
CFontLX* Font_CreateDebug();
// Frees the page of built-in image 15 that the debug font draws from.
void Font_FreeDebugTexture();
