// One transfer on its own easy handle: its options, the response's header
// blocks and body on their way to the receiver, and how it ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/net/Http.h"
#include "host/net/curl/CurlLibrary.h"

namespace host {

// The header blocks of one transfer: each response (interim, redirect,
// challenge or final) starts a new one at its status line.
struct CurlExchange {
    CURL* curl = nullptr;
    HttpReceiver* receiver = nullptr;
    int64_t bodyCap = 0;
    int64_t followedBodyCap = 0;
    std::string block;
    int status = 0;
    int64_t announced = -1;
    int64_t bodyBytes = 0;
    bool blockEnded = false;
    bool delivered = false;
    // Redirects followed and told to the receiver.
    long followed = 0;
    std::string stopReason;
};

struct CurlTransfer {
    CurlTransfer() = default;
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;
    // Frees the handle and the header list.
    ~CurlTransfer();

    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    CurlExchange exchange;
    std::string url;
    // The request body, which libcurl reads from here as it sends.
    std::vector<uint8_t> body;
    char errorText[CURL_ERROR_SIZE] = "";
};

// The transfer set up on a new handle, sending the body it is given (the
// transfer's own body pointer is not read); null with the failure when it
// cannot be.
std::unique_ptr<CurlTransfer> CurlTransfer_Make(const HttpTransfer& transfer, std::vector<uint8_t> body,
                                                HttpReceiver* receiver, HttpFailure* failure);
// How the transfer ended, from libcurl's result: true, or false with the
// failure. A final response without a body reaches the receiver here; one
// whose headers never ended is a failure.
bool CurlTransfer_Result(CurlTransfer* transfer, CURLcode code, HttpFailure* failure);
// The failure of a transfer stopped before its end.
HttpFailure CurlTransfer_Stopped(const CurlTransfer& transfer);

}  // namespace host
