// libpng, loaded when the first PNG is written: a BMP or SVG run loads
// neither libpng nor zlib. The types and the version come from png.h; the
// functions are looked up by name in the shared library. POSIX.
#pragma once

#include <png.h>

#include <string>

#define QUORVILE_LIBPNG_FUNCTIONS(F) \
  F(png_create_write_struct)         \
  F(png_create_info_struct)          \
  F(png_destroy_write_struct)        \
  F(png_set_longjmp_fn)              \
  F(png_longjmp)                     \
  F(png_get_io_ptr)                  \
  F(png_get_error_ptr)               \
  F(png_set_write_fn)                \
  F(png_set_IHDR)                    \
  F(png_set_PLTE)                    \
  F(png_set_filter)                  \
  F(png_set_compression_level)       \
  F(png_set_compression_strategy)    \
  F(png_set_compression_mem_level)   \
  F(png_set_compression_window_bits) \
  F(png_set_compression_buffer_size) \
  F(png_set_invert_mono)             \
  F(png_set_bgr)                     \
  F(png_write_info)                  \
  F(png_write_rows)                  \
  F(png_write_end)

// The functions the encoder calls, each under its own name.
struct Libpng {
#define QUORVILE_LIBPNG_POINTER(name) decltype(&::name) name = nullptr;
  QUORVILE_LIBPNG_FUNCTIONS(QUORVILE_LIBPNG_POINTER)
#undef QUORVILE_LIBPNG_POINTER
};

// Opens the shared library called name and fills libpng from it. Fails, with
// the reason, when it cannot be opened, lacks one of the functions, or is not
// of the 1.6 series png.h describes. The library stays loaded.
bool LoadLibpng(const char* name, Libpng& libpng, std::string& reason);

// libpng16.so.16, loaded on the first call; the same answer on every later one.
// Null when it cannot be loaded, with "PNG support needs libpng16.so.16: ..."
// in reason.
const Libpng* Libpng16(std::string& reason);
