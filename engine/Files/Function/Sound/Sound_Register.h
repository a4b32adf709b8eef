// The sound family.
#pragma once

void Audio_InitBuiltins();
// Event 75 with "event_type" "audio_system_status" and "status" "available",
// once as the main loop starts.
void Audio_PostSystemStatusEvent();
