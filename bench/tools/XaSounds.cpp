// The made-up sounds of xa-quality: simple test signals (chords, speech-like bursts, noise, a
// sweep, clicks, silence with a tail) and three music-like mixes built from a few synthesis
// parts (an orchestral texture, a pop mix, a solo piano); and the readers of WAV files and movies.
#include "XaSounds.h"

#include "codec/eaxa/EaxaDecoder.h"
#include "ea/ByteOrder.h"
#include "ea/Container.h"
#include "riff/Wave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>

namespace xabench {

namespace {

using Track = std::vector<double>;
// One full turn in radians. The phases below are kTau × frequency × time.
constexpr double kTau = 2 * std::numbers::pi;

// Rounds to the nearest integer and saturates at the 16-bit limits. For example, 40000.2 gives
// 32767, and -12.5 gives -13, since lround rounds halves away from zero.
std::int16_t Clip(double v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// Equal-tempered pitch with note 69 at 440 Hz: note 81 gives 880 Hz and note 57 gives 220 Hz.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

// Chunks the way a 25 fps movie paces them: whole 28-sample frames, the running total within a
// frame of rate x time.
std::vector<std::size_t> Pace(std::size_t total, int rate)
{
    std::vector<std::size_t> sizes;
    std::size_t done = 0;
    for (std::size_t k = 1; done < total; ++k) {
        // The number of samples due by the end of movie frame k, at 25 frames a second.
        const std::size_t due = k * static_cast<std::size_t>(rate) / 25;
        // Rounds the shortfall to the nearest multiple of 28, so the running total stays within 14
        // of what is due. At 32000 Hz, frame 1 is due 1280 and gets 1288; frame 2 is due 2560 and
        // gets 1260, for a total of 2548.
        std::size_t n = (due - done + 14) / 28 * 28;
        // Only the last chunk can be cut short and so not be a multiple of 28. A total of 0 gives
        // no chunks.
        n = std::min(n, total - done);
        sizes.push_back(n);
        done += n;
    }
    return sizes;
}

// ---- Synthesis parts.

// A sine by rotation, for the many partials of a piano.
struct Phasor {
    // Re and Im are the current point on the unit circle; C and S are the cosine and sine of one
    // sample's step.
    double Re = 1, Im = 0, C = 1, S = 0;
    Phasor(double freq, int rate, double phase)
        : Re(std::cos(phase)), Im(std::sin(phase)), C(std::cos(kTau * freq / rate)), S(std::sin(kTau * freq / rate))
    {
    }
    // Rotates the point by one step and returns its sine, so the first call gives sin(phase +
    // step). This costs a few multiplies per partial per sample instead of a call to sin.
    double Next()
    {
        const double re = Re * C - Im * S;
        Im = Re * S + Im * C;
        Re = re;
        return Im;
    }
};

// A band-limited sawtooth (polyBLEP), -1 to 1.
struct Saw {
    // Phase is in cycles, kept in [0, 1). It starts at 0 unless the caller sets it.
    double Phase = 0;
    // step is frequency divided by rate, in cycles per sample. The plain ramp 2·Phase − 1 (0.25
    // gives −0.5) is corrected within one step on either side of the wrap, where it jumps from 1
    // to −1.
    double Next(double step)
    {
        double v = 2 * Phase - 1;
        if (Phase < step) {
            const double t = Phase / step;
            v -= t + t - t * t - 1;
        } else if (Phase > 1 - step) {
            const double t = (Phase - 1) / step;
            v -= t * t + t + t + 1;
        }
        Phase += step;
        // Wraps the phase back into [0, 1).
        Phase -= std::floor(Phase);
        return v;
    }
};

struct OnePole {
    double A;
    double Y = 0;
    // A = 1 − e^(−2π·cutoff/rate); for example, 1500 Hz at 32000 Hz gives about 0.255.
    OnePole(double cutoff, int rate) : A(1 - std::exp(-kTau * cutoff / rate)) {}
    // Each sample the output moves the fraction A of the way toward the input. Y holds the state,
    // so each filter must be fed one signal, in sample order.
    double Next(double x) { return Y += A * (x - Y); }
};

// A two-pole resonance (a formant), retuned while it sounds.
struct Resonator {
    // Y1 and Y2 are the previous two outputs.
    double Y1 = 0, Y2 = 0;
    double Next(double x, double freq, double bandwidth, int rate)
    {
        // The pole radius comes from the bandwidth: a wider band gives a smaller r and a faster
        // decay.
        const double r = std::exp(-std::numbers::pi * bandwidth / rate);
        // Two poles at radius r and angle 2π·freq/rate, with the input scaled by 1 − r. Both are
        // recomputed on every call, so the frequency can glide without resetting Y1 and Y2.
        const double y = (1 - r) * x + 2 * r * std::cos(kTau * freq / rate) * Y1 - r * r * Y2;
        Y2 = Y1;
        Y1 = y;
        return y;
    }
};

// A room: four damped feedback combs per channel, of different lengths on each side.
void Room(Track& left, Track& right, int rate, double wet)
{
    // Comb delays in seconds, left row first, then right. At 32000 Hz the first left comb is 950
    // samples long.
    const std::array<std::array<double, 4>, 2> delays{{{0.0297, 0.0371, 0.0411, 0.0437}, {0.0313, 0.0353, 0.0427, 0.0461}}};
    for (int c = 0; c < 2; ++c) {
        Track& t = c == 0 ? left : right;
        // Every comb is fed this dry copy, so the four combs run in parallel and their outputs are
        // summed, rather than feeding one another.
        const Track dry = t;
        for (const double d : delays[static_cast<std::size_t>(c)]) {
            const auto n = static_cast<std::size_t>(d * rate);
            Track line(n, 0.0);
            double low = 0;
            for (std::size_t i = 0; i < t.size(); ++i) {
                // line is a circular buffer of n samples, read and written at i % n, so out is
                // what went in n samples earlier.
                const double out = line[i % n];
                // A one-pole low-pass inside the loop dulls each repeat. The feedback of 0.78
                // keeps each echo quieter than the one before.
                low += 0.4 * (out - low);
                line[i % n] = dry[i] + 0.78 * low;
                // wet sets how much of the combs' output is added on top of the dry signal.
                t[i] += wet * out;
            }
        }
    }
}

// Pans a mono sample into the pair: -1 left to 1 right, equal power.
void Pan(Track& left, Track& right, std::size_t i, double v, double pan)
{
    // A pan of −1 gives angle 0 (all left), 0 gives π/4 (0.707 on each side) and 1 gives π/2.
    // Since cos² + sin² = 1, the power is the same at any position.
    const double angle = std::numbers::pi / 4 * (1 + pan);
    // The sample is added, not stored, so many voices mix into the same pair of tracks.
    left[i] += v * std::cos(angle);
    right[i] += v * std::sin(angle);
}

// Attack and release of a held note: a raised-cosine rise, then an exponential fall after dur.
double Envelope(double t, double attack, double dur, double release)
{
    if (t < 0)
        return 0;
    // A half-cosine from 0 to 1 over the attack; at t = attack / 2 it is 0.5.
    const double rise = t < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack) : 1;
    // After dur the level falls by a factor of e every release seconds, starting from wherever the
    // rise had got to if dur is shorter than attack.
    return t < dur ? rise : rise * std::exp(-(t - dur) / release);
}

// ---- The simple signals, one sample at a time.

double Simple(const std::string& name, std::size_t i, int c, int rate, double seconds, std::mt19937& random,
              std::normal_distribution<double>& gauss, std::array<double, 2>& pink)
{
    // Each simple sound is a function of i and c, plus the random and pink state passed in by
    // MakeSound.
    const double t = static_cast<double>(i) / rate;
    // An unknown name leaves v at 0, which is silence.
    double v = 0;
    if (name == "chords") {
        // A chord change every second, with overtones and a little room noise.
        static const double roots[] = {220.0, 196.0, 174.6, 246.9};
        // The root is chosen by whole seconds, so four chords cycle every four seconds.
        const double root = roots[static_cast<std::size_t>(t) % 4];
        // Four chord tones, each with four harmonics falling as 1/h. Channel 1 is tuned 0.2%
        // higher, so left and right differ.
        for (double ratio : {1.0, 1.26, 1.5, 2.0})
            for (int h = 1; h <= 4; ++h)
                v += 2400.0 / h * std::sin(2 * std::numbers::pi * root * ratio * h * (1 + 0.002 * c) * t);
        // Re-accents each second: the level is 1.0 at the chord change and decays toward 0.6.
        v *= 0.6 + 0.4 * std::exp(-3 * std::fmod(t, 1.0));
        v += 120 * gauss(random);
    } else if (name == "speech") {
        // Voiced bursts: a buzz at a moving pitch through a formant-like ripple, with pauses.
        const double syllable = std::fmod(t, 0.25);
        // Every 0.25 s there is a 0.18 s half-sine of voice, then a 0.07 s pause.
        const double env = syllable < 0.18 ? std::sin(std::numbers::pi * syllable / 0.18) : 0;
        const double pitch = 120 + 30 * std::sin(2 * std::numbers::pi * 0.7 * t);
        // Twenty harmonics of the pitch; those near 700 Hz are raised up to three times and those
        // near 1800 Hz up to twice.
        for (int h = 1; h <= 20; ++h)
            v += std::sin(2 * std::numbers::pi * pitch * h * t) / h *
                 (1 + 2 * std::exp(-std::pow((pitch * h - 700) / 200, 2)) + std::exp(-std::pow((pitch * h - 1800) / 300, 2)));
        v = v * 6000 * env + 30 * gauss(random);
    } else if (name == "noise") {
        // A leaky sum of white noise per channel, which tilts the noise toward low frequencies.
        // Its state lives in the caller's array across samples.
        pink[static_cast<std::size_t>(c)] = 0.97 * pink[static_cast<std::size_t>(c)] + gauss(random);
        v = 2500 * pink[static_cast<std::size_t>(c)] + 2000 * gauss(random);
    } else if (name == "sweep") {
        // A phase of 20t + 1000t²/seconds gives an instantaneous frequency of 20 + 2000t/seconds,
        // rising in a straight line from 20 Hz to 2020 Hz over the sound.
        v = 16000 * std::sin(2 * std::numbers::pi * (20 * t + 1000 * t * t / seconds));
    } else if (name == "clicks") {
        // Every 3203 samples comes a three-sample click of +24000, −24000, +24000 over light
        // noise.
        v = (i % 3203 < 3 ? 24000 * (i % 3203 == 1 ? -1 : 1) : 0) + 40 * gauss(random);
    } else if (name == "silence+tail") {
        // Exact zeros for the first half, then a 440 Hz tone decaying by a factor of e every
        // quarter second.
        v = t < seconds / 2 ? 0 : 9000 * std::exp(-4 * (t - seconds / 2)) * std::sin(2 * std::numbers::pi * 440 * t);
    }
    return v;
}

// ---- The music-like mixes.

// Strings in four parts over a chord change every 2.5 s, a horn line, a flute melody, timpani at
// the changes, a slow crescendo and a room.
void Orchestral(Track& left, Track& right, int rate, std::mt19937& random)
{
    const auto n = left.size();
    const double length = static_cast<double>(n) / rate;
    const std::array<std::array<int, 4>, 4> chords{{{50, 57, 62, 65}, {46, 53, 58, 62}, {48, 55, 60, 64}, {45, 52, 57, 61}}};
    std::normal_distribution<double> gauss(0, 1);
    // add renders one note by calling voice once per sample, in order, so stateful voices advance
    // correctly. It runs for dur plus six release times, where the level is down to e^−6 (about
    // 0.25%), and stops at the track's end.
    const auto add = [&](double start, double dur, double attack, double release, auto&& voice, double pan, double gain) {
        const auto first = static_cast<std::size_t>(start * rate);
        const auto last = std::min(n, static_cast<std::size_t>((start + dur + 6 * release) * rate));
        for (std::size_t i = first; i < last; ++i) {
            const double t = static_cast<double>(i - first) / rate;
            // The crescendo depends on the absolute position: 0.3 at the start of the track,
            // rising to nearly 1.0 at its end.
            const double crescendo = 0.3 + 0.7 * static_cast<double>(i) / static_cast<double>(n);
            Pan(left, right, i, gain * crescendo * Envelope(t, attack, dur, release) * voice(t), pan);
        }
    };
    // One pass for each 2.5 s chord, cycling through the four chords.
    for (int k = 0; k * 2.5 < length; ++k) {
        const auto& chord = chords[static_cast<std::size_t>(k % 4)];
        const double start = k * 2.5;
        for (std::size_t v = 0; v < chord.size(); ++v) {
            // A string section: three detuned saws with vibrato, softened twice.
            std::array<Saw, 3> saws{};
            // Random start phases keep the three saws from starting in step. Every draw uses the
            // shared generator, so the order of draws fixes the whole mix.
            for (Saw& s : saws)
                s.Phase = std::uniform_real_distribution<double>(0, 1)(random);
            // The filters and saws are locals captured by reference below; this is sound because
            // add renders the note before they go out of scope.
            OnePole soft1(2500, rate), soft2(3500, rate);
            const double f = Midi(chord[v] + 12);
            const double rateVib = 5.2 + 0.3 * static_cast<double>(v);
            // The pan −0.6 + 0.4v places the four parts at −0.6, −0.2, 0.2 and 0.6.
            add(start, 2.5, 0.35, 0.4,
                [&, f](double t) {
                    const double vib = 1 + 0.003 * std::sin(kTau * rateVib * t);
                    double s = 0;
                    // Three saws detuned by −0.25%, 0 and +0.25%, all sharing the same 0.3%
                    // vibrato.
                    for (int d = 0; d < 3; ++d)
                        s += saws[static_cast<std::size_t>(d)].Next(f * vib * (1 + 0.0025 * (d - 1)) / rate);
                    return soft2.Next(soft1.Next(s));
                },
                -0.6 + 0.4 * static_cast<double>(v), 0.16);
        }
        // Cellos and basses on the root, a horn on the fifth.
        Saw bass;
        OnePole bassTone(700, rate);
        // The bass plays an octave below the table's root, with its own slow vibrato, low-passed
        // at 700 Hz.
        add(start, 2.5, 0.2, 0.3, [&, f = Midi(chords[static_cast<std::size_t>(k % 4)][0] - 12)](double t) {
            return bassTone.Next(bass.Next(f * (1 + 0.002 * std::sin(kTau * 4.8 * t)) / rate));
        }, 0.2, 0.35);
        Saw horn;
        OnePole hornTone(900, rate);
        // The horn comes in 0.5 s after each chord change and is held for 1.8 s.
        add(start + 0.5, 1.8, 0.5, 0.5, [&, f = Midi(chords[static_cast<std::size_t>(k % 4)][1])](double t) {
            return hornTone.Next(horn.Next(f * (1 + 0.002 * std::sin(kTau * 5.0 * t)) / rate));
        }, 0.35, 0.25);
        // Timpani: a low decaying membrane with inharmonic modes and a stick noise.
        const double drum = Midi(38 + (k % 2) * 7);
        // A dur of 0 goes straight into the release: after a 2 ms rise the hit falls with a 0.7 s
        // time constant and is rendered for 4.2 s. The drum alternates between notes 38 and 45
        // across the changes.
        add(start, 0.0, 0.002, 0.7, [&, drum](double t) {
            // The modes at 1.504 and 1.742 times the fundamental die faster than it does, and the
            // stick noise fades within a few tens of milliseconds.
            return std::sin(kTau * drum * t) + 0.5 * std::sin(kTau * drum * 1.504 * t) * std::exp(-3 * t) +
                   0.3 * std::sin(kTau * drum * 1.742 * t) * std::exp(-5 * t) + 0.4 * gauss(random) * std::exp(-60 * t);
        }, -0.3, 0.45);
    }
    // A flute melody over it, a note every 0.625 s from the chord's tones an octave up.
    std::uniform_int_distribution<int> pick(0, 3);
    for (int m = 0; m * 0.625 < length; ++m) {
        // The chord is chosen from the note's time, so the flute matches the string chord sounding
        // then.
        const auto& chord = chords[static_cast<std::size_t>(static_cast<int>(m * 0.625 / 2.5) % 4)];
        // Two octaves above the table, which is one octave above the strings.
        const double f = Midi(chord[static_cast<std::size_t>(pick(random))] + 24);
        add(m * 0.625, 0.55, 0.05, 0.08, [f](double t) {
            // The vibrato fades in over the first 0.2 s of each note.
            const double vib = 1 + 0.004 * std::sin(kTau * 5.6 * t) * std::min(1.0, t / 0.2);
            const double p = kTau * f * vib * t;
            return std::sin(p) + 0.25 * std::sin(2 * p) + 0.08 * std::sin(3 * p);
        }, 0.1, 0.12);
    }
    // The room is added after every voice, so one reverb covers the whole mix.
    Room(left, right, rate, 0.12);
}

// 120 bpm: kick, snare and hi-hats, a bass line, chords ducked by the kick, a sung line through
// moving formants, mastered loud with a soft clip.
void Pop(Track& left, Track& right, int rate, std::mt19937& random)
{
    const auto n = left.size();
    // A sixteenth of 0.125 s makes a 0.5 s quarter note, which is 120 bpm; a bar is 16 steps, or 2
    // s.
    const double step = 0.125; // a sixteenth
    std::normal_distribution<double> gauss(0, 1);
    const std::array<std::array<int, 4>, 4> chords{{{57, 60, 64, 33}, {53, 57, 60, 29}, {55, 60, 64, 36}, {55, 59, 62, 31}}};
    // Converts a time to a sample index clamped to n, so every loop below stops at the end of the
    // track.
    const auto at = [&](double time) { return std::min(n, static_cast<std::size_t>(time * rate)); };
    // Only whole sixteenths that fit in the track are played.
    const auto steps = static_cast<int>(static_cast<double>(n) / rate / step);
    for (int s = 0; s < steps; ++s) {
        const double start = s * step;
        const int inBar = s % 16;
        // s / 16 is the bar number, cycling through four chords; chord[3] is the bass note.
        const auto& chord = chords[static_cast<std::size_t>(s / 16 % 4)];
        // The kick falls on steps 0 and 8 of every bar, plus step 10 in odd bars.
        if (inBar == 0 || inBar == 8 || (inBar == 10 && s / 16 % 2 == 1)) {
            double phase = 0;
            for (std::size_t i = at(start); i < at(start + 0.5); ++i) {
                const double t = static_cast<double>(i) / rate - start;
                // The pitch falls from 140 Hz to 50 Hz with a 40 ms time constant. The phase is
                // summed sample by sample because the frequency is changing.
                phase += kTau * (50 + 90 * std::exp(-t / 0.04)) / rate;
                // A 3 ms burst of noise on top gives the beater's click.
                Pan(left, right, i, 0.9 * std::exp(-t / 0.3) * std::sin(phase) + 0.3 * gauss(random) * std::exp(-t / 0.003), 0);
            }
        }
        if (inBar == 4 || inBar == 12) {
            double last = 0;
            for (std::size_t i = at(start); i < at(start + 0.4); ++i) {
                const double t = static_cast<double>(i) / rate - start;
                const double white = gauss(random);
                // A 185 Hz body plus the first difference of the noise (white − last), which tilts
                // the noise toward high frequencies.
                Pan(left, right, i, 0.35 * std::exp(-t / 0.08) * std::sin(kTau * 185 * t) + 0.3 * std::exp(-t / 0.12) * (white - last), -0.1);
                last = white;
            }
        }
        if (inBar % 2 == 0) {
            // A hat on every eighth: 30 ms of decay, or 200 ms on step 14. It uses the second
            // difference of the noise, which is brighter still, and is rendered for six decay
            // times.
            const double decay = inBar == 14 ? 0.2 : 0.03;
            double a = 0, b = 0;
            for (std::size_t i = at(start); i < at(start + 6 * decay); ++i) {
                const double t = static_cast<double>(i) / rate - start;
                const double white = gauss(random);
                Pan(left, right, i, 0.12 * std::exp(-t / decay) * (white - 2 * a + b), 0.4);
                b = a;
                a = white;
            }
            // The bass on every eighth, the root an octave apart on the off-beats.
            Saw saw;
            OnePole tone(400, rate);
            // Steps 2, 6, 10 and 14 play the root an octave up.
            const double f = Midi(chord[3] + (inBar % 4 == 2 ? 12 : 0));
            for (std::size_t i = at(start); i < at(start + 0.3); ++i) {
                const double t = static_cast<double>(i) / rate - start;
                // A 5 ms attack, held for 0.2 s, a 30 ms release and 0.3 s rendered, with a sine
                // at the same pitch added under the filtered saw.
                Pan(left, right, i, 0.45 * Envelope(t, 0.005, 0.2, 0.03) * (tone.Next(saw.Next(f / rate)) + 0.6 * std::sin(kTau * f * t)), 0);
            }
        }
        if (inBar == 0) {
            // The chords: two detuned saws per note, one each side, held for the bar.
            for (int v = 0; v < 3; ++v) {
                std::array<Saw, 2> saws{};
                std::array<OnePole, 2> tone{OnePole(2000, rate), OnePole(2000, rate)};
                const double f = Midi(chord[static_cast<std::size_t>(v)]);
                for (std::size_t i = at(start); i < at(start + 16 * step + 0.3); ++i) {
                    const double t = static_cast<double>(i) / rate - start;
                    // The time since the kick on step 0 or 8 of the bar; the chords do not duck
                    // for the extra kick on step 10.
                    const double sinceKick = std::fmod(t, 8 * step);
                    // The level dips to 0.4 right at a kick and recovers with a 0.1 s time
                    // constant.
                    const double duck = 1 - 0.6 * std::exp(-sinceKick / 0.1);
                    const double env = 0.11 * duck * Envelope(t, 0.01, 16 * step, 0.1);
                    // The left and right saws are 0.4% apart, which widens the chord.
                    left[i] += env * tone[0].Next(saws[0].Next(f * 0.996 / rate));
                    right[i] += env * tone[1].Next(saws[1].Next(f * 1.004 / rate));
                }
            }
        }
    }
    // The voice: a buzz at the melody's pitch with vibrato through three formants that move from
    // vowel to vowel, a note every quarter or eighth.
    const std::array<std::array<double, 3>, 5> vowels{{{800, 1150, 2900}, {400, 1600, 2700}, {350, 2000, 2800}, {450, 800, 2830}, {325, 700, 2530}}};
    std::uniform_int_distribution<int> pitch(0, 6), vowel(0, 4), length(1, 2);
    const std::array<int, 7> scale{64, 67, 69, 71, 72, 74, 76};
    std::array<Resonator, 3> formant{};
    // The formants start at the first vowel and glide from there.
    std::array<double, 3> now = vowels[0];
    Saw glottis;
    OnePole breath(3000, rate);
    // The voice starts 0.25 s in.
    double time = 0.25;
    while (time < static_cast<double>(n) / rate) {
        // A quarter or an eighth: 0.5 s or 0.25 s.
        const double dur = length(random) * 2 * step;
        const double f = Midi(scale[static_cast<std::size_t>(pitch(random))] - 12);
        const auto& target = vowels[static_cast<std::size_t>(vowel(random))];
        for (std::size_t i = at(time); i < at(time + dur); ++i) {
            const double t = static_cast<double>(i) / rate - time;
            // Each formant glides toward the target vowel with a 30 ms time constant. The glide
            // carries over from note to note, so the vowels slide into each other.
            for (std::size_t k = 0; k < 3; ++k)
                now[k] += (target[k] - now[k]) * (1 - std::exp(-1.0 / (0.03 * rate)));
            const double vib = 1 + 0.015 * std::sin(kTau * 5 * t) * std::min(1.0, t / 0.2);
            const double source = glottis.Next(f * vib / rate) + 0.05 * breath.Next(gauss(random));
            double v = 0;
            // Bandwidths of 80, 120 and 160 Hz, with levels of 1, 1/2 and 1/3.
            for (std::size_t k = 0; k < 3; ++k)
                v += formant[k].Next(source, now[k], 80 + 40 * static_cast<double>(k), rate) / static_cast<double>(k + 1);
            // The note is held until 60 ms before its end and then falls with a 30 ms time
            // constant, leaving a short gap before the next note.
            Pan(left, right, i, 0.9 * Envelope(t, 0.03, dur - 0.06, 0.03) * v, 0.05);
        }
        time += dur;
    }
    // Mastered loud: normalised, then a soft clip.
    double peak = 1e-9;
    for (std::size_t i = 0; i < n; ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    // The mix is scaled to a peak of 1, then tanh(1.8x)/tanh(1.8) keeps the peak at 1 and lifts
    // quieter parts: x = 0.5 comes out at about 0.757.
    for (Track* t : {&left, &right})
        for (double& v : *t)
            v = std::tanh(1.8 * v / peak) / std::tanh(1.8);
}

// A solo piano: a bass note a bar, arpeggios in eighths and a melody; each note's partials
// stretched by the string's stiffness, decaying in two stages, faster the higher, with beating
// unison strings, a hammer knock and the damper at the key's release.
void Piano(Track& left, Track& right, int rate, std::mt19937& random)
{
    const auto n = left.size();
    // A beat of 0.4 s is 150 bpm; a bar of four beats is 1.6 s.
    const double beat = 0.4;
    struct Note {
        double Start;
        double Dur;
        int Key;
        double Velocity;
    };
    std::vector<Note> notes;
    std::uniform_real_distribution<double> velocity(0.45, 1.0);
    std::uniform_int_distribution<int> tone(0, 2), leap(0, 1);
    const std::array<std::array<int, 3>, 4> chords{{{48, 52, 55}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50}}};
    const double length = static_cast<double>(n) / rate;
    // The whole note list is built first, so every random draw for the notes comes before any draw
    // made while rendering.
    for (int bar = 0; bar * 4 * beat < length; ++bar) {
        const auto& chord = chords[static_cast<std::size_t>(bar % 4)];
        const double start = bar * 4 * beat;
        // The bass note sits an octave below the chord's root and is held for the whole bar.
        notes.push_back({start, 4 * beat, chord[0] - 12, velocity(random)});
        // Eight eighths, each overlapping the next by 0.05 s. e % 3 cycles through the chord
        // tones, and e / 3 % 2 raises e = 3 to 5 by an octave.
        for (int e = 0; e < 8; ++e)
            notes.push_back({start + e * beat / 2, beat / 2 + 0.05, chord[static_cast<std::size_t>(e % 3)] + 12 * (e / 3 % 2),
                             0.6 * velocity(random)});
        // One melody note per beat: a random chord tone two or three octaves up, held for one or
        // two beats.
        for (int q = 0; q < 4; ++q)
            notes.push_back({start + q * beat, beat * (1 + leap(random)), chord[static_cast<std::size_t>(tone(random))] + 24 + 12 * leap(random),
                             velocity(random)});
    }
    std::normal_distribution<double> gauss(0, 1);
    for (const Note& note : notes) {
        const auto first = static_cast<std::size_t>(note.Start * rate);
        // Notes starting at or after the end of the track are skipped.
        if (first >= n)
            continue;
        const double f0 = Midi(note.Key);
        // The stiffness is 1e-4 at key 60 and doubles every two octaves.
        const double stiffness = 1e-4 * std::pow(2.0, (note.Key - 60) / 24.0);
        // The sustain is 6 s at key 36 and halves every 18 semitones, so key 72 gets 1.5 s.
        const double sustain = 6.0 * std::pow(2.0, -(note.Key - 36) / 18.0);
        // The pan follows the key: key 60 is centred, 20 keys up gives 0.5, and the value is
        // limited to ±0.8.
        const double pan = std::clamp((note.Key - 60) / 40.0, -0.8, 0.8);
        // Each note is rendered for its held time plus 0.6 s, cut at the end of the track.
        Track mono(std::min(n - first, static_cast<std::size_t>((note.Dur + 0.6) * rate)), 0.0);
        // After the key is released, the damper makes every partial fall with a 70 ms time
        // constant.
        const double damp = std::exp(-1.0 / (0.07 * rate));
        const auto held = static_cast<std::size_t>(note.Dur * rate);
        for (int k = 1; k <= 40; ++k) {
            // Partial k is stretched by sqrt(1 + B·k²); at key 60, partial 10 lands at about 10.05
            // times the fundamental.
            const double fk = k * f0 * std::sqrt(1 + stiffness * k * k);
            // Higher k only gives higher frequencies, so the first partial at or above 0.45 × rate
            // ends the loop.
            if (fk > 0.45 * rate)
                break;
            // The sine term varies the partial levels. The roll-off exponent is 1.6 −
            // 0.6·velocity, so velocity 1 falls as k^−1.0 and velocity 0.5 as k^−1.3, making
            // louder notes brighter.
            const double amp = note.Velocity * (0.15 + std::abs(std::sin(std::numbers::pi * k * 0.137))) /
                               std::pow(k, 1.6 - 0.6 * note.Velocity);
            // The slow stage has time constant sustain/(1 + 0.05k²) and the fast stage sustain/(3
            // + 0.3k²), so higher partials die sooner in both.
            const double slow = std::exp(-1.0 / (sustain / (1 + 0.05 * k * k) * rate));
            const double fast = std::exp(-1.0 / (sustain / (3 + 0.3 * k * k) * rate));
            const double phase = kTau * std::uniform_real_distribution<double>(0, 1)(random);
            // Two strings tuned 0.015% above and below the partial; only the first ten partials
            // sound both, which makes them beat.
            Phasor a(fk * (1 + 0.00015), rate, phase);
            Phasor b(fk * (1 - 0.00015), rate, phase + 0.3);
            // The partial's level is split 30% into the slow stage and 70% into the fast stage.
            double envSlow = 0.3 * amp;
            double envFast = 0.7 * amp;
            for (std::size_t i = 0; i < mono.size(); ++i) {
                mono[i] += (envSlow + envFast) * (a.Next() + (k <= 10 ? b.Next() : 0));
                // Per-sample decay factors while the key is held, then damp once it is released.
                envSlow *= i < held ? slow : damp;
                envFast *= i < held ? fast : damp;
            }
        }
        OnePole knock(1500, rate);
        // The first 6 ms get low-passed noise for the hammer's knock.
        for (std::size_t i = 0; i < std::min<std::size_t>(mono.size(), static_cast<std::size_t>(0.006 * rate)); ++i)
            mono[i] += 0.3 * note.Velocity * knock.Next(gauss(random));
        for (std::size_t i = 0; i < mono.size(); ++i)
            Pan(left, right, first + i, mono[i], pan);
    }
    Room(left, right, rate, 0.08);
}

// The names in the order MadeSoundNames lists them.
const std::vector<std::string> kNames{"chords", "speech", "noise", "sweep", "clicks", "silence+tail", "orchestral", "pop mix", "piano"};

} // namespace

// Returns a reference to the namespace-level list, valid for the whole run.
const std::vector<std::string>& MadeSoundNames() { return kNames; }

Sound MakeSound(const std::string& name, int rate, double seconds)
{
    // frames is truncated to whole samples; Samples holds left and right interleaved.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    // The chunks are paced as a 25 fps movie would pace them, and the Sound is marked as not
    // coming from a movie.
    Sound s{name, rate, 2, std::vector<std::int16_t>(frames * 2), Pace(frames, rate), false};
    // The fixed seed in each call makes a sound the same on every run, whichever other sounds are
    // made.
    std::mt19937 random(11);
    // The mixes are made at full length and scaled to a peak of 0.9 of full scale (0.95 for the
    // loudly mastered pop mix).
    if (name == "orchestral" || name == "pop mix" || name == "piano") {
        Track left(frames, 0.0);
        Track right(frames, 0.0);
        if (name == "orchestral")
            Orchestral(left, right, rate, random);
        else if (name == "pop mix")
            Pop(left, right, rate, random);
        else
            Piano(left, right, rate, random);
        double peak = 1e-9;
        for (std::size_t i = 0; i < frames; ++i)
            peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        // For example, a peak of 0.5 gives a gain of about 58981, so the loudest sample lands at
        // 29490.
        const double gain = (name == "pop mix" ? 0.95 : 0.9) * 32767 / peak;
        for (std::size_t i = 0; i < frames; ++i) {
            s.Samples[2 * i] = Clip(gain * left[i]);
            s.Samples[2 * i + 1] = Clip(gain * right[i]);
        }
        return s;
    }
    std::normal_distribution<double> gauss(0, 1);
    std::array<double, 2> pink{};
    // The simple signals are already on the 16-bit scale and are only clipped. Both channels of a
    // sample are computed before the next sample, so their random draws interleave.
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            s.Samples[i * 2 + static_cast<std::size_t>(c)] = Clip(Simple(name, i, c, rate, seconds, random, gauss, pink));
    return s;
}

Sound ReadWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty and gives a Sound with rate 0 and no samples.
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // The name is the part after the last '/', or the whole path if there is none, because npos +
    // 1 wraps to 0.
    Sound s{path.substr(path.find_last_of('/') + 1), 0, 0, {}, {}, false};
    // Anything that is not a RIFF/WAVE file returns the empty Sound.
    if (file.size() < 12 || ea::LoadLE32(file.data()) != ea::riff::kRIFF || ea::LoadLE32(file.data() + 8) != ea::riff::kWAVE)
        return s;
    ea::riff::WaveFormat format;
    // Walks the chunks that follow the 12-byte RIFF header.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::uint32_t id = ea::LoadLE32(file.data() + at);
        const std::uint64_t size = ea::LoadLE32(file.data() + at + 4);
        const std::size_t body = at + 8;
        // A chunk that runs past the end of the file ends the read with no samples.
        if (size > file.size() - body)
            return s;
        // An fmt chunk shorter than 16 bytes is ignored. A longer one is copied up to kBytes, and
        // the buffer's zeros fill the rest when the chunk is shorter than that.
        if (id == ea::riff::kFmt && size >= 16) {
            std::array<std::uint8_t, ea::riff::WaveFormat::kBytes> head{};
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(body), std::min<std::uint64_t>(size, head.size()), head.begin());
            format = ea::riff::WaveFormat::Load(head);
        } else if (id == ea::riff::kData) {
            // The data chunk is read against whatever format holds at this point: it must be
            // 16-bit, mono or stereo, with a nonzero rate.
            if (format.BitsPerSample != 16 || format.Channels < 1 || format.Channels > 2 || format.SamplesPerSec == 0)
                return s;
            // Only whole frames are taken; for example, 4003 bytes of stereo give 1000 frames.
            const std::size_t count = size / 2 / format.Channels;
            s.Rate = static_cast<int>(format.SamplesPerSec);
            s.Channels = 2;
            s.Samples.resize(count * 2);
            // The output is always stereo: min(c, Channels − 1) copies a mono sample to both
            // sides.
            for (std::size_t i = 0; i < count; ++i)
                for (std::size_t c = 0; c < 2; ++c)
                    s.Samples[2 * i + c] = static_cast<std::int16_t>(
                        ea::LoadLE16(file.data() + body + 2 * (i * format.Channels + std::min<std::size_t>(c, format.Channels - 1u))));
            s.Chunks = Pace(count, s.Rate);
            return s;
        }
        // Skips the body together with its padding. Nothing after the first usable data chunk is
        // read.
        at = body + ea::riff::PaddedSize(size);
    }
    return s;
}

