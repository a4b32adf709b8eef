// What every layer lends the layers below it, installed before any code runs.
#pragma once

// The window's message pump and dialogs, the world's instances and cameras,
// surfaces for buffers, and the builtin families the pre-scan registers.
void Runner_InstallServices();
