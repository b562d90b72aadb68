// A bare scene for engine tests: no game, the tween system and the input router plugged
// in, 1/60 s frames, and a probe component that writes its lifecycle hooks to a log.
// Depends on: engine/scene, engine/tween, engine/input, GoogleTest.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "engine/input.hpp"
#include "engine/scene.hpp"
#include "engine/tween.hpp"

namespace enginetest {

using Log = std::vector<std::string>;

// Writes "<tag>.<Hook>" for every lifecycle hook it sees.
struct Probe : eng::Component {
    Log* log;
    std::string tag;
    Probe(Log* l, std::string t, bool updates = false) : eng::Component(updates), log(l), tag(std::move(t)) {}
    void note(const char* hook) { log->push_back(tag + "." + hook); }
    void Awake() override { note("Awake"); }
    void Start() override { note("Start"); }
    void OnEnable() override { note("OnEnable"); }
    void OnDisable() override { note("OnDisable"); }
    void Update() override { note("Update"); }
    void OnDestroy() override { note("OnDestroy"); }
};

// Runs a function in its Update; the function may be set or changed at any time.
struct Hook : eng::Component {
    std::function<void()> onUpdate;
    Hook() : eng::Component(true) {}
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

// Counts its own destruction: a local of a routine tells when the routine's frame goes.
struct FrameGuard {
    int* count;
    explicit FrameGuard(int* c) : count(c) {}
    FrameGuard(const FrameGuard&) = delete;
    ~FrameGuard() { ++*count; }
};

class EngineFixture : public ::testing::Test {
protected:
    std::unique_ptr<eng::Scene> scene;
    Log log;

    void SetUp() override {
        scene = std::make_unique<eng::Scene>();
        eng::Scene::setCurrent(scene.get());
        scene->AddSystem(&eng::TweenSystem::instance());
        eng::InputSystem::instance().Reset();
        eng::InputSystem::instance().Attach(*scene);
    }
    void TearDown() override {
        scene.reset();
        eng::Scene::setCurrent(nullptr);
        eng::InputSystem::instance().Reset();
    }

    static constexpr float kFrame = 1.f / 60.f;
    void Frames(int n, eng::FrameInput in = {}) {
        for (int i = 0; i < n; ++i) {
            scene->Tick(kFrame, in);
            in = {};
        }
    }
    // Ticks until `done` holds; returns the number of frames it took, or -1 after `limit`.
    int FramesUntil(const std::function<bool()>& done, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (done()) return i;
        }
        return -1;
    }
    int count(const std::string& entry) const {
        int n = 0;
        for (auto& e : log) n += e == entry;
        return n;
    }
};

}  // namespace enginetest
