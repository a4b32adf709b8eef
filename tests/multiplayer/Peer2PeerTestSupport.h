// Shared fixtures of the networked back-end tests, in the test process and
// in the peer process it starts: a toy game whose state is its frame number
// and a running hash of every player's inputs, run frame by frame as the
// frame driver runs a game, and a player's inputs that each side can compute.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "multiplayer/lib/Backend.h"
#include "multiplayer/lib/SessionListener.h"
#include "multiplayer/lib/Sync_Checksum.h"
#include "multiplayer/lib/backends/Peer2PeerBackend.h"

namespace p2ptest {

constexpr int32_t kPeerInputSize = 2;
constexpr uint8_t kLoopbackBytes[4] = {127, 0, 0, 1};

inline int32_t LoopbackAddress()
{
    int32_t address = 0;
    memcpy(&address, kLoopbackBytes, sizeof address);
    return address;
}

// What a player presses on a frame: a pattern each player varies.
inline void InputOf(int32_t player, int32_t frame, uint8_t* bytes)
{
    bytes[0] = uint8_t((frame / 3) * (player + 1));
    bytes[1] = uint8_t(frame % 7 == player ? 1 : 0);
}

// Saved whole, so without padding.
struct ToyState {
    int32_t frame;
    int32_t unused;
    uint64_t hash;
};

class PeerGame : public SessionListener {
public:
    PeerGame(int32_t players, int32_t local) : _players(players), _local(local) { }
    ~PeerGame() override = default;

    bool SaveGameState(uint8_t** state, int32_t* size, uint8_t** instanceList, int32_t* instanceListSize) override
    {
        *state = static_cast<uint8_t*>(malloc(sizeof(ToyState)));
        memcpy(*state, &toy, sizeof toy);
        *size = int32_t(sizeof toy);
        *instanceList = nullptr;
        *instanceListSize = 0;
        return true;
    }
    bool LoadGameState(const uint8_t* state, int32_t, const uint8_t*, int32_t) override
    {
        memcpy(&toy, state, sizeof toy);
        return true;
    }
    bool LogGameState(const char*, const uint8_t*, int32_t) override { return true; }
    bool CompareGameStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override { return true; }
    void FreeBuffer(void* block) override { free(block); }
    bool AdvanceFrame() override
    {
        ++resimulated;
        Step();
        return true;
    }
    bool OnEvent(const SessionEvent& event) override
    {
        events.push_back(event);
        return true;
    }
    bool ReadyToStart() override { return true; }

    // One frame as the frame driver runs it: the poll, the local input, then
    // the frame on every player's input. False when the back end refused
    // the input (still synchronizing, or waiting at the prediction barrier).
    bool Frame()
    {
        backend->Poll();
        uint8_t local[kPeerInputSize];
        InputOf(_local, toy.frame, local);
        if (backend->AddLocalInput(_local, local, kPeerInputSize) != BACKEND_OK)
            return false;
        Step();
        return true;
    }

    // A frame while the game stands below the target, else only the poll;
    // false when no frame ran.
    bool FrameTowards(int32_t target)
    {
        if (toy.frame < target)
            return Frame();
        backend->Poll();
        return false;
    }
    // At the target with every input before it confirmed: the state saved
    // for the target frame is final.
    bool Reached(int32_t target) const { return toy.frame >= target && backend->ConfirmedFrame() >= target - 1; }

    void Step()
    {
        std::vector<uint8_t> inputs(size_t(_players * kPeerInputSize));
        int32_t disconnected = 0;
        if (backend->SyncInput(inputs.data(), int32_t(inputs.size()), &disconnected) != BACKEND_OK)
            return;
        for (uint8_t byte : inputs)
            toy.hash = (toy.hash ^ byte) * 0x100000001B3ull;
        ++toy.frame;
        backend->AdvanceFrame();
    }

    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const SessionEvent& event : events)
            codes.push_back(event.code);
        return codes;
    }

    Peer2PeerBackend* backend = nullptr;
    ToyState toy = {0, 0, 0};
    int32_t resimulated = 0;
    std::vector<SessionEvent> events;

private:
    int32_t _players;
    int32_t _local;
};

// The checksum of the state every player's real inputs give at the frame.
inline uint32_t ExpectedChecksum(int32_t frames)
{
    ToyState expected = {0, 0, 0};
    for (int32_t frame = 0; frame < frames; ++frame) {
        uint8_t inputs[2 * kPeerInputSize];
        InputOf(0, frame, inputs);
        InputOf(1, frame, inputs + kPeerInputSize);
        for (uint8_t byte : inputs)
            expected.hash = (expected.hash ^ byte) * 0x100000001B3ull;
        ++expected.frame;
    }
    return Sync_Checksum(reinterpret_cast<const uint8_t*>(&expected), int32_t(sizeof expected));
}

// The handshake's events as every side sees them.
inline std::vector<int32_t> HandshakeCodes()
{
    return {SESSION_EVENT_CONNECTED_TO_PLAYER,
            SESSION_EVENT_SYNCHRONIZING_WITH_PLAYER,
            SESSION_EVENT_SYNCHRONIZING_WITH_PLAYER,
            SESSION_EVENT_SYNCHRONIZING_WITH_PLAYER,
            SESSION_EVENT_SYNCHRONIZING_WITH_PLAYER,
            SESSION_EVENT_SYNCHRONIZED_WITH_PLAYER,
            SESSION_EVENT_RUNNING};
}

}  // namespace p2ptest
