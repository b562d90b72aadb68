// The game's sound recipes: each writes the score of one effect or music loop for the
// engine's synthesiser. The instruments (chime, ping, sparkle, brass) are the game's own
// voicings over the engine's oscillators.
#include "game/shell/audio/GameSounds.hpp"

#include <cstdint>
#include <mutex>

#include "engine/synth.hpp"

namespace GameSounds {
namespace {

using namespace eng::synth;

// ---------------------------------------------------------------- instruments -------

// A struck bell or chime: a sine with decaying overtones.
Voice chime(double start, double hz, float gain, float bright, float pan) {
    Voice v = tone(Wave::Sine, start, 0.42, hz, gain);
    v.a = 0.004f;
    v.d = 0.55f;
    v.r = 0.25f;
    v.pan = pan;
    // A bright of 0 gives overtone gains of 0.22, 0.08 and 0.03; a bright of 1 raises them to
    // 0.40, 0.24 and 0.15. The top one sits at 4.2 times the pitch, not a whole multiple, which
    // gives the metallic edge of a bell.
    v.partials = {{2.0f, 0.22f + 0.18f * bright}, {3.0f, 0.08f + 0.16f * bright}, {4.2f, 0.03f + 0.12f * bright}};
    v.partialDecay = 5.f;
    return v;
}

// A quick high ping, for sparkles.
Voice ping(double start, double hz, float gain, float pan) {
    Voice v = tone(Wave::Sine, start, 0.12, hz, gain);
    v.a = 0.003f;
    v.d = 0.14f;
    v.r = 0.12f;
    v.pan = pan;
    v.partials = {{2.0f, 0.25f}};
    v.partialDecay = 12.f;
    return v;
}

// Adds count pings about 45 ms apart, with notes and small delays drawn from a xorshift generator
// started from seed. The same seed gives the same run each time, so a sound that uses a fixed seed
// does not change between builds of its score. A count of 0 adds nothing.
void sparkle(Score& sc, double start, int count, float gain, std::uint32_t seed) {
    static const double kNotes[] = {88, 91, 95, 98, 100, 103};  // E6 G6 B6 D7 E7 G7
    // Scrambles the seed so that small neighbouring seeds start far apart. The added constant also
    // keeps a seed of 0 from starting the generator at 0, where the three xor steps below would
    // stay for good.
    std::uint32_t x = seed * 747796405u + 2891336453u;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        double note = kNotes[x % 6];
        // The remainder is 0 to 999, so the delay stays under 0.02 s. That is less than the 0.045
        // s spacing, so the pings keep their order.
        double jitter = static_cast<double>((x >> 8) % 1000) / 1000.0 * 0.02;
        // Odd pings go to one side and even ones to the other, starting at -0.55.
        sc.add(ping(start + i * 0.045 + jitter, midi(note), gain, (i % 2 ? 0.55f : -0.55f)));
    }
}

// ---------------------------------------------------------------- effects -----------

Score button() {
    // Two layers from time 0: a 1250 Hz sine carries the click's pitch and a much quieter, shorter
    // 2500 Hz triangle sharpens its start.
    Score sc;
    Voice v = tone(Wave::Sine, 0, 0.035, 1250, 0.7f);
    v.f1 = 900;
    v.glide = 0.03;
    v.d = 0.05f;
    v.r = 0.03f;
    sc.add(v);
    Voice t = tone(Wave::Triangle, 0, 0.012, 2500, 0.12f);
    t.d = 0.012f;
    t.r = 0.01f;
    sc.add(t);
    return sc;
}

// A short sine blip with a 6 ms burst of noise on its front. Both layers start at 0, so they are
// heard as one sound.
Score blockSelect() {
    Score sc;
    Voice v = tone(Wave::Sine, 0, 0.055, 330, 0.8f);
    v.f1 = 780;
    v.glide = 0.05;
    v.d = 0.07f;
    v.r = 0.04f;
    v.partials = {{2.0f, 0.12f}};
    v.partialDecay = 20;
    sc.add(v);
    Voice c = noise(0, 0.006, 0.12f, 3500, 2500, 3);
    c.d = 0.005f;
    c.r = 0.006f;
    sc.add(c);
    return sc;
}

// A knock built from three layers that share the start time 0: a low sine for weight, a quiet
// triangle for the wooden tone and a noise click for the contact. Delaying one of them would split
// the knock into separate hits.
Score blockPlace() {
    Score sc;
    Voice body = tone(Wave::Sine, 0, 0.09, 185, 0.9f);
    body.f1 = 68;
    body.glide = 0.09;
    body.a = 0.001f;
    body.d = 0.09f;
    body.r = 0.06f;
    sc.add(body);
    Voice wood = tone(Wave::Triangle, 0, 0.05, 420, 0.25f);
    wood.f1 = 300;
    wood.glide = 0.04;
    wood.a = 0.001f;
    wood.d = 0.03f;
    wood.r = 0.03f;
    wood.lp0 = 2000;
    sc.add(wood);
    Voice click = noise(0, 0.015, 0.3f, 3000, 700, 5);
    click.a = 0.0005f;
    click.d = 0.012f;
    click.r = 0.01f;
    sc.add(click);
    return sc;
}

// A sagging low note, doubled an octave below by a quieter sine.
Score blockNotPlaced() {
    Score sc;
    Voice v = tone(Wave::Triangle, 0, 0.16, midi(55), 0.7f);  // G3, sagging
    v.f1 = midi(52);
    v.glide = 0.18;
    v.a = 0.01f;
    v.d = 0.2f;
    v.s = 0.35f;
    v.r = 0.12f;
    v.lp0 = 900;
    sc.add(v);
    // Notes 43 and 40 lie twelve below the 55 and 52 of the upper voice, and both voices glide for
    // 0.18 s. Change the pairs and the glide together or the octave between them breaks.
    Voice sub = tone(Wave::Sine, 0, 0.16, midi(43), 0.35f);
    sub.f1 = midi(40);
    sub.glide = 0.18;
    sub.a = 0.01f;
    sub.d = 0.2f;
    sub.s = 0.35f;
    sub.r = 0.12f;
    sc.add(sub);
    return sc;
}

// Rising chimes: more notes, starting higher and ringing brighter with each extra line.
Score lineClear(int lines) {
    static const double kPenta[] = {72, 74, 76, 79, 81, 84, 86, 88, 91, 93, 96, 98};  // C5 major pentatonic up
    Score sc;
    // Runs from 0 for one line to 1 for four, the range over which chime's overtone gains were
    // worked out.
    const float bright = (lines - 1) / 3.0f;
    // One line gives two chimes, four lines give five.
    const int notes = lines + 1;
    for (int i = 0; i < notes; ++i) {
        // Starts one scale step higher for each extra line, and skips every other step from three
        // lines on. Two lines play 74, 76, 79; four lines play 79, 84, 88, 93, 98, whose last
        // index, 3 + 4 * 2 = 11, is the end of the table. So lines must stay within 1 to 4, or the
        // table must grow with it.
        double m = kPenta[lines - 1 + i * (lines >= 3 ? 2 : 1)];
        // Spreads the chimes evenly from -0.4 to 0.4. The product with 0.8f is taken first, so the
        // division is not an integer one; the test keeps a single note from dividing by 0.
        float pan = notes > 1 ? -0.4f + 0.8f * i / (notes - 1) : 0.f;
        sc.add(chime(i * 0.07, midi(m), 0.5f, bright, pan));
    }
    // Begins one chime step after the last chime, at 0.28 s for three lines and 0.35 s for four,
    // with 4 and 6 pings.
    if (lines >= 3) sparkle(sc, notes * 0.07, 2 + 2 * (lines - 2), 0.18f, static_cast<std::uint32_t>(lines));
    sc.echoSeconds = 0.11;
    sc.echoFeedback = 0.25f;
    sc.echoWet = 0.25f;
    // Runs after all voices are added, so the sparkle's pings get the same send as the chimes. A
    // voice added below this loop would miss it.
    for (auto& v : sc.voices) v.send = 0.6f;
    return sc;
}

// A five-note run up a C major chord, the last note starting at 0.18 s, then a held three-note
// chord at 0.24 s that continues from the top of the run.
Score combo() {
    Score sc;
    const double notes[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) {
        Voice v = tone(Wave::Pulse, i * 0.045, 0.06, midi(notes[i]), 0.3f);
        v.d = 0.12f;
        v.s = 0.2f;
        v.r = 0.08f;
        v.lp0 = 2600;
        v.lp1 = 4200;
        // Moves from -0.3 on the first note to 0.3 on the fifth, so the run crosses the stereo
        // field as it climbs.
        v.pan = -0.3f + 0.15f * i;
        v.send = 0.5f;
        sc.add(v);
    }
    for (double m : {84.0, 88.0, 91.0}) {
        Voice v = tone(Wave::Sine, 0.24, 0.2, midi(m), 0.22f);
        v.a = 0.01f;
        v.d = 0.3f;
        v.s = 0.4f;
        v.r = 0.2f;
        v.vibRate = 6;
        v.vibDepth = 0.2f;
        v.send = 0.4f;
        sc.add(v);
    }
    sc.echoSeconds = 0.09;
    sc.echoWet = 0.25f;
    return sc;
}

// Eight pings over a faint held note. The eighth ping starts at 0.315 s plus its small delay, well
// after the 0.15 s gate of the glow.
Score star() {
    Score sc;
    sparkle(sc, 0, 8, 0.4f, 11);
    Voice glow = tone(Wave::Sine, 0.02, 0.15, midi(96), 0.15f);
    glow.a = 0.02f;
    glow.d = 0.2f;
    glow.r = 0.15f;
    glow.vibRate = 9;
    glow.vibDepth = 0.3f;
    sc.add(glow);
    sc.echoSeconds = 0.07;
    sc.echoWet = 0.3f;
    // Overwrites the send of the glow and of the pings that sparkle added, so it has to come last.
    for (auto& v : sc.voices) v.send = 0.5f;
    return sc;
}

// Two noise layers, one on each side, over a quiet gliding sine in the middle.
Score rocket() {
    Score sc;
    for (int side = 0; side < 2; ++side) {
        // The two layers differ in pan and in this last argument, 21 and 22, so the sides do not
        // get the same noise recipe.
        Voice air = noise(0, 0.32, 0.6f, 350, 5200, 21 + side);
        air.a = 0.16f;
        air.d = 1.0f;
        air.s = 0.8f;
        air.r = 0.28f;
        air.pan = side ? 0.5f : -0.5f;
        sc.add(air);
    }
    Voice tone1 = tone(Wave::Sine, 0, 0.35, 220, 0.16f);
    tone1.f1 = 880;
    tone1.glide = 0.45;
    tone1.a = 0.1f;
    tone1.d = 0.5f;
    tone1.s = 0.6f;
    tone1.r = 0.2f;
    sc.add(tone1);
    return sc;
}

// A wide pair of long noise layers, a low thump in the middle and a 20 ms crack on top, all from
// time 0 so that the crack marks the moment of the blast.
Score bomb() {
    Score sc;
    for (int side = 0; side < 2; ++side) {
        Voice blast = noise(0, 0.9, 1.0f, 2800, 110, 31 + side);
        blast.a = 0.002f;
        blast.d = 0.55f;
        blast.r = 0.3f;
        blast.pan = side ? 0.45f : -0.45f;
        sc.add(blast);
    }
    Voice thump = tone(Wave::Sine, 0, 0.35, 95, 1.0f);
    thump.f1 = 34;
    thump.glide = 0.4;
    thump.a = 0.001f;
    thump.d = 0.35f;
    thump.r = 0.2f;
    sc.add(thump);
    Voice crack = noise(0, 0.02, 0.35f, 6000, 2000, 35);
    crack.a = 0.0005f;
    crack.d = 0.02f;
    crack.r = 0.02f;
    sc.add(crack);
    return sc;
}

Score bombTick() {
    Score sc;
    for (int i = 0; i < 2; ++i) {
        // The higher beep, 1047 Hz, comes first and the lower, 784 Hz, follows at 0.085 s. The
        // 0.028 s gate leaves a gap between them, so they are heard as two beeps.
        Voice v = tone(Wave::Pulse, i * 0.085, 0.028, i ? 784 : 1047, 0.45f);
        v.width = 0.3f;
        v.a = 0.001f;
        v.d = 0.035f;
        v.r = 0.02f;
        v.lp0 = 2600;
        sc.add(v);
    }
    return sc;
}

// Three very short layers at time 0: a high sine, a lower triangle for the body and a noise tick.
Score clock() {
    Score sc;
    Voice v = tone(Wave::Sine, 0, 0.008, 2400, 0.5f);
    v.a = 0.0005f;
    v.d = 0.012f;
    v.r = 0.012f;
    sc.add(v);
    Voice body = tone(Wave::Triangle, 0, 0.02, 820, 0.3f);
    body.a = 0.0005f;
    body.d = 0.03f;
    body.r = 0.02f;
    sc.add(body);
    Voice tick = noise(0, 0.006, 0.25f, 7000, 4000, 41);
    tick.hp = 1800;
    tick.a = 0.0005f;
    tick.d = 0.008f;
    tick.r = 0.008f;
    sc.add(tick);
    return sc;
}

// Three falling notes 0.28 s apart, then a low, drooping fifth to end on.
Score gameOver() {
    Score sc;
    const double notes[] = {67, 64, 60};  // G4 E4 C4
    for (int i = 0; i < 3; ++i) {
        Voice v = tone(Wave::Triangle, i * 0.28, 0.22, midi(notes[i]), 0.5f);
        v.a = 0.01f;
        v.d = 0.3f;
        v.s = 0.5f;
        v.r = 0.15f;
        v.lp0 = 1800;
        v.send = 0.4f;
        sc.add(v);
    }
    for (double m : {48.0, 55.0}) {  // C3 + G3, drooping
        // The chord starts at 3 * 0.28 = 0.84 s, where a fourth note of the run would fall. If the
        // spacing above changes, this start must change with it.
        Voice v = tone(Wave::Triangle, 0.84, 0.5, midi(m), 0.4f);
        // Three percent lower is about half a semitone, enough to sound like a droop without
        // reaching another note.
        v.f1 = midi(m) * 0.97;
        v.glide = 0.8;
        v.a = 0.02f;
        v.d = 0.5f;
        v.s = 0.4f;
        v.r = 0.4f;
        v.lp0 = 1400;
        v.lp1 = 600;
        v.detuneCents = 5;
        v.vibRate = 4.5f;
        v.vibDepth = 0.12f;
        sc.add(v);
    }
    sc.echoSeconds = 0.14;
    sc.echoWet = 0.2f;
    return sc;
}

Score nomoremove() {
    Score sc;
    const double notes[] = {69, 66};  // A4 -> F#4, "uh-oh"
    for (int i = 0; i < 2; ++i) {
        Voice v = tone(Wave::Pulse, i * 0.17, 0.13, midi(notes[i]), 0.35f);
        v.a = 0.01f;
        v.d = 0.2f;
        v.s = 0.4f;
        v.r = 0.1f;
        v.lp0 = 1500;
        v.lp1 = 900;
        sc.add(v);
        // The note twelve below, with the start and gate of the main voice, so the pair sounds as
        // one thicker tone.
        Voice sub = tone(Wave::Sine, i * 0.17, 0.13, midi(notes[i] - 12), 0.25f);
        sub.a = 0.01f;
        sub.d = 0.2f;
        sub.s = 0.4f;
        sub.r = 0.1f;
        sc.add(sub);
    }
    return sc;
}

// A short brass-like note: saw through a low-pass that opens as it swells.
Voice brass(double start, double gate, double m, float gain, float pan) {
    // Takes a note number and converts it here, while chime and ping take a frequency in Hz.
    // Passing midi(67) instead of 67 would convert twice.
    Voice v = tone(Wave::Saw, start, gate, midi(m), gain);
    v.a = 0.025f;
    v.d = 0.25f;
    v.s = 0.6f;
    v.r = 0.2f;
    v.lp0 = 1200;
    v.lp1 = 2600;
    v.pan = pan;
    v.detuneCents = 4;
    v.send = 0.35f;
    return v;
}

// Three short brass notes lead to a held top note at 0.36 s with a chord under it. The sparkle
// enters at 0.5 s, while the chord is still held.
Score newRecord() {
    Score sc;
    const double lead[] = {67, 72, 76};  // G4 C5 E5, then G5 held
    for (int i = 0; i < 3; ++i) sc.add(brass(i * 0.12, 0.09, lead[i], 0.35f, 0));
    // add returns a reference to the stored voice, so the vibrato set through it reaches the
    // score.
    sc.add(brass(0.36, 0.55, 79, 0.4f, 0)).vibRate = 5.5f;
    // back() is still the held G5 here. Adding another voice between these two lines would give
    // that voice the vibrato depth instead.
    sc.voices.back().vibDepth = 0.15f;
    // Places the chord by pitch, from -0.5 for note 60 to 0.5 for note 72, so the low notes sit on
    // one side and the high ones on the other.
    for (double m : {60.0, 64.0, 67.0, 72.0}) sc.add(brass(0.36, 0.55, m, 0.2f, (m - 66) / 12.f));
    sparkle(sc, 0.5, 5, 0.16f, 51);
    sc.echoSeconds = 0.12;
    sc.echoWet = 0.22f;
    return sc;
}

Score levelComplete() {
    Score sc;
    const double lead[] = {76, 79, 84};  // E5 G5 C6
    for (int i = 0; i < 3; ++i) {
        Voice v = tone(Wave::Pulse, i * 0.1, 0.08, midi(lead[i]), 0.3f);
        v.d = 0.15f;
        v.s = 0.5f;
        v.r = 0.1f;
        v.lp0 = 3000;
        v.send = 0.4f;
        sc.add(v);
    }
    for (double m : {72.0, 76.0, 79.0, 84.0}) {
        Voice v = tone(Wave::Triangle, 0.32, 0.5, midi(m), 0.28f);
        v.a = 0.01f;
        v.d = 0.4f;
        v.s = 0.55f;
        v.r = 0.35f;
        v.detuneCents = 6;
        v.send = 0.3f;
        sc.add(v);
    }
    // The chimes enter with the chord at 0.32 s and follow 0.06 s apart, crossing from -0.45 to
    // 0.45.
    for (int i = 0; i < 4; ++i) sc.add(chime(0.32 + i * 0.06, midi(84 + i * 4), 0.16f, 0.5f, -0.45f + 0.3f * i));
    sc.echoSeconds = 0.1;
    sc.echoWet = 0.22f;
    return sc;
}

// Three plucked notes 0.09 s apart. Each gate is 0.07 s, so the notes stay distinct.
Score beginLevel() {
    Score sc;
    const double notes[] = {72, 79, 84};  // C5 G5 C6
    for (int i = 0; i < 3; ++i) {
        Voice v = tone(Wave::Triangle, i * 0.09, 0.07, midi(notes[i]), 0.4f);
        v.d = 0.18f;
        v.s = 0.3f;
        v.r = 0.12f;
        v.partials = {{2.0f, 0.2f}};
        v.partialDecay = 6;
        v.send = 0.4f;
        sc.add(v);
    }
    sc.echoSeconds = 0.09;
    sc.echoWet = 0.2f;
    return sc;
}

Score countdown() {
    Score sc;
    Voice v = tone(Wave::Sine, 0, 0.12, midi(81), 0.6f);  // A5
    v.d = 0.2f;
    v.s = 0.6f;
    v.r = 0.08f;
    v.partials = {{2.0f, 0.15f}};
    v.partialDecay = 8;
    sc.add(v);
    return sc;
}

// One recipe for both popup sounds: opening sweeps from 420 to 880 Hz, and closing swaps the ends,
// so the two mirror each other and a change to one reaches both.
Score popupSweep(bool opening) {
    Score sc;
    const double lo = 420, hi = 880;
    Voice v = tone(Wave::Sine, 0, 0.1, opening ? lo : hi, 0.55f);
    v.f1 = opening ? hi : lo;
    v.glide = 0.12;
    v.a = 0.005f;
    v.d = 0.15f;
    v.s = 0.5f;
    v.r = 0.06f;
    sc.add(v);
    // Copied once v is complete, so it inherits the sweep time and envelope. Doubling both ends,
    // to 840 and 1760 Hz, keeps the copy an octave higher for the whole sweep.
    Voice o = v;
    o.wave = Wave::Triangle;
    o.f0 *= 2;
    o.f1 *= 2;
    o.gain = 0.12f;
    o.lp0 = 3000;
    sc.add(o);
    return sc;
}

Score reward() {
    Score sc;
    Voice a = tone(Wave::Pulse, 0, 0.07, midi(83), 0.32f);  // B5
    a.d = 0.1f;
    a.s = 0.5f;
    a.r = 0.03f;
    a.lp0 = 4000;
    sc.add(a);
    // Starts 5 ms after the first note's 0.07 s gate ends, so the two notes run on as one gesture.
    Voice b = tone(Wave::Pulse, 0.075, 0.25, midi(88), 0.32f);  // E6
    b.d = 0.35f;
    b.s = 0.3f;
    b.r = 0.2f;
    b.lp0 = 4000;
    b.lp1 = 2000;
    b.send = 0.4f;
    sc.add(b);
    sparkle(sc, 0.12, 3, 0.16f, 61);
    sc.echoSeconds = 0.08;
    sc.echoWet = 0.22f;
    return sc;
}

// A skill at work: an airy rising sweep under a bright two-note chime.
Score skillUse() {
    Score sc;
    Voice swoosh = noise(0, 0.22, 0.22f, 900, 6000, 71);
    swoosh.a = 0.06f;
    swoosh.r = 0.12f;
    swoosh.hp = 400;
    sc.add(swoosh);
    Voice rise = tone(Wave::Triangle, 0, 0.2, midi(67), 0.22f);  // G4 gliding to G5
    rise.f1 = midi(79);
    rise.glide = 0.18;
    rise.a = 0.01f;
    rise.r = 0.08f;
    rise.lp0 = 5000;
    sc.add(rise);
    // The chimes enter at 0.14 and 0.2 s, before and as the rise's 0.2 s gate ends, so they seem
    // to grow out of the sweep.
    sc.add(chime(0.14, midi(84), 0.24f, 0.6f, -0.2f));  // C6
    sc.add(chime(0.2, midi(91), 0.18f, 0.8f, 0.2f));    // G6
    for (auto& v : sc.voices) v.send = 0.3f;
    sc.echoSeconds = 0.09;
    sc.echoWet = 0.2f;
    return sc;
}

// A star lands on the count: one soft bell and two pings above it.
Score starArrive() {
    Score sc;
    sc.add(chime(0, midi(93), 0.28f, 0.7f, 0));  // A6
    sc.add(ping(0.05, midi(100), 0.16f, -0.4f));
    sc.add(ping(0.09, midi(105), 0.12f, 0.4f));
    // Replaces the send on all three voices; it must follow the last add.
    for (auto& v : sc.voices) v.send = 0.4f;
    sc.echoSeconds = 0.06;
    sc.echoWet = 0.25f;
    return sc;
}

// A charge bought with stars: a coin's two bright notes and a little sparkle.
Score purchase() {
    Score sc;
    Voice a = tone(Wave::Pulse, 0, 0.06, midi(88), 0.2f);  // E6
    a.width = 0.3f;
    a.d = 0.08f;
    a.s = 0.4f;
    a.r = 0.03f;
    a.lp0 = 6000;
    sc.add(a);
    Voice b = tone(Wave::Pulse, 0.065, 0.22, midi(95), 0.2f);  // B6
    b.width = 0.3f;
    b.d = 0.3f;
    b.s = 0.25f;
    b.r = 0.18f;
    b.lp0 = 6000;
    b.lp1 = 2500;
    b.send = 0.4f;
    sc.add(b);
    // The fixed seed makes every purchase sparkle the same. The pings begin while the second note
    // is held.
    sparkle(sc, 0.1, 4, 0.12f, 83);
    sc.echoSeconds = 0.07;
    sc.echoWet = 0.2f;
    return sc;
}

// ---------------------------------------------------------------- music -------------

// A calm loop: soft detuned pad, a plucked arpeggio with echo, a round bass.
// Cmaj7 Am7 Fmaj7 G6 at 90 beats a minute, one bar each: 10.67 s.
Score musicMenu() {
    Score sc;
    const double beat = 60.0 / 90.0;
    const double bar = 4 * beat;
    // Four bars of 2.667 s. This count, the chord table and the loop over c must agree, or the
    // loop would end in silence or cut off chords.
    sc.loopSeconds = 4 * bar;
    struct Chord {
        double root;
        double tones[4];
    };
    const Chord chords[] = {
        {48, {60, 64, 67, 71}},  // Cmaj7
        {45, {57, 60, 64, 67}},  // Am7
        {41, {57, 60, 64, 65}},  // Fmaj7 (A C E F)
        {43, {59, 62, 64, 67}},  // G6
    };
    // Indexes into a chord's four tones, one for each half beat of the bar. Over the first chord,
    // with the octave added below, it plays 72, 76, 79, 83, 79, 76, 79, 83.
    const int arp[] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int c = 0; c < 4; ++c) {
        const double t0 = c * bar;
        for (int i = 0; i < 4; ++i) {
            // The gate ends 0.05 s before the next chord starts.
            Voice pad = tone(Wave::Triangle, t0, bar - 0.05, midi(chords[c].tones[i]), 0.11f);
            pad.a = 0.6f;
            pad.d = 1.2f;
            pad.s = 0.7f;
            pad.r = 1.1f;
            pad.detuneCents = 7;
            pad.lp0 = 950;
            sc.add(pad);
        }
        for (int i = 0; i < 8; ++i) {
            Voice p = tone(Wave::Sine, t0 + i * beat / 2, 0.3, midi(chords[c].tones[arp[i]] + 12), 0.2f);
            p.a = 0.004f;
            p.d = 0.45f;
            p.r = 0.25f;
            p.partials = {{2.0f, 0.18f}, {3.0f, 0.05f}};
            p.partialDecay = 4;
            p.pan = i % 2 ? 0.3f : -0.3f;
            p.send = 0.5f;
            sc.add(p);
        }
        for (int i = 0; i < 2; ++i) {
            // Bass notes fall on beats 1 and 3. The first is held 1.2 s, just short of the second
            // at 1.333 s; the second is shorter and leaves the end of the bar open.
            Voice b = tone(Wave::Sine, t0 + i * 2 * beat, i ? 0.6 : 1.2, midi(chords[c].root), 0.34f);
            b.a = 0.02f;
            b.d = 0.6f;
            b.s = 0.6f;
            b.r = 0.25f;
            b.partials = {{2.0f, 0.25f}};
            b.partialDecay = 2;
            sc.add(b);
        }
    }
    // 0.5 s, or one and a half arpeggio steps of 0.333 s, so the first repeat of a note falls
    // halfway between two later ones.
    sc.echoSeconds = 0.75 * beat;
    sc.echoFeedback = 0.35f;
    sc.echoWet = 0.35f;
    // The effects leave peak at its default; both music loops set it, so that they share one
    // level.
    sc.peak = kMusicPeak;
    return sc;
}

