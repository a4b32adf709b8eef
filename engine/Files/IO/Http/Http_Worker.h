// The worker threads of HTTP requests, one per running request: each splits
// the URL, sends the request and reads the response into its record.
#pragma once

struct Thread;

// Thread functions; the thread's user data is the request record.
int HttpWin32_GetThread(Thread* thread);
int HttpWin32_PostThread(Thread* thread);
int HttpWin32_RequestThread(Thread* thread);
