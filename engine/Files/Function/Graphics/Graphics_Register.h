// The graphics family of builtins: draw state, colours, shapes, user
// primitives, fonts and text, sprite and surface drawing.
#pragma once

void InitGraphicFunctions();
