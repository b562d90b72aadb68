// The game's pictures and sounds are made in code; these hashes pin them. Every sprite's
// pixels and every sound's samples hash to the value committed below, so a change to the
// painter, the synthesiser or a look or a recipe that alters what the player sees or
// hears fails here. When the change is meant, put the new hash (printed by the failure)
// below and say why in the commit.
// Depends on: engine/res, engine/synth, game/scene/Art, game/shell/audio, GoogleTest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/res.hpp"
#include "engine/synth.hpp"
#include "game/scene/Art.hpp"
#include "game/shell/audio/GameSounds.hpp"

namespace {

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void str(const std::string& s) { bytes(s.data(), s.size() + 1); }
    template <class T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
    std::string hex() const {
        char b[20];
        std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
        return b;
    }
};

const char* const kSprites[] = {
    "Sprites/1", "Sprites/2", "Sprites/3", "Sprites/4", "Sprites/5", "Sprites/6",
    "Sprites/1star", "Sprites/2star", "Sprites/3star", "Sprites/4star", "Sprites/5star", "Sprites/6star",
    "Sprites/1rocket", "Sprites/2rocket", "Sprites/3rocket", "Sprites/4rocket", "Sprites/5rocket", "Sprites/6rocket",
    "ImgBreak/1", "ImgBreak/2", "ImgBreak/3", "ImgBreak/4", "ImgBreak/5", "ImgBreak/6",
    "Sprites/star", "Sprites/Bomb", "Sprites/block block_", "Sprites/rock 2", "Sprites/Layer 113",
    "UI/cell", "UI/board", "UI/panel", "UI/button", "UI/circle", "UI/star", "UI/crown", "UI/white", "UI/glow",
    "UI/background", "UI/pause", "UI/home", "UI/back", "UI/hand",
};

TEST(ContentHash, EverySpritesPixelsAreAsCommitted) {
    RegisterGameArt();
    Fnv f;
    for (const char* path : kSprites) {
        SCOPED_TRACE(path);
        auto s = eng::res::LoadSprite(path);
        ASSERT_TRUE(s);
        f.str(path);
        f.value(s->width);
        f.value(s->height);
        f.bytes(s->pixels.data(), s->pixels.size() * sizeof(std::uint32_t));
    }
    EXPECT_EQ(f.hex(), "53a71bfd789f3a94");
}

TEST(ContentHash, EverySoundsSamplesAreAsCommitted) {
    RegisterGameSounds();
    std::vector<std::string> names = eng::synth::EffectNames();
    names.insert(names.end(), eng::synth::MusicNames().begin(), eng::synth::MusicNames().end());
    ASSERT_EQ(names.size(), 25u);
    Fnv f;
    for (const auto& name : names) {
        const eng::Sound s = eng::synth::Generate(name);
        f.str(name);
        f.value(s.samples().size());
        f.bytes(s.samples().data(), s.samples().size() * sizeof(std::int16_t));
    }
    EXPECT_EQ(f.hex(), "c58c8fcbfd79d79b");
}

}  // namespace
