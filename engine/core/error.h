#pragma once
#include <stdexcept>
#include <string>

namespace engine {

/// A load or configuration error: the message names the file, the key and what was expected.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
