// The 3-D family of builtins.
#pragma once

void Graphics3D_Init();
