#pragma once
#include <string>

namespace testing_support {

/// Puts the process in a locale that writes decimals with a comma ("0,5"), for the C
/// library and iostreams alike, while it lives; the "C" locale returns after. Uses an
/// installed German or French locale; without one `active()` is false and `why()` says why.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return m_active; }
    const std::string& why() const { return m_why; }

private:
    bool m_active = false;
    std::string m_why;
};

}  // namespace testing_support
