#pragma once
#include <cstdint>

namespace Velmora {

/// The display languages. The numbers are stored ("StringBagLanguage") and index the
/// per-language pictures (value − 1), so they are fixed.
enum class SupportLanguage : int32_t {
    kInvalid = 0,
    kKorean = 1,
    kEnglish = 2,
    kJapanese = 3,
    kChineseCn = 4,  ///< simplified Chinese
    kChineseTw = 5,  ///< traditional Chinese
};

}  // namespace Velmora
