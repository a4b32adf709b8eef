// The release-mode switch of the runner: builtins whose fast bodies skip
// their argument checks.
#pragma once

// Registers the checked bodies of ds_grid_set, ds_grid_get and the vertex
// writers when checked is set, their fast bodies otherwise.
void Runner_SetCheckedBuiltins(bool checked);
