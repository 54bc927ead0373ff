// std::from_chars for double where the C++ library lacks it: Debian's libc++
// 14 for wasm32 declares only the integer forms (the floating-point ones came
// in libc++ 20). Included before every source of the core in the browser
// build (web/CMakeLists.txt), so that the core compiles unchanged.
//
// PLATFORM      wasm32-wasi with libc++ older than 20; nothing elsewhere.
// LIMITATIONS   The decimal forms only (fixed, scientific, general), as
//               std::from_chars reads them; no hexadecimal form.
// DEPENDENCIES  wasi-libc's strtod, which is musl's: correctly rounded, and
//               its decimal point is always '.', whatever the locale.
#pragma once

#include <version>  // _LIBCPP_VERSION

#if defined(__wasm__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 200000
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  // strtod reads a NUL-terminated text and more forms than from_chars takes:
  // the text is copied, and a leading blank, "+", "0x", "inf" or "nan" is
  // refused as from_chars refuses it (the core never prints them).
  char text[128];
  const size_t length = static_cast<size_t>(last - first);
  const size_t taken = length < sizeof text - 1 ? length : sizeof text - 1;
  memcpy(text, first, taken);
  text[taken] = '\0';
  const char* digits = text[0] == '-' ? text + 1 : text;
  const bool decimal = (*digits >= '0' && *digits <= '9') || (*digits == '.' && digits[1] >= '0' &&
                                                              digits[1] <= '9');
  if (!decimal || (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
    return {first, errc::invalid_argument};
  }
  char* end = nullptr;
  const int saved = errno;
  errno = 0;
  const double read = strtod(text, &end);
  const bool outOfRange = errno == ERANGE;
  errno = saved;
  const char* stop = first + (end - text);
  if (outOfRange) return {stop, errc::result_out_of_range};
  value = read;
  return {stop, errc{}};
}

}  // namespace std
#endif
