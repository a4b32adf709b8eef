// What a request's record asks the transfer for: its URL split, and the
// method, headers and body of its kind.
#pragma once

#include "host/net/Http.h"

struct HTTP_REQ_CONTEXT_WIN32;

enum class HttpRequestKind { Get, Post, Request };

// Fills the transfer and sets the status the record reaches once sent; false,
// with the record's error text, when the URL does not split or a general
// request's method is no HTTP token.
bool HttpWin32_DescribeTransfer(HTTP_REQ_CONTEXT_WIN32* record, HttpRequestKind kind, host::HttpTransfer* transfer);
