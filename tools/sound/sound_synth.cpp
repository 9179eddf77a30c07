// Writes the game's sound clips as 16-bit mono WAV files: a looping background tune and
// short effects, one file per clip of the clip table. Run at build time; the output is
// deterministic, so repeated builds write identical files.
//
//   sound_synth OUTPUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

double NoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A soft mallet tone: a few harmonics, fast attack, exponential decay.
void Mallet(Buffer& out, double start, double hz, double length, double gain, bool wrap = false,
            double brightness = 0.35) {
    int first = static_cast<int>(start * kRate);
    int count = static_cast<int>(length * kRate);
    double attack = 0.006;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / kRate;
        double env = std::min(1.0, t / attack) * std::exp(-t * 5.0 / length);
        double s = std::sin(2 * kPi * hz * t) +
                   brightness * std::sin(2 * kPi * hz * 2 * t) * std::exp(-t * 12) +
                   0.12 * std::sin(2 * kPi * hz * 3.01 * t) * std::exp(-t * 20);
        long idx = first + i;
        if (wrap)
            idx %= static_cast<long>(out.size());
        else if (idx >= static_cast<long>(out.size()))
            break;
        out[idx] += gain * env * s;
    }
}

// A tone whose pitch glides from hz0 to hz1 (blips, puffs, the failure "wah").
void Glide(Buffer& out, double start, double hz0, double hz1, double length, double gain,
           double vibrato = 0) {
    int first = static_cast<int>(start * kRate);
    int count = static_cast<int>(length * kRate);
    double phase = 0;
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        double t = double(i) / kRate;
        double k = t / length;
        double hz = hz0 + (hz1 - hz0) * k;
        hz *= 1 + vibrato * std::sin(2 * kPi * 6 * t);
        phase += 2 * kPi * hz / kRate;
        double env = std::min(1.0, t / 0.005) * (1 - k) * (1 - k);
        out[first + i] += gain * env * (std::sin(phase) + 0.2 * std::sin(2 * phase));
    }
}

// Filtered noise burst (soft percussion, puffs of air).
void Noise(Buffer& out, double start, double length, double gain, double smooth, uint32_t seed,
           bool wrap = false) {
    int first = static_cast<int>(start * kRate);
    int count = static_cast<int>(length * kRate);
    uint32_t state = seed;
    double lp = 0;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        double white = (state >> 8) / double(1 << 24) * 2 - 1;
        lp += (white - lp) * smooth;
        double t = double(i) / kRate;
        double env = std::exp(-t * 6.0 / length);
        long idx = first + i;
        if (wrap)
            idx %= static_cast<long>(out.size());
        else if (idx >= static_cast<long>(out.size()))
            break;
        out[idx] += gain * env * lp;
    }
}

Buffer Silence(double seconds) {
    return Buffer(static_cast<size_t>(seconds * kRate), 0.0);
}

// Scales to a peak of `peak` and fades the last milliseconds (effects only).
void Finish(Buffer& b, double peak, bool fadeTail) {
    double m = 1e-9;
    for (double v : b) m = std::max(m, std::abs(v));
    for (double& v : b) v *= peak / m;
    if (fadeTail) {
        size_t n = std::min<size_t>(b.size(), kRate / 100);
        for (size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= double(i) / n;
    }
}

// A soft kick: a sine that drops in pitch, for the busier sections of the tune.
void Kick(Buffer& out, double start, double gain) {
    int first = static_cast<int>(start * kRate);
    int count = static_cast<int>(0.16 * kRate);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / kRate;
        phase += 2 * kPi * (55 + 90 * std::exp(-t * 30)) / kRate;
        long idx = (first + i) % static_cast<long>(out.size());
        out[idx] += gain * std::exp(-t * 22) * std::sin(phase);
    }
}

