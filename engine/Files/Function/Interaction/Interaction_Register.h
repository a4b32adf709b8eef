// The interaction family: keyboard and mouse queries, the key map, the
// clears, and the message, question, input and file-name dialogs.
#pragma once

// Takes the game's display name as the dialog caption and registers the family.
void InitInteractionFunctions();
// The 22 gesture-setting builtins, at the end of the family.
void Gesture_RegisterFunctions();
