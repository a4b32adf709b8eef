// The multiplayer family of builtins: rollback games, their players, inputs
// and preferences.
#pragma once

// Registers the family, the last of the start-up order.
void Rollback_Init();
