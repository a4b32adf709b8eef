// The platform family: builtins whose behaviour depends on the platform, and
// the names of builtins that only other platforms implement.
#pragma once

void VexaFunctions_Init();
// The other Windows targets' names, right after the platform family.
void Win8Functions_Init();
// The platform's early set-up and its shutdown.
void VexaFunctions_EarlyInit();
void VexaFunctions_Shutdown();
