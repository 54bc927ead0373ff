// libpng looked up by name at run time. POSIX.
#include "platform/posix/libpng_loader.h"

#include <dlfcn.h>

namespace {

constexpr const char* kLibpng16 = "libpng16.so.16";

}  // namespace

// Fills libpng only once every lookup has succeeded; on failure it is left as it was and reason
// says why. On success reason is untouched and the library stays open, because the pointers lead
// into it.
bool LoadLibpng(const char* name, Libpng& libpng, std::string& reason) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps the
  // library's symbols from resolving those of libraries loaded afterwards.
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    reason = error ? error : "cannot be opened";
    return false;
  }
  // The version first: a library of another series may lack or change any of
  // the others. 10639 is 1.6.39: the series is the number without its last
  // two digits.
  const auto version = reinterpret_cast<decltype(&png_access_version_number)>(
      dlsym(library, "png_access_version_number"));
  if (!version) {
    reason = std::string(name) + " has no png_access_version_number";
    dlclose(library);
    return false;
  }
  const png_uint_32 found_version = version();
  if (found_version / 100 != PNG_LIBPNG_VER / 100) {
    // 10639 is printed as 1.6.39: 10639 / 10000 is 1, 106 % 100 is 6 and 10639 % 100 is 39.
    reason = std::string(name) + " is libpng " + std::to_string(found_version / 10000) + "." +
             std::to_string(found_version / 100 % 100) + "." + std::to_string(found_version % 100) +
             ", not of the series of " PNG_LIBPNG_VER_STRING " it was built against";
    dlclose(library);
    return false;
  }
  Libpng found;
  bool complete = true;
// The argument serves as both field name and symbol name. After the first miss the remaining
// lookups are skipped, so reason names that one.
#define QUORVILE_LIBPNG_LOOKUP(function)                                                    \
  if (complete) {                                                                           \
    found.function = reinterpret_cast<decltype(found.function)>(dlsym(library, #function)); \
    if (!found.function) {                                                                  \
      reason = std::string(name) + " has no " #function;                                    \
      complete = false;                                                                     \
    }                                                                                       \
  }
  QUORVILE_LIBPNG_FUNCTIONS(QUORVILE_LIBPNG_LOOKUP)
#undef QUORVILE_LIBPNG_LOOKUP
  if (!complete) {
    dlclose(library);
    return false;
  }
  libpng = found;
  return true;
}

const Libpng* Libpng16(std::string& reason) {
  static std::string failure;
  static Libpng libpng;
  // Runs once, even with concurrent first callers; a failure is kept too, so later calls repeat
  // its reason without trying again.
  static const bool loaded = LoadLibpng(kLibpng16, libpng, failure);
  if (loaded) return &libpng;
  reason = std::string("PNG support needs ") + kLibpng16 + ": " + failure;
  return nullptr;
}
