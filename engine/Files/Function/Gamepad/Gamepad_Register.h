// The gamepad family: the gamepad_* builtins, then the mapping database's
// start-up sources and XInput.
#pragma once

void Gamepad_RegisterFunctions();
