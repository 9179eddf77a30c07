#include "ui/ui_text.h"

namespace Velmora {

std::string UIText(const std::string& key) {
    return key;
}

std::string UITextFormat(const std::string& key, const std::string& arg) {
    std::string text = UIText(key);
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, arg);
    return text;
}

}  // namespace Velmora
