#pragma once
#include <cstdint>

namespace Velmora {

/// Index of the clip table. Each value's name is also its clip file "Sound/{name}";
/// BGM_Start, SFX_Start and Count are markers without a clip.
enum class AudioClipType : int32_t {
    BGM_Start = 0,
    BGM = 1,
    SFX_Start = 2,
    collision = 3,
    success = 4,
    fail = 5,
    Pufflo1 = 6,
    Pufflo2 = 7,
    popup = 8,
    touch = 9,
    line = 10,
    /// A candy meeting something after a drop.
    land = 11,
    /// A candy rolling along a surface, repeated while it rolls.
    roll = 12,
    /// The hamster eating an arrived candy.
    eat = 13,
    /// A star of the clear popup filling.
    star = 14,
    Count = 15,
};

/// The value's name ("Pufflo2"); "" outside the table.
const char* AudioClipName(AudioClipType type);

}  // namespace Velmora
