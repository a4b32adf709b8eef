/*
 * Holds the pending room, which starts out as no move.
 */
#include "Lumbrix/PendingRoom.h"

int32_t g_PendingRoom = PENDING_ROOM_NONE;
