// The layer family of builtins: layers, their elements, tilemaps and tile words.
#pragma once

void LayerFunctions_Init();