// One eight-bar section of the tune: a chord per bar, a melody of 64 eighth notes
// (0 = rest) and how busy the accompaniment is.
struct Section {
    int roots[8];
    int thirds[8];  // 4 major, 3 minor
    int melody[64];
    double melodyGain;
    bool kick;          // kick drum on beats 1 and 3
    bool arpeggio;      // sixteenth-note chord arpeggio under the melody
    bool sparse;        // long held chords instead of the bouncing ones (the bridge)
};

Buffer Background() {
    // Four sections of eight bars at 112 bpm in C major, about 69 seconds: the tune, an
    // answer over other chords, the tune again with an arpeggio under it, and a quieter
    // bridge that climbs back into the start. Every tail wraps into the beginning, so the
    // end joins the start without a click.
    const double beat = 60.0 / 112.0;
    const Section sections[4] = {
        {{48, 45, 41, 43, 48, 45, 41, 43},
         {4, 3, 4, 4, 4, 3, 4, 4},
         {72, 0, 76, 79, 76, 0,  74, 72, 69, 0,  72, 76, 74, 0,  72, 69,
          65, 0, 69, 72, 74, 72, 69, 0,  67, 0,  71, 74, 72, 0,  71, 67,
          72, 76, 79, 0, 81, 79, 76, 0,  76, 0,  72, 69, 72, 0,  76, 0,
          77, 76, 74, 0, 72, 69, 65, 0,  67, 71, 74, 77, 76, 0,  72, 0},
         0.28, false, false, false},
        {{41, 43, 40, 45, 38, 43, 48, 48},
         {4, 4, 3, 3, 3, 4, 4, 4},
         {69, 0, 72, 0, 77, 76, 74, 72, 71, 0, 74, 0, 79, 77, 76, 74,
          76, 0, 79, 0, 83, 0,  79, 76, 81, 0, 79, 76, 72, 0,  76, 0,
          74, 0, 77, 0, 81, 79, 77, 74, 79, 0, 77, 76, 74, 0,  71, 0,
          72, 0, 76, 79, 84, 0, 79, 0,  76, 0, 72, 0,  67, 0,  0,  0},
         0.26, true, false, false},
        {{48, 45, 41, 43, 48, 45, 41, 43},
         {4, 3, 4, 4, 4, 3, 4, 4},
         {72, 74, 76, 79, 76, 74, 74, 72, 69, 71, 72, 76, 74, 0,  72, 69,
          65, 67, 69, 72, 74, 72, 69, 0,  67, 69, 71, 74, 72, 74, 71, 67,
          84, 0,  79, 0,  81, 79, 76, 0,  76, 77, 72, 69, 72, 0,  76, 0,
          77, 76, 74, 72, 72, 69, 65, 0,  67, 71, 74, 77, 79, 0,  84, 0},
         0.25, true, true, false},
        {{45, 41, 48, 43, 45, 41, 43, 43},
         {3, 4, 4, 4, 3, 4, 4, 4},
         {76, 0, 0, 0, 72, 0, 76, 0, 77, 0, 0, 0, 72, 0, 69, 0,
          79, 0, 0, 0, 76, 0, 72, 0, 74, 0, 0, 0, 71, 0, 67, 0,
          72, 0, 76, 0, 81, 0, 79, 0, 77, 0, 76, 0, 72, 0, 69, 0,
          71, 0, 74, 0, 77, 0, 79, 0, 83, 0, 81, 0, 79, 0, 74, 71},
         0.24, false, false, true},
    };
    Buffer b = Silence(beat * 32 * 4);
    for (int s = 0; s < 4; ++s) {
        const Section& sec = sections[s];
        double s0 = s * 32 * beat;
        for (int bar = 0; bar < 8; ++bar) {
            double t0 = s0 + bar * 4 * beat;
            int r = sec.roots[bar];
            int third = sec.thirds[bar];
            if (sec.sparse) {
                // Held chord and a slow bass: the bridge breathes.
                Mallet(b, t0, NoteHz(r), beat * 3.8, 0.30, true, 0.15);
                for (int n : {12, 12 + third, 19})
                    Mallet(b, t0, NoteHz(r + n), beat * 3.6, 0.07, true, 0.1);
                Mallet(b, t0 + 2 * beat, NoteHz(r + 12 + third), beat * 1.8, 0.05, true, 0.1);
                for (int k = 0; k < 4; ++k)
                    Noise(b, t0 + k * beat, 0.04, 0.04, 0.5, 4321u + s * 64 + bar * 8 + k, true);
            } else {
                Mallet(b, t0, NoteHz(r), beat * 1.8, 0.30, true, 0.2);
                Mallet(b, t0 + 2 * beat, NoteHz(r + 7), beat * 1.8, 0.22, true, 0.2);
                for (int k : {1, 3}) {
                    double t = t0 + k * beat;
                    Mallet(b, t, NoteHz(r + 12), beat * 0.9, 0.10, true);
                    Mallet(b, t, NoteHz(r + 12 + third), beat * 0.9, 0.10, true);
                    Mallet(b, t, NoteHz(r + 19), beat * 0.9, 0.08, true);
                }
                for (int k = 0; k < 8; ++k)
                    Noise(b, t0 + k * beat / 2, 0.05, k % 2 ? 0.05 : 0.08, 0.5,
                          1234u + s * 64 + bar * 8 + k, true);
            }
            if (sec.kick)
                for (int k : {0, 2}) Kick(b, t0 + k * beat, 0.35);
            if (sec.arpeggio) {
                const int steps[4] = {12, 12 + third, 19, 24};
                for (int k = 0; k < 16; ++k)
                    Mallet(b, t0 + k * beat / 4, NoteHz(r + steps[k % 4] + 12), beat * 0.5,
                           0.045, true, 0.5);
            }
        }
        for (int i = 0; i < 64; ++i)
            if (sec.melody[i])
                Mallet(b, s0 + i * beat / 2, NoteHz(sec.melody[i]), beat * 1.2, sec.melodyGain,
                       true, 0.45);
    }
    Finish(b, 0.7, false);
    return b;
}

