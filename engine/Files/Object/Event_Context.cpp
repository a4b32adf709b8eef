/*
 * Sets the starting event context, which says that no event runs.
 */
#include "Files/Object/Event_Context.h"

int32_t Run_CurrentEventType = EVENT_TYPE_NONE;
int32_t Run_CurrentEventSubtype = -1;
int32_t Run_CurrentResourceId = -1;
int32_t Run_CurrentActionIndex = 0;
