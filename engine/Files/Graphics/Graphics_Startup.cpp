#include "Files/Graphics/Graphics_Startup.h"

void Graphics_RegisterBuiltinImages() {}

void Graphics_InitCircleTable() {}

void View_ResetTable() {}

void Graphics_StartFrame() {}
