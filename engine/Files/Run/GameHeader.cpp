/*
 * Defines the shared version flag, false until other code sets it.
 */
#include "Files/Run/GameHeader.h"

bool g_GameVersion2 = false;
