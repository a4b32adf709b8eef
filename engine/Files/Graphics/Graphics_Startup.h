// The rendering subsystem's steps in the runner's start-up.
#pragma once

#include <cstdint>

// Registers the images the runner carries (particle shapes, splash); each is
// drawn when first asked for.
void Graphics_RegisterBuiltinImages();
// Draws the carried images that start-up asks for (the particle shapes and
// the debug font) ahead of their textures, while nothing waits on them.
void Graphics_DrawStartupImages();
// True once carried image `index` has been drawn.
bool Graphics_BuiltinImageDrawn(int32_t index);
// Fills the sine and cosine table that circles are drawn with.
void Graphics_InitCircleTable();
// Marks every view record free.
void View_ResetTable();
// Begins a rendered frame.
void Graphics_StartFrame();
