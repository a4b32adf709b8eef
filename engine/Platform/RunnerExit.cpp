/*
 * Flushes all open output streams first, since _Exit need not write out buffered text.
 */
#include "Platform/RunnerExit.h"

#include <cstdio>
#include <cstdlib>

void Runner_Exit(int code)
{
    fflush(nullptr);
    std::_Exit(code);
}
