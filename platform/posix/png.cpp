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
  const bool indexed = palette.count > 0;
  l.png_set_IHDR(png, info, kPictureWidth, kPictureHeight, indexed ? 1 : 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    png_color entries[2];
    for (int i = 0; i < palette.count; ++i) {
      entries[i] = {static_cast<png_byte>(palette.colour[i] & 0xFF),
                    static_cast<png_byte>(palette.colour[i] >> 8 & 0xFF),
                    static_cast<png_byte>(palette.colour[i] >> 16 & 0xFF)};
    }
    l.png_set_PLTE(png, info, entries, palette.count);
  }
  // Thin lines on a plain ground: unfiltered rows, and zlib's run-length
  // strategy. For path 9 that gives 16.4 KB in about 0.4 ms after indexing,
  // where the default search gives 17.9 KB in 6 ms and its highest level
  // 17.8 KB in 19 ms (its long searches through runs of one byte are what
  // cost). The run-length strategy ignores the level. zlib's other defaults
  // measured best: a smaller window or memory level is slower (and a smaller
  // level larger), the largest level saves 52 bytes and no time in a whole
  // run for 190 KiB more memory, and a larger output buffer saves nothing.
  l.png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  l.png_set_compression_level(png, 9);
  l.png_set_compression_strategy(png, Z_RLE);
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
