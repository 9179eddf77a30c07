#pragma once
#include <string>

namespace engine {

/// Shared libraries opened when first needed instead of at start-up, for parts of the
/// stack that the first frames do not use (text, sound output).
namespace shared_library {

/// Opens `soname` (RTLD_NOW | RTLD_GLOBAL); throws Error naming it and what to install
/// (`package`) when it cannot be loaded.
void* Open(const char* soname, const char* package);
/// The address of function `name` in `library`; throws Error naming both when missing.
void* Symbol(void* library, const char* soname, const char* name);

/// Binds `out` to function `name` of `library`.
template <class F>
void Bind(void* library, const char* soname, const char* name, F& out) {
    out = reinterpret_cast<F>(Symbol(library, soname, name));
}

}  // namespace shared_library
}  // namespace engine
