// A player that plays whole games by itself through the real pointer path: it picks a
// tray shape that fits and drops it where it fits, then plays again when a game ends.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#include "engine/scene.hpp"

class Bot {
public:
    explicit Bot(std::uint32_t seed, int games) : rng_(seed), target_(games) {}
    // Fills this frame's input; returns false once the games are played.
    bool Next(eng::FrameInput& in);
    int games() const { return games_; }
    long drops() const { return drops_; }
    double meanScore() const { return games_ ? double(totalScore_) / games_ : 0; }

private:
    std::mt19937 rng_;
    int target_;
    int games_ = 0;
    long drops_ = 0;
    long long totalScore_ = 0;
    long idleFrames_ = 0;
};
