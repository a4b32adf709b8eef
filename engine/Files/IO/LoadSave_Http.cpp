/*
 * Every request is refused with -1, and neither callback is called, so a caller must not wait for
 * one after that result.
 */
#include "Files/IO/LoadSave_Http.h"

int32_t LoadSave_HttpGet(const char*, int32_t, AsyncResultCallback, AsyncRecordCallback, void*)
{
    return -1;
}

int32_t LoadSave_HttpPost(const char*, const char*, AsyncResultCallback, AsyncRecordCallback, void*)
{
    return -1;
}

int32_t LoadSave_HttpRequest(const char*, const char*, const char*, const void*, AsyncResultCallback,
                             AsyncRecordCallback, void*, int32_t, int32_t)
{
    return -1;
}
