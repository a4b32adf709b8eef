// Message boxes for errors that stop start-up or a registration.
#pragma once

int Win32_MessageBox(const char* text);
