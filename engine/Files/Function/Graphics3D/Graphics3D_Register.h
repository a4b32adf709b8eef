// The 3-D family of builtins: matrices, GPU state and lights.
#pragma once

void Graphics3D_Init();
