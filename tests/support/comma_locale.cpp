/*
 * Tries a short list of locales in order and keeps the first that both the C library and C++
 * streams accept, then returns both to "C" on destruction.
 */
#include "tests/support/comma_locale.h"

#include <clocale>
#include <locale>

namespace testing_support {

namespace {

// scripts/install-deps makes de_DE.UTF-8; the others serve machines that have them.
constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                         "fr_FR.utf8"};

bool Use(const char* name) {
    if (!std::setlocale(LC_ALL, name)) return false;
    try {
        std::locale::global(std::locale(name));
    } catch (const std::exception&) {
        // The C library had already switched when the C++ side refused; without this the two would
        // disagree on the decimal sign.
        std::setlocale(LC_ALL, "C");
        return false;
    }
    return true;
}

}  // namespace

CommaLocale::CommaLocale() {
    for (const char* name : kCommaLocales)
        if (Use(name)) {
            m_active = true;
            return;
        }
    m_why = "no comma-decimal locale is installed (scripts/install-deps makes de_DE.UTF-8)";
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
}

}  // namespace testing_support
