/*
 * Starts the list of running functions' frames empty, with no head.
 */
#include "Files/Code/CallStack.h"

CallStackFrame* g_pCallStackHead = nullptr;
