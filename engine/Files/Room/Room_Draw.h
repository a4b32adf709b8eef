// The room's draw stage and the window size a room asks for.
#pragma once

class CRoom;

void DrawRoom();
void Room_UpdateWindowSize(CRoom* room);