// A light chiptune loop: pulse bass, triangle arpeggio, a soft square lead and gentle
// drums. Am F C G twice at 125 beats a minute: 15.36 s.
Score musicGame() {
    Score sc;
    const double beat = 60.0 / 125.0;
    const double bar = 4 * beat;
    // 8 * 1.92 s = 15.36 s. The melody table below is written for exactly these 32 beats.
    sc.loopSeconds = 8 * bar;
    struct Chord {
        double root;
        double tones[3];
    };
    const Chord chords[] = {
        {45, {57, 60, 64}},  // Am
        {41, {57, 60, 65}},  // F
        {48, {55, 60, 64}},  // C
        {43, {55, 59, 62}},  // G
    };
    // Semitones above the chord's root, one for each half beat: 12 is the octave, 7 the fifth.
    // Over the first root, 45, the bar plays 45, 45, 57, 45, 45, 57, 45, 52.
    const int bassSteps[] = {0, 0, 12, 0, 0, 12, 0, 7};
    const int arp[] = {0, 1, 2, 1};
    for (int b = 0; b < 8; ++b) {
        // The four chords are used twice, while the melody runs on through all eight bars.
        const Chord& ch = chords[b % 4];
        const double t0 = b * bar;
        for (int i = 0; i < 8; ++i) {
            Voice v = tone(Wave::Pulse, t0 + i * beat / 2, 0.11, midi(ch.root + bassSteps[i]), 0.3f);
            v.width = 0.25f;
            v.a = 0.003f;
            v.d = 0.15f;
            v.s = 0.4f;
            v.r = 0.05f;
            v.lp0 = 750;
            sc.add(v);
        }
        for (int i = 0; i < 16; ++i) {
            // Sixteen notes of 0.12 s, an octave above the chord and two octaves above it in the
            // second half of the bar. The first bar repeats 69, 72, 76, 72 and then 81, 84, 88,
            // 84.
            Voice v = tone(Wave::Triangle, t0 + i * beat / 4, 0.05, midi(ch.tones[arp[i % 4]] + 12 + (i >= 8 ? 12 : 0)),
                           0.1f);
            v.a = 0.002f;
            v.d = 0.1f;
            v.r = 0.05f;
            v.lp0 = 3200;
            v.pan = i % 2 ? 0.3f : -0.3f;
            v.send = 0.3f;
            sc.add(v);
        }
        // drums: kick on 1 and 3, soft snare on 2 and 4, hats on the off-beats
        for (int k = 0; k < 2; ++k) {
            Voice kick = tone(Wave::Sine, t0 + k * 2 * beat, 0.14, 130, 0.55f);
            kick.f1 = 45;
            kick.glide = 0.12;
            kick.a = 0.001f;
            kick.d = 0.18f;
            kick.r = 0.08f;
            sc.add(kick);
            Voice snare =
                noise(t0 + (k * 2 + 1) * beat, 0.07, 0.14f, 5000, 3000, static_cast<std::uint32_t>(100 + b * 2 + k));
            snare.hp = 1200;
            snare.a = 0.001f;
            snare.d = 0.1f;
            snare.r = 0.06f;
            sc.add(snare);
            // The pitched part of the snare; it shares the noise's start, so move the two
            // together.
            Voice body = tone(Wave::Triangle, t0 + (k * 2 + 1) * beat, 0.05, 190, 0.1f);
            body.a = 0.001f;
            body.d = 0.06f;
            body.r = 0.04f;
            sc.add(body);
        }
        for (int h = 0; h < 4; ++h) {
            Voice hat = noise(t0 + (h + 0.5) * beat, 0.02, 0.07f, 0, 0, static_cast<std::uint32_t>(200 + b * 4 + h));
            hat.hp = 7000;
            hat.a = 0.001f;
            hat.d = 0.03f;
            hat.r = 0.02f;
            hat.pan = 0.25f;
            sc.add(hat);
        }
    }
    // Start and length are in beats from the top of the loop, m is a note number. Each row of the
    // table fills one bar of four beats, and the last note ends at 30 + 2 = 32, the loop's end.
    struct Note {
        double at, len, m;
    };
    const Note melody[] = {
        {0, 1, 76},    {1, 0.5, 74},    {1.5, 0.5, 72}, {2, 1.5, 69}, {3.5, 0.5, 72},  // Am
        {4, 1, 72},    {5, 1, 74},      {6, 2, 76},                                    // F
        {8, 0.5, 79},  {8.5, 0.5, 76},  {9, 1, 74},     {10, 1, 72},  {11, 1, 76},     // C
        {12, 2, 74},   {14, 1, 71},     {15, 1, 74},                                   // G
        {16, 0.5, 81}, {16.5, 0.5, 79}, {17, 1, 76},    {18, 1, 79},  {19, 1, 76},     // Am
        {20, 1.5, 72}, {21.5, 0.5, 74}, {22, 2, 77},                                   // F
        {24, 1, 79},   {25, 1, 76},     {26, 1, 72},    {27, 1, 76},                   // C
        {28, 1.5, 74}, {29.5, 0.5, 72}, {30, 2, 71},                                   // G
    };
    for (const auto& n : melody) {
        // Holding 85 percent of the written length leaves a small gap that separates repeated
        // notes: a one-beat note sounds for 0.408 s of its 0.48 s.
        Voice v = tone(Wave::Pulse, n.at * beat, n.len * beat * 0.85, midi(n.m), 0.15f);
        v.a = 0.01f;
        v.d = 0.25f;
        v.s = 0.55f;
        v.r = 0.08f;
        v.lp0 = 2000;
        v.vibRate = 5;
        // Notes shorter than a beat stay straight, as they are too brief for a slow vibrato to be
        // heard.
        v.vibDepth = n.len >= 1 ? 0.15f : 0;
        v.send = 0.35f;
        sc.add(v);
    }
    // 0.36 s is exactly three arpeggio steps of 0.12 s, so the echoes land on the rhythm.
    sc.echoSeconds = 0.75 * beat;
    sc.echoFeedback = 0.3f;
    sc.echoWet = 0.3f;
    sc.peak = kMusicPeak;
    return sc;
}

}  // namespace
}  // namespace GameSounds

