// The buffer family of builtins.
#pragma once

// Start-up: makes the buffer table's mutexes and registers the family.
void Buffer_Init();
