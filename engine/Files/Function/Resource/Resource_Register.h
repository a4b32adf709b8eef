// The resource family of builtins: the sprites.
#pragma once

void InitResourceFunctions();
