// The cloud answer's conversion into its asynchronous event.
#pragma once

#include <cstdint>

#include "Files/Platform/Platform_Hooks.h"

constexpr int32_t ASYNC_EVENT_CLOUD = 67;

// The map of "id", "errorString", "resultString", "status" and
// "description" through asyncLoad; returns ASYNC_EVENT_CLOUD.
int32_t CloudFuncAsync(const CloudCompletion* completion, void* unused, int32_t* asyncLoad);
