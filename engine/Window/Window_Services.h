// The window layer's answers to the layers below: the message pump that
// precise sleeps and long-running code drain, the error dialog, message boxes.
#pragma once

// Installs them; start-up calls it before any code runs.
void Window_InstallServices();
