/*
 * Gives the shared error state its storage, starting with no error recorded.
 */
#include "Files/Code/ErrorRecord.h"

bool g_ErrorAborting = false;
RefString* g_pLastError = nullptr;
bool g_ErrorOccurred = false;