Sound ReadMovie(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // The rate of 32000 and the two channels are assumed, not read from the movie.
    Sound s{path.substr(path.find_last_of('/') + 1), 32000, 2, {}, {}, true};
    // The same three settings xa-quality builds its encoder with.
    const eaxa::ChunkFormat format{2, 3, true};
    // The decoder's history carries over between chunks, so each chunk continues from the one
    // before.
    std::array<eaxa::XAHistorySlot, eaxa::kMaxChannels> history{};
    std::vector<std::int16_t> pcm;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const ea::ChunkHeader head = ea::ChunkHeader::Load(file.data() + at);
        // Reading stops at a chunk that is smaller than a header or runs past the end of the file.
        if (head.size < 8 || head.size > file.size() - at)
            break;
        if (head.id == ea::kSCDl) {
            // The first chunk that fails to decode ends the read; the samples decoded so far are
            // kept.
            if (eaxa::DecodeChunk(format, std::span(file).subspan(at + 8, head.size - 8), history, pcm) !=
                eaxa::DecodeStatus::Decoded)
                break;
            s.Samples.insert(s.Samples.end(), pcm.begin(), pcm.end());
            // Stereo frames per chunk, so Code replays the movie's own chunk boundaries.
            s.Chunks.push_back(pcm.size() / 2);
        }
        at += head.size;
    }
    return s;
}

} // namespace xabench
