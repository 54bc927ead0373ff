// The browser page's module: the portable core as WebAssembly, with the few
// entry points the page's script calls.
//
// PLATFORM      wasm32 (a WASI reactor that imports nothing), built by
//               cmake/wasm32-wasi.cmake; the page is web/page.html.
// LIMITATIONS   One picture at a time, as in the desktop program; no file
//               system: the page hands the BMP bytes to the browser.
// DEPENDENCIES  quorvile_core only.
//
// Colours cross the border in web order, 0xRRGGBB, as the page's colour
// inputs and its address give them. Pointers are offsets into the module's
// exported memory.
#include <array>
#include <cstdint>

#include "export/bmp.h"
#include "paths/picture.h"
#include "paths/render.h"

#define QUORVILE_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// The picture, its BMP header, and the picture as the canvas takes it:
// 640x480 RGBA, top row first, every pixel opaque.
Picture picture;
BmpHeader bmpHeader;
BmpFile bmpFile;
std::array<uint32_t, kPictureWidth * kPictureHeight> canvasPixels;

// Each canvas pixel as one little-endian word: red, green, blue, alpha.
void CopyToCanvas() {
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* bgr = PictureRow(picture, y);
    uint32_t* out = canvasPixels.data() + y * kPictureWidth;
    for (int x = 0; x < kPictureWidth; ++x, bgr += 3) {
      out[x] = 0xFF000000u | uint32_t{bgr[0]} << 16 | uint32_t{bgr[1]} << 8 | bgr[2];
    }
  }
}

}  // namespace

// Draws path (1 to 9) in the two colours into the picture and its canvas
// copy. Returns 1, or 0 for another id, which leaves only the background.
QUORVILE_EXPORT("quorvile_render")
int QuorvileRender(int path, uint32_t background, uint32_t drawing) {
  const bool drawn = RenderPath(picture, path, ColourOfRgb(background), ColourOfRgb(drawing));
  CopyToCanvas();
  return drawn ? 1 : 0;
}

// The canvas copy of the last picture: kPictureWidth * kPictureHeight * 4 bytes.
QUORVILE_EXPORT("quorvile_canvas_pixels")
const uint32_t* QuorvileCanvasPixels() {
  return canvasPixels.data();
}

// The number of byte runs that make the BMP file of the last picture, after
// encoding it; the runs stay valid until the next render.
QUORVILE_EXPORT("quorvile_bmp_runs")
int QuorvileBmpRuns() {
  bmpFile = EncodeBmp(picture, bmpHeader);
  return static_cast<int>(bmpFile.size());
}

// Where run i of the encoded BMP file starts, and how many bytes it holds;
// null and 0 for an i that is not a run.
QUORVILE_EXPORT("quorvile_bmp_run")
const uint8_t* QuorvileBmpRun(int i) {
  return i >= 0 && i < static_cast<int>(bmpFile.size()) ? bmpFile[i].data() : nullptr;
}
QUORVILE_EXPORT("quorvile_bmp_run_size")
uint32_t QuorvileBmpRunSize(int i) {
  return i >= 0 && i < static_cast<int>(bmpFile.size()) ? bmpFile[i].size() : 0;
}
