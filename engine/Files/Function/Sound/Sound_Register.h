// The sound family.
#pragma once

void Audio_InitBuiltins();
