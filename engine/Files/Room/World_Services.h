// The world's answers to the layers below it: instances for target numbers
// and with blocks, variables through targets, object and extension names to
// the script runtime; the active camera and the GUI pass to surface targets.
#pragma once

// Installs them; start-up calls it before any code runs.
void World_InstallServices();
