// The system's type, version and device as the platform services report them.
#pragma once

// This platform's system code.
double OS_GetType();
// major x 65536 + minor of a kernel release text ("6.1.0" gives 393217); -1
// when the text does not start with them.
double OS_VersionOfRelease(const char* release);
// The running kernel's version as OS_VersionOfRelease reads it.
double OS_GetVersion();
// No device class on a desktop: -1.
double OS_GetDevice();
// No CPU details are offered: 0.
double OS_GetCPUDetails();
