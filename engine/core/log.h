#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

/// Plain-text messages to the platform log (stderr on desktop, logcat on Android).
namespace Log {
void Write(LogLevel level, std::string_view message);
inline void Debug(std::string_view m) {
    Write(LogLevel::Debug, m);
}
inline void Info(std::string_view m) {
    Write(LogLevel::Info, m);
}
inline void Warning(std::string_view m) {
    Write(LogLevel::Warning, m);
}
inline void Error(std::string_view m) {
    Write(LogLevel::Error, m);
}

/// Joins the arguments with operator<< into one message.
template <class... Args>
std::string Format(const Args&... args) {
    std::ostringstream s;
    (s << ... << args);
    return s.str();
}

/// Lowest level that reaches stderr (the capture below sees every level).
void SetMinimumLevel(LogLevel level);

/// While alive, every message is also appended to `lines` (for tests).
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<std::string> lines;
    bool Contains(std::string_view fragment) const;
};
}  // namespace Log

}  // namespace engine
