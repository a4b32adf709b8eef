#include "Files/Room/Room_Draw.h"

void DrawRoom() {}

void Room_UpdateWindowSize(CRoom*) {}
