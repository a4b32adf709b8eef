#include "Files/Run/Run_Score.h"

void HighScore_InitTable() { }

void HighScore_Free() { }
