// The graphics and 3-D families of builtins.
#pragma once

void InitGraphicFunctions();
void Graphics3D_Init();
