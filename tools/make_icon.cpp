// make_icon: draws quorvile's icon, a thick black wavy line across a
// transparent square, and writes it in the forms the platforms use:
//   quorvile.png      Linux, 32x32, 32-bit RGBA (alpha from 4x4 supersampling)
//   quorvile-N.png    the same drawing at N x N for launchers (N = 48, 64, 128, 256)
//   quorvile.ico      Windows, one 32x32 image, 256 colours, with an AND mask
// All come from the one coverage function below. Portable, standard library
// only: the PNG uses stored (uncompressed) deflate blocks, so no zlib.
//
//   make_icon DIR          writes the files into DIR
//   make_icon --check DIR  exits 1 unless both files in DIR match, byte for byte
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSize = 32;  // the drawing's own size, in its units; the .ico's size
constexpr int kLargerSizes[] = {48, 64, 128, 256};
constexpr int kSubsamples = 4;       // per axis: 16 samples per pixel
constexpr double kHalfWidth = 2.25;  // the line is 4.5 units thick
constexpr int kCurveSegments = 256;  // polyline standing in for the sine

using Bytes = std::vector<uint8_t>;

struct Point {
  double x, y;
};

// One and a half waves from the left edge to the right edge, with room for
// the round ends inside the square.
std::vector<Point> Curve() {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kLeft = 3.0, kRight = 29.0, kMiddle = 16.0, kAmplitude = 7.0;
  std::vector<Point> points;
  for (int i = 0; i <= kCurveSegments; ++i) {
    const double u = static_cast<double>(i) / kCurveSegments;
    points.push_back(
        {kLeft + (kRight - kLeft) * u, kMiddle - kAmplitude * std::sin(3.0 * kPi * u)});
  }
  return points;
}

double SquaredDistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double s = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  s = s < 0 ? 0 : (s > 1 ? 1 : s);
  const double ex = p.x - (a.x + s * dx), ey = p.y - (a.y + s * dy);
  return ex * ex + ey * ey;
}

// The one pixel function: how many of the pixel's 16 samples the line covers,
// 0 to 16, in an image of size x size pixels. Row 0 is the top row.
int Coverage(const std::vector<Point>& curve, int size, int x, int y) {
  const double units = static_cast<double>(kSize) / size;  // drawing units per pixel
  int covered = 0;
  for (int sy = 0; sy < kSubsamples; ++sy) {
    for (int sx = 0; sx < kSubsamples; ++sx) {
      const Point p{(x + (sx + 0.5) / kSubsamples) * units, (y + (sy + 0.5) / kSubsamples) * units};
      double nearest = 1e9;
      for (size_t i = 1; i < curve.size(); ++i) {
        const double d = SquaredDistanceToSegment(p, curve[i - 1], curve[i]);
        if (d < nearest) nearest = d;
      }
      if (nearest <= kHalfWidth * kHalfWidth) ++covered;
    }
  }
  return covered;
}

std::vector<int> CoverageMap(int size) {
  const std::vector<Point> curve = Curve();
  std::vector<int> map(size * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) map[y * size + x] = Coverage(curve, size, x, y);
  }
  return map;
}

// The .ico has a one-bit mask, so a pixel is opaque when at least half covered.
bool Opaque(int coverage) {
  return coverage * 2 >= kSubsamples * kSubsamples;
}

