/*
 * Maps each clip type to its name through an array in enum order, so land = 11 reads names[11],
 * "land".
 */
#include "sound/audio_clip_type.h"

#include <iterator>

namespace Velmora {

const char* AudioClipName(AudioClipType type) {
    static const char* const names[] = {"BGM_Start", "BGM",   "SFX_Start", "collision",
                                        "success",   "fail",  "Pufflo1",   "Pufflo2",
                                        "popup",     "touch", "line",    "land",
                                        "roll",      "eat",   "star"};
    // Checks the number of names, not their order, so a new type needs its name at the same
    // position.
    static_assert(std::size(names) == static_cast<size_t>(AudioClipType::Count));
    int i = static_cast<int>(type);
    if (i < 0 || i >= static_cast<int>(AudioClipType::Count)) return "";
    return names[i];
}

}  // namespace Velmora
