#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// The process's command line. Each layer declares the options it reads before
/// Parse, so an unknown option or a malformed value is a clear error at start.
class CommandLine {
public:
    /// `value` names the value ("N", "FILE"); empty for a flag without value. A name in
    /// brackets ("[FIRST-LAST]") makes the value optional: Get gives "" when it is left out.
    static void Declare(const std::string& name, const std::string& value, const std::string& help);
    /// Accepts `--name value` and `--name=value`. Throws engine::Error naming the option.
    static void Parse(const std::vector<std::string>& args);
    static void Parse(int argc, char** argv);
    static bool Has(const std::string& name);
    static std::optional<std::string> Get(const std::string& name);
    /// The value as an integer in [min, max]; throws naming the option when it is not one.
    static std::optional<int> GetInt(const std::string& name, int min, int max);
    static std::string Usage();
    /// Forgets the parsed values (declarations stay).
    static void ResetValues();
};

}  // namespace engine
