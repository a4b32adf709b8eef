// The world's answers to the script runtime: instances for target numbers
// and with blocks, variables through targets, object and extension names.
#pragma once

// Installs them in the runtime services; start-up calls it before any code runs.
void Instance_InstallRuntimeServices();