void RegisterGameSounds() {
    static std::once_flag once;
    // Callers on several threads are safe to race here: the others wait until the first has
    // finished registering. If that call throws, the flag stays unset and the next call tries
    // again.
    std::call_once(once, [] {
        using namespace GameSounds;
        using eng::synth::Kind;
        using eng::synth::Register;
        Register("button", Kind::Effect, button);
        Register("blockSelect", Kind::Effect, blockSelect);
        Register("blockPlace", Kind::Effect, blockPlace);
        Register("blockNotPlaced", Kind::Effect, blockNotPlaced);
        // The recipes are registered as functions without arguments, so these lambdas fix the line
        // count. They cover 1 to 4, the range lineClear's note table allows.
        Register("lineClear1", Kind::Effect, [] { return lineClear(1); });
        Register("lineClear2", Kind::Effect, [] { return lineClear(2); });
        Register("lineClear3", Kind::Effect, [] { return lineClear(3); });
        Register("lineClear4", Kind::Effect, [] { return lineClear(4); });
        Register("combo", Kind::Effect, combo);
        Register("star", Kind::Effect, star);
        Register("rocket", Kind::Effect, rocket);
        Register("bomb", Kind::Effect, bomb);
        Register("bombTick", Kind::Effect, bombTick);
        // Qualified because the C library's clock may also be visible at global scope, and the
        // using directive above would then make the plain name ambiguous.
        Register("clock", Kind::Effect, GameSounds::clock);
        Register("gameOver", Kind::Effect, gameOver);
        Register("nomoremove", Kind::Effect, nomoremove);
        Register("newRecord", Kind::Effect, newRecord);
        Register("levelComplete", Kind::Effect, levelComplete);
        Register("beginLevel", Kind::Effect, beginLevel);
        Register("countdown", Kind::Effect, countdown);
        Register("popupOpen", Kind::Effect, [] { return popupSweep(true); });
        Register("popupClose", Kind::Effect, [] { return popupSweep(false); });
        Register("reward", Kind::Effect, reward);
        Register("skillUse", Kind::Effect, skillUse);
        Register("starArrive", Kind::Effect, starArrive);
        Register("purchase", Kind::Effect, purchase);
        Register("musicMenu", Kind::Music, musicMenu);
        Register("musicGame", Kind::Music, musicGame);
    });
}
