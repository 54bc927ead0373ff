// PNG encoding through libpng, into memory; the file is then written through
// the file system layer like every other save. libpng is loaded on the first
// PNG (platform/posix/libpng_loader.h).
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/png.h"

#include "export/png_palette.h"
#include "platform/posix/libpng_loader.h"

namespace {

// Set before libpng is first called, so that its callbacks can call it too.
const Libpng* libpng = nullptr;

struct Sink {
  std::vector<uint8_t>* out;
  char error[200];
};

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(libpng->png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + size);
}

void Flush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(libpng->png_get_error_ptr(png));
  std::strncpy(sink->error, message, sizeof sink->error - 1);
  libpng->png_longjmp(png, 1);
  std::abort();  // png_longjmp does not return
}

void Warn(png_structp, png_const_charp) {}

// zlib's settings for one picture.
struct Deflate {
  int level, strategy, memLevel, windowBits;
};

// Thin lines on a plain ground, in 1-bit rows, unfiltered (every filter
// measured larger on every path). zlib's cost is its search for matches,
// which starts again after every byte holding part of the curve; so the
// count of those bytes (marked) sets how long a search the 2 ms budget
// affords, and the share that repeat the byte above tells whether matching
// stretches of earlier rows can beat plain runs. Measured on the nine paths
// against zopflipng -m (the smallest of zopflipng, optipng -o7 and pngcrush
// -brute on every path), EncodePng as a whole:
//   up to 6,000 marked (paths 1, 2, 3, 5): level 7 with a 512-byte window,
//     whose near matches cost the fewest bits: 1.05 to 1.14x in 1.0 to
//     1.4 ms (a 32 KiB window: up to 1.23x, and slower);
//   up to 10,000 (path 4, a lattice of diagonals that repeats eight rows
//     down): level 7 with a 16 KiB window and memory level 5, whose smaller
//     blocks adapt their codes better: 1.15x in 1.9 ms, where level 8 or 9
//     would take 4 to 12 ms;
//   more, where a third repeat the byte above (path 8): level 4, 1.10x in
//     0.9 ms;
//   more, with fewer repeats (paths 6, 7, 9): runs alone, 1.04 to 1.07x in
//     0.3 ms; searching further gains nothing.
// Z_FILTERED keeps matches shorter than six bytes out, which measured smaller
// than the default strategy on every path. An RGB picture (three colours or
// more, never the renderer's) takes runs too.
Deflate ChooseDeflate(const PngIndexed& palette) {
  if (palette.count == 0 || palette.marked > 10000) {
    if (palette.count != 0 && 3 * palette.repeated >= palette.marked) {
      return {.level = 4, .strategy = Z_FILTERED, .memLevel = 8, .windowBits = 14};
    }
    return {.level = 9, .strategy = Z_RLE, .memLevel = 8, .windowBits = 15};
  }
  if (palette.marked > 6000) {
    return {.level = 7, .strategy = Z_FILTERED, .memLevel = 5, .windowBits = 14};
  }
  return {.level = 7, .strategy = Z_FILTERED, .memLevel = 7, .windowBits = 9};
}

// A picture in black and white alone: 1-bit greyscale needs no palette.
bool BlackAndWhite(const PngIndexed& palette) {
  auto blackOrWhite = [](Colour c) { return c == 0x000000 || c == 0xFFFFFF; };
  return palette.count > 0 && blackOrWhite(palette.colour[0]) &&
         (palette.count == 1 || blackOrWhite(palette.colour[1]));
}

// Everything libpng may jump out of lives in here, and nothing in here has a
// destructor: the indexed picture is the caller's.
bool Encode(const Picture& picture, const PngIndexed& palette, Sink& sink) {
  const Libpng& l = *libpng;
  png_structp png = l.png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, Fail, Warn);
  if (!png) {
    std::strcpy(sink.error, "out of memory");
    return false;
  }
  png_infop info = l.png_create_info_struct(png);
  if (!info || setjmp(*l.png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
    l.png_destroy_write_struct(&png, &info);
    return false;
  }
  l.png_set_write_fn(png, &sink, Append, Flush);
  const bool indexed = palette.count > 0, grey = BlackAndWhite(palette);
  l.png_set_IHDR(png, info, kPictureWidth, kPictureHeight, indexed ? 1 : 8,
                 grey      ? PNG_COLOR_TYPE_GRAY
                 : indexed ? PNG_COLOR_TYPE_PALETTE
                           : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (grey) {
    // Grey 0 is black; index 0 is the top-left pixel's colour.
    if (palette.colour[0] == 0xFFFFFF) l.png_set_invert_mono(png);
  } else if (indexed) {
    png_color entries[2];
    for (int i = 0; i < palette.count; ++i) {
      entries[i] = {static_cast<png_byte>(palette.colour[i] & 0xFF),
                    static_cast<png_byte>(palette.colour[i] >> 8 & 0xFF),
                    static_cast<png_byte>(palette.colour[i] >> 16 & 0xFF)};
    }
    l.png_set_PLTE(png, info, entries, palette.count);
  }
  const Deflate deflate = ChooseDeflate(palette);
  l.png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  l.png_set_compression_level(png, deflate.level);
  l.png_set_compression_strategy(png, deflate.strategy);
  l.png_set_compression_mem_level(png, deflate.memLevel);
  l.png_set_compression_window_bits(png, deflate.windowBits);
  // One IDAT chunk for any 1-bit picture (the largest is about 16 KB), not a
  // chunk header every 8 KiB.
  l.png_set_compression_buffer_size(png, 32 * 1024);
  l.png_write_info(png, info);
  if (!indexed) l.png_set_bgr(png);  // the picture's bytes are blue, green, red
  png_bytep rows[kPictureHeight];
  for (int y = 0; y < kPictureHeight; ++y) {
    rows[y] = indexed ? const_cast<png_bytep>(palette.bits) + y * kPngIndexedRowBytes
                      : const_cast<png_bytep>(PictureRow(picture, y));
  }
  l.png_write_rows(png, rows, kPictureHeight);
  l.png_write_end(png, info);
  l.png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string* reason) {
  out.clear();
  std::string failure;
  libpng = Libpng16(failure);
  if (!libpng) {
    if (reason) *reason = failure;
    return false;
  }
  out.reserve(64 * 1024);
  Sink sink{&out, {}};
  const auto indexed = std::make_unique<PngIndexed>();
  IndexPicture(picture, *indexed);
  if (Encode(picture, *indexed, sink)) return true;
  out.clear();
  if (reason) *reason = std::string("PNG encoding failed: ") + sink.error;
  return false;
}
