// The game's pictures and sounds are made in code; these hashes pin them. Every sprite's
// pixels and every sound's samples hash to the value committed below, so a change to the
// painter, the synthesiser or a look or a recipe that alters what the player sees or
// hears fails here. When the change is meant, put the new hash (printed by the failure)
// below and say why in the commit; a change to the synthesiser itself also bumps its
// render version (the last test), so that the sounds cached on players' disks are made
// again.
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
    "Sprites/1",       "Sprites/2",         "Sprites/3",
    "Sprites/4",       "Sprites/5",         "Sprites/6",
    "Sprites/1star",   "Sprites/2star",     "Sprites/3star",
    "Sprites/4star",   "Sprites/5star",     "Sprites/6star",
    "Sprites/1rocket", "Sprites/2rocket",   "Sprites/3rocket",
    "Sprites/4rocket", "Sprites/5rocket",   "Sprites/6rocket",
    "ImgBreak/1",      "ImgBreak/2",        "ImgBreak/3",
    "ImgBreak/4",      "ImgBreak/5",        "ImgBreak/6",
    "Sprites/star",    "Sprites/Bomb",      "Sprites/block block_",
    "Sprites/rock 2",  "Sprites/Layer 113", "UI/cell",
    "UI/board",        "UI/panel",          "UI/button",
    "UI/circle",       "UI/star",           "UI/crown",
    "UI/white",        "UI/glow",           "UI/background",
    "UI/pause",        "UI/home",           "UI/back",
    "UI/hand",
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
    ASSERT_EQ(names.size(), 28u);
    Fnv f;
    for (const auto& name : names) {
        const eng::Sound s = eng::synth::Generate(name);
        f.str(name);
        f.value(s.samples().size());
        f.bytes(s.samples().data(), s.samples().size() * sizeof(std::int16_t));
    }
    EXPECT_EQ(f.hex(), "19b0c5a59bb95680");
}

// The synthesiser's own output, apart from the game's recipes: a score that uses every
// oscillator and feature, once as an effect and once as a loop. Players keep made sounds
// on disk under a key holding synth::kRenderVersion, so a change to the synthesiser that
// alters these samples must bump that version (their sounds are then made again), and
// the hash and version below are updated together.
TEST(ContentHash, TheSynthesisersOutputIsPinnedToItsRenderVersion) {
    using namespace eng::synth;
    Score sc;
    Voice bell = tone(Wave::Sine, 0, 0.2, 880, 0.5f);
    bell.partials = {{2.0f, 0.3f}, {3.1f, 0.1f}};
    bell.partialDecay = 6.f;
    bell.pan = -0.4f;
    sc.add(bell);
    Voice pad = tone(Wave::Triangle, 0.05, 0.3, 220, 0.3f);
    pad.vibRate = 5;
    pad.vibDepth = 0.2f;
    pad.s = 0.6f;
    sc.add(pad);
    Voice lead = tone(Wave::Pulse, 0.1, 0.2, 440, 0.3f);
    lead.width = 0.3f;
    lead.detuneCents = 8;
    lead.lp0 = 3000;
    lead.lp1 = 600;
    lead.send = 0.4f;
    sc.add(lead);
    Voice sweep = tone(Wave::Saw, 0.15, 0.15, 200, 0.3f);
    sweep.f1 = 800;
    sweep.glide = 0.1;
    sweep.hp = 150;
    sc.add(sweep);
    sc.add(noise(0.2, 0.1, 0.3f, 5000, 400, 9));
    sc.echoSeconds = 0.07;
    Fnv f;
    for (double loop : {0.0, 0.5}) {
        sc.loopSeconds = loop;
        const eng::Sound s = Bounce("pin", sc);
        f.value(s.samples().size());
        f.bytes(s.samples().data(), s.samples().size() * sizeof(std::int16_t));
    }
    EXPECT_EQ(kRenderVersion, 1u);
    EXPECT_EQ(f.hex(), "cc23e1603e63ee58")
        << "the synthesiser renders differently: bump kRenderVersion, then commit the new hash";
}

}  // namespace
