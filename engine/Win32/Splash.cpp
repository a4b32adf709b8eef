#include "Win32/Splash.h"

void Splash_Show() {}
