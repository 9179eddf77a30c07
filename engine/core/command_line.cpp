/*
 * Parses "--name" options against a table of declared ones and stores their values for later
 * lookup. Declare has to come before Parse, which throws an Error for an unknown name; Has, Get
 * and GetInt then read what was stored. Both tables are shared by the whole process.
 */
#include "engine/core/command_line.h"

#include <charconv>
#include <map>
#include <sstream>

#include "engine/core/error.h"

namespace engine {
namespace {
struct Option {
    // Also sets the parsing rule: empty means a flag without a value, a leading '[' an optional
    // value, anything else a required one.
    std::string value;
    std::string help;
};
std::map<std::string, Option>& Declared() {
    // Built on first use, so Declare works even during static initialisation.
    static std::map<std::string, Option> d;
    return d;
}
std::map<std::string, std::string>& Values() {
    static std::map<std::string, std::string> v;
    return v;
}
}  // namespace

void CommandLine::Declare(const std::string& name, const std::string& value,
                          const std::string& help) {
    Declared()[name] = {value, help};
}

void CommandLine::Parse(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    Parse(args);
}

void CommandLine::Parse(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0)
            throw Error("command line: unexpected argument \"" + a + "\"\n" + Usage());
        std::string name = a.substr(2), value;
        bool inlineValue = false;
        // Splits at the first '=', so "--audio=silent" gives "audio" and "silent", and further '='
        // signs stay in the value.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        auto it = Declared().find(name);
        if (it == Declared().end())
            throw Error("command line: unknown option --" + name + "\n" + Usage());
        const bool optionalValue = !it->second.value.empty() && it->second.value[0] == '[';
        if (optionalValue && !inlineValue) {
            // An optional value is the next argument unless that is another option.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) value = args[++i];
        } else if (!it->second.value.empty() && !inlineValue) {
            if (i + 1 >= args.size())
                throw Error("command line: --" + name + " needs a value (" + it->second.value +
                            ")");
            value = args[++i];
        } else if (it->second.value.empty() && inlineValue) {
            throw Error("command line: --" + name + " takes no value");
        }
        // The last use of a repeated option wins. A flag, or an optional value left out, is stored
        // as an empty string, so Has still finds it.
        Values()[name] = value;
    }
}

bool CommandLine::Has(const std::string& name) {
    return Values().count(name) != 0;
}

std::optional<std::string> CommandLine::Get(const std::string& name) {
    auto it = Values().find(name);
    if (it == Values().end()) return std::nullopt;
    return it->second;
}

std::optional<int> CommandLine::GetInt(const std::string& name, int min, int max) {
    auto v = Get(name);
    if (!v) return std::nullopt;
    int out = 0;
    auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    // Requiring ptr to reach the end rejects "12x"; an empty or overflowing value fails through
    // ec. Both bounds are allowed.
    if (ec != std::errc() || ptr != v->data() + v->size() || out < min || out > max) {
        std::ostringstream s;
        s << "command line: --" << name << " must be a whole number from " << min << " to " << max
          << ", found \"" << *v << "\"";
        throw Error(s.str());
    }
    return out;
}

std::string CommandLine::Usage() {
    std::ostringstream s;
    s << "options:\n";
    for (auto& [name, opt] : Declared()) {
        std::string left = "--" + name + (opt.value.empty() ? "" : " " + opt.value);
        // Help starts at a fixed column: "--audio openal|silent" has 21 characters and gets 5
        // spaces. Entries of 26 or more get one.
        s << "  " << left << std::string(left.size() < 26 ? 26 - left.size() : 1, ' ') << opt.help
          << "\n";
    }
    return s.str();
}

void CommandLine::ResetValues() {
    // Declarations stay, so Parse can run again straight away.
    Values().clear();
}

}  // namespace engine
