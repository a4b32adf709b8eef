// What the peer-to-peer session polls every frame: the socket and each
// attached endpoint.
#pragma once

#include <vector>

class IPollSink {
public:
    virtual ~IPollSink() = default;
    virtual bool OnPoll() { return true; }
};

using PollList = std::vector<IPollSink*>;
