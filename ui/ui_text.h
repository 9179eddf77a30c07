#pragma once
#include <string>

namespace Velmora {

/// The string-bag text of `key` in the current language (the marker text when missing).
std::string UIText(const std::string& key);
/// The text of `key` with "{0}" replaced by `arg`.
std::string UITextFormat(const std::string& key, const std::string& arg);

}  // namespace Velmora