void Put16(Bytes& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back(v >> 8 & 0xFF);
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Put32BigEndian(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(v >> shift & 0xFF);
}

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

uint32_t Adler32(const Bytes& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void PutPngChunk(Bytes& out, const char* type, const Bytes& data) {
  Put32BigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32BigEndian(out, Crc32(out.data() + start, out.size() - start));
}

Bytes EncodePng(const std::vector<int>& coverage, int size) {
  // Rows of filter byte 0 (none) followed by black pixels whose alpha is the coverage.
  Bytes raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    for (int x = 0; x < size; ++x) {
      const int c = coverage[y * size + x];
      const int alpha = (c * 255 + kSubsamples * kSubsamples / 2) / (kSubsamples * kSubsamples);
      raw.insert(raw.end(), {0, 0, 0, static_cast<uint8_t>(alpha)});
    }
  }
  // A zlib stream of stored blocks of at most 65,535 bytes, the last one marked
  // final: 32x32 (4,128 bytes) fits in one.
  constexpr size_t kMaxStored = 65535;
  Bytes zlib = {0x78, 0x01};
  for (size_t start = 0; start < raw.size(); start += kMaxStored) {
    const size_t length = std::min(kMaxStored, raw.size() - start);
    zlib.push_back(start + length == raw.size() ? 1 : 0);
    Put16(zlib, static_cast<uint32_t>(length));
    Put16(zlib, static_cast<uint32_t>(~length & 0xFFFF));
    zlib.insert(zlib.end(), raw.begin() + start, raw.begin() + start + length);
  }
  Put32BigEndian(zlib, Adler32(raw));

  Bytes header;
  Put32BigEndian(header, size);
  Put32BigEndian(header, size);
  header.insert(header.end(),
                {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutPngChunk(png, "IHDR", header);
  PutPngChunk(png, "IDAT", zlib);
  PutPngChunk(png, "IEND", {});
  return png;
}

Bytes EncodeIco(const std::vector<int>& coverage) {
  constexpr uint32_t kColours = 256;
  constexpr uint32_t kPixelBytes = kSize * kSize;  // 8 bits a pixel; 32-byte rows need no padding
  constexpr uint32_t kMaskBytes = kSize * kSize / 8;  // 1 bit a pixel; 4-byte rows need no padding
  constexpr uint32_t kImageBytes = 40 + kColours * 4 + kPixelBytes + kMaskBytes;
  constexpr uint32_t kImageOffset = 6 + 16;

  Bytes ico;
  Put16(ico, 0);  // icon directory: reserved, type 1 (icon), one image
  Put16(ico, 1);
  Put16(ico, 1);
  ico.insert(ico.end(), {kSize, kSize, 0, 0});  // width, height, 0 = 256 colours, reserved
  Put16(ico, 1);                                // planes
  Put16(ico, 8);                                // bits per pixel
  Put32(ico, kImageBytes);
  Put32(ico, kImageOffset);

  Put32(ico, 40);  // BITMAPINFOHEADER, with the height of the colour image and the mask together
  Put32(ico, kSize);
  Put32(ico, kSize * 2);
  Put16(ico, 1);
  Put16(ico, 8);
  Put32(ico, 0);  // uncompressed
  Put32(ico, kPixelBytes + kMaskBytes);
  Put32(ico, 0);
  Put32(ico, 0);
  Put32(ico, kColours);
  Put32(ico, 0);
  // A grey ramp; the line is index 0, black. Transparent pixels are also 0 so
  // that the colour image leaves the screen unchanged where the mask is set.
  for (uint32_t i = 0; i < kColours; ++i)
    ico.insert(ico.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  // Both images are stored bottom row first.
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; ++x) ico.push_back(0);
  }
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 8) {
      uint8_t bits = 0;
      for (int i = 0; i < 8; ++i) {
        if (!Opaque(coverage[y * kSize + x + i])) bits |= 0x80 >> i;  // 1 = transparent
      }
      ico.push_back(bits);
    }
  }
  return ico;
}

bool ReadFile(const std::string& name, Bytes& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& name, const Bytes& data) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: make_icon [--check] DIR\n");
    return 2;
  }
  const std::string dir = argv[argc - 1];
  const std::vector<int> coverage = CoverageMap(kSize);
  struct File {
    std::string name;
    Bytes bytes;
  };
  std::vector<File> files = {{dir + "/quorvile.png", EncodePng(coverage, kSize)},
                             {dir + "/quorvile.ico", EncodeIco(coverage)}};
  for (int size : kLargerSizes) {
    files.push_back(
        {dir + "/quorvile-" + std::to_string(size) + ".png", EncodePng(CoverageMap(size), size)});
  }
  int status = 0;
  for (const auto& file : files) {
    if (check) {
      Bytes committed;
      if (!ReadFile(file.name, committed) || committed != file.bytes) {
        std::fprintf(stderr, "make_icon: %s differs from the generated icon\n", file.name.c_str());
        status = 1;
      }
    } else if (!WriteFile(file.name, file.bytes)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", file.name.c_str());
      status = 1;
    }
  }
  return status;
}
