// The rendering subsystem's steps in the runner's start-up.
#pragma once

// Registers the images the runner carries (particle shapes, splash).
void Graphics_RegisterBuiltinImages();
// Fills the sine and cosine table that circles are drawn with.
void Graphics_InitCircleTable();
// Marks every view record free.
void View_ResetTable();
// Begins a rendered frame.
void Graphics_StartFrame();
