/*
 * Sets the default sleep margin of 10 milliseconds and defines a ProcessMessages that returns at
 * once.
 */
#include "Win32/MessagePump.h"

int32_t g_SleepMargin = 10;

void ProcessMessages() {}