struct Clip {
    const char* name;
    std::function<Buffer()> make;
};

std::vector<Clip> Clips() {
    return {
        {"BGM", Background},
        {"collision",
         [] {
             Buffer b = Silence(0.09);
             Glide(b, 0, 760, 560, 0.08, 0.8);
             Noise(b, 0, 0.02, 0.3, 0.6, 7u);
             Finish(b, 0.6, true);
             return b;
         }},
        {"success",
         [] {
             Buffer b = Silence(1.1);
             const int notes[] = {72, 76, 79, 84};
             for (int i = 0; i < 4; ++i) Mallet(b, i * 0.09, NoteHz(notes[i]), 0.7, 0.5);
             Mallet(b, 0.36, NoteHz(88), 0.7, 0.35);
             Mallet(b, 0.36, NoteHz(91), 0.7, 0.25);
             Finish(b, 0.8, true);
             return b;
         }},
        {"fail",
         [] {
             Buffer b = Silence(1.0);
             Glide(b, 0.00, NoteHz(67), NoteHz(66), 0.25, 0.5, 0.01);
             Glide(b, 0.25, NoteHz(65), NoteHz(64), 0.25, 0.5, 0.01);
             Glide(b, 0.50, NoteHz(62), NoteHz(58), 0.45, 0.55, 0.02);
             Finish(b, 0.7, true);
             return b;
         }},
        {"Pufflo1",
         [] {
             Buffer b = Silence(0.9);
             Noise(b, 0, 0.15, 0.4, 0.08, 99u);
             for (int i = 0; i < 5; ++i)
                 Mallet(b, 0.05 + i * 0.06, NoteHz(84 + (i % 3) * 4 + i), 0.45, 0.3);
             Finish(b, 0.75, true);
             return b;
         }},
        {"Pufflo2",
         [] {
             Buffer b = Silence(0.6);
             Noise(b, 0, 0.12, 0.4, 0.08, 42u);
             Mallet(b, 0.04, NoteHz(84), 0.45, 0.35);
             Mallet(b, 0.10, NoteHz(91), 0.45, 0.3);
             Finish(b, 0.7, true);
             return b;
         }},
        {"popup",
         [] {
             Buffer b = Silence(0.18);
             Glide(b, 0, 520, 980, 0.16, 0.7);
             Finish(b, 0.6, true);
             return b;
         }},
        {"touch",
         [] {
             Buffer b = Silence(0.07);
             Glide(b, 0, 1250, 1050, 0.06, 0.7);
             Finish(b, 0.55, true);
             return b;
         }},
        {"land",
         [] {
             // A soft thud: the candy meeting something after a drop.
             Buffer b = Silence(0.16);
             Glide(b, 0, 210, 70, 0.14, 0.9);
             Noise(b, 0, 0.05, 0.35, 0.15, 11u);
             Finish(b, 0.6, true);
             return b;
         }},
        {"roll",
         [] {
             // A low rumble with bumps: played again and again while a candy rolls.
             Buffer b = Silence(0.3);
             Noise(b, 0, 0.3, 1.0, 0.04, 23u);
             for (size_t i = 0; i < b.size(); ++i) {
                 double t = double(i) / kRate;
                 double swell = std::sin(kPi * t / 0.3);
                 b[i] *= swell * (0.7 + 0.3 * std::sin(2 * kPi * 31 * t));
             }
             Finish(b, 0.45, true);
             return b;
         }},
        {"eat",
         [] {
             // Nom, nom: three short crunchy bites, each with a little squeak.
             Buffer b = Silence(0.5);
             for (int i = 0; i < 3; ++i) {
                 double t = i * 0.13;
                 Noise(b, t, 0.07, 0.6, 0.35, 77u + i);
                 Glide(b, t, 420 - i * 30, 300 - i * 30, 0.08, 0.35);
             }
             Finish(b, 0.6, true);
             return b;
         }},
        {"star",
         [] {
             // A bright ding with a sparkle on top (played higher for each later star).
             Buffer b = Silence(0.5);
             Mallet(b, 0, NoteHz(88), 0.45, 0.5, false, 0.6);
             Mallet(b, 0.03, NoteHz(95), 0.3, 0.25, false, 0.3);
             Finish(b, 0.6, true);
             return b;
         }},
        {"line",
         [] {
             Buffer b = Silence(0.04);
             Glide(b, 0, 1600, 1500, 0.035, 0.5);
             Finish(b, 0.3, true);
             return b;
         }},
    };
}

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
void Put16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}

std::string Wav(const Buffer& b) {
    std::string s = "RIFF";
    uint32_t data = static_cast<uint32_t>(b.size() * 2);
    Put32(s, 36 + data);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);  // PCM
    Put16(s, 1);  // mono
    Put32(s, kRate);
    Put32(s, kRate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, data);
    for (double v : b) {
        double c = std::clamp(v, -1.0, 1.0);
        Put16(s, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767))));
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_synth OUTPUT_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "sound_synth: cannot create %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    for (const Clip& clip : Clips()) {
        std::string bytes = Wav(clip.make());
        fs::path final = dir / (std::string(clip.name) + ".wav");
        // Written beside and renamed: several build folders may run this at once.
        fs::path tmp = dir / (std::string(clip.name) + ".wav.tmp" + std::to_string(::getpid()));
        {
            std::ofstream f(tmp, std::ios::binary);
            f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!f) {
                std::fprintf(stderr, "sound_synth: cannot write %s\n", tmp.c_str());
                return 1;
            }
        }
        fs::rename(tmp, final, ec);
        if (ec) {
            std::fprintf(stderr, "sound_synth: cannot write %s: %s\n", final.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
