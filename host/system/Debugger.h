// A native debugger attached to this process.
#pragma once

namespace host {

// True when a native debugger traces this process.
bool Debugger_IsAttached();
// Stops in the attached debugger (a trap signal); without one the process ends.
void Debugger_Break();

}  // namespace host
