// PNG encoding through libpng, into memory; the file is then written through
// the file system layer like every other save.
#include <png.h>

#include <array>
#include <cstring>

#include "export/png.h"

namespace {

struct Sink {
  std::vector<uint8_t>* out;
  char error[200];
};

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + size);
}

void Flush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::strncpy(sink->error, message, sizeof sink->error - 1);
  png_longjmp(png, 1);
}

void Warn(png_structp, png_const_charp) {}

// Everything libpng may jump out of lives in here, and nothing in here has a
// destructor: the row buffer is the caller's.
bool Encode(const Picture& picture, const PngPalette& palette, Sink& sink, uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, Fail, Warn);
  if (!png) {
    std::strcpy(sink.error, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, Append, Flush);
  const bool indexed = palette.count > 0;
  png_set_IHDR(png, info, kPictureWidth, kPictureHeight, indexed ? 1 : 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    png_color entries[2];
    for (int i = 0; i < palette.count; ++i) {
      entries[i] = {static_cast<png_byte>(palette.colour[i] & 0xFF),
                    static_cast<png_byte>(palette.colour[i] >> 8 & 0xFF),
                    static_cast<png_byte>(palette.colour[i] >> 16 & 0xFF)};
    }
    png_set_PLTE(png, info, entries, palette.count);
  }
  // Thin lines on a plain ground: unfiltered rows compress best, and at the
  // highest level the whole picture still takes about a millisecond.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  if (!indexed) png_set_bgr(png);  // the picture's bytes are blue, green, red
  for (int y = 0; y < kPictureHeight; ++y) {
    if (indexed) {
      PackIndexedRow(picture, palette, y, row);
      png_write_row(png, row);
    } else {
      png_write_row(png, const_cast<png_bytep>(PictureRow(picture, y)));
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string* reason) {
  out.clear();
  out.reserve(64 * 1024);
  Sink sink{&out, {}};
  std::array<uint8_t, kPngIndexedRowBytes> row{};
  if (Encode(picture, PaletteOf(picture), sink, row.data())) return true;
  out.clear();
  if (reason) *reason = std::string("PNG encoding failed: ") + sink.error;
  return false;
}
