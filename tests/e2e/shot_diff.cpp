// shot_diff: compares screenshots with the pictures quorvile draws. Screen
// and picture files are raw 8-bit RGB, top row first (ImageMagick's rgb:).
// At a scale factor S every picture pixel must show as one SxS block.
//
//   shot_diff canvas SHOT W H PICTURE S X Y BAR
//       prints how many screen pixels of the visible canvas differ from the
//       picture, the client area at (X, Y) with the menu bar BAR logical
//       pixels tall over the canvas's top: picture rows 0..479-BAR show
//   shot_diff bar SHOT W H PICTURE S X Y
//       prints the one bar height in 1..60 at which nothing differs
//   shot_diff find SHOT W H PICTURE S
//       prints "X Y BAR", where the client area and its bar must be for
//       nothing to differ (the screen position unknown, as on Wayland)
//   shot_diff outside SHOT OTHER W H X Y RW RH
//       prints how many pixels of two screenshots differ outside the
//       rectangle (X, Y, RW, RH)
// Exit status: 0 when a figure is printed, 1 when bar or find finds no
// single answer, 2 for bad arguments or files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;  // the picture
constexpr int kMaxBar = 60;

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * width + x) * 3];
  }
};

std::optional<Image> Load(const char* name, int width, int height) {
  std::ifstream in(name, std::ios::binary);
  Image image{width, height, {std::istreambuf_iterator<char>(in), {}}};
  if (width <= 0 || height <= 0 || image.rgb.size() != static_cast<size_t>(width) * height * 3) {
    std::fprintf(stderr, "shot_diff: %s is not %dx%d RGB\n", name, width, height);
    return std::nullopt;
  }
  return image;
}

// Differing screen pixels of the visible canvas; stops counting past limit.
long CanvasDiff(const Image& shot, const Image& picture, int scale, int x, int y, int bar,
                long limit) {
  const int top = y + bar * scale, bottom = y + kHeight * scale, right = x + kWidth * scale;
  if (x < 0 || top < 0 || right > shot.width || bottom > shot.height) return limit + 1;
  long differing = 0;
  for (int sy = top; sy < bottom; ++sy) {
    const int py = (sy - top) / scale;
    for (int sx = x; sx < right; ++sx) {
      if (std::memcmp(shot.At(sx, sy), picture.At((sx - x) / scale, py), 3) != 0 &&
          ++differing > limit) {
        return differing;
      }
    }
  }
  return differing;
}

int Canvas(char** a) {
  const auto shot = Load(a[0], std::atoi(a[1]), std::atoi(a[2]));
  const auto picture = Load(a[3], kWidth, kHeight);
  if (!shot || !picture) return 2;
  std::printf("%ld\n", CanvasDiff(*shot, *picture, std::atoi(a[4]), std::atoi(a[5]),
                                  std::atoi(a[6]), std::atoi(a[7]), kWidth * kHeight * 16L));
  return 0;
}

int Bar(char** a) {
  const auto shot = Load(a[0], std::atoi(a[1]), std::atoi(a[2]));
  const auto picture = Load(a[3], kWidth, kHeight);
  if (!shot || !picture) return 2;
  std::vector<int> found;
  for (int bar = 1; bar <= kMaxBar; ++bar) {
    if (CanvasDiff(*shot, *picture, std::atoi(a[4]), std::atoi(a[5]), std::atoi(a[6]), bar, 0) ==
        0) {
      found.push_back(bar);
    }
  }
  if (found.size() != 1) return 1;
  std::printf("%d\n", found[0]);
  return 0;
}

// The smallest bar height at which the canvas shows somewhere, and there at
// one position only: a taller bar would also match, one row further up, as
// it leaves the bottom rows out of the comparison.
int Find(char** a) {
  const auto shot = Load(a[0], std::atoi(a[1]), std::atoi(a[2]));
  const auto picture = Load(a[3], kWidth, kHeight);
  if (!shot || !picture) return 2;
  const int scale = std::atoi(a[4]);
  for (int bar = 1; bar <= kMaxBar; ++bar) {
    // Most positions fail at their first few pixels.
    std::vector<std::pair<int, int>> found;
    for (int y = -bar * scale; y + kHeight * scale <= shot->height; ++y) {
      for (int x = 0; x + kWidth * scale <= shot->width; ++x) {
        if (CanvasDiff(*shot, *picture, scale, x, y, bar, 0) == 0) found.emplace_back(x, y);
      }
    }
    if (found.empty()) continue;
    if (found.size() != 1) return 1;
    std::printf("%d %d %d\n", found[0].first, found[0].second, bar);
    return 0;
  }
  return 1;
}

int Outside(char** a) {
  const int width = std::atoi(a[2]), height = std::atoi(a[3]);
  const auto shot = Load(a[0], width, height), other = Load(a[1], width, height);
  if (!shot || !other) return 2;
  const int rx = std::atoi(a[4]), ry = std::atoi(a[5]);
  const int rr = rx + std::atoi(a[6]), rb = ry + std::atoi(a[7]);
  long differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= rx && x < rr && y >= ry && y < rb;
      if (!inside && std::memcmp(shot->At(x, y), other->At(x, y), 3) != 0) ++differing;
    }
  }
  std::printf("%ld\n", differing);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  struct Mode {
    const char* name;
    int arguments;
    int (*run)(char**);
  };
  constexpr Mode kModes[] = {
      {"canvas", 8, Canvas}, {"bar", 7, Bar}, {"find", 5, Find}, {"outside", 8, Outside}};
  for (const Mode& mode : kModes) {
    if (argc == mode.arguments + 2 && std::strcmp(argv[1], mode.name) == 0)
      return mode.run(argv + 2);
  }
  std::fprintf(stderr, "usage: see the head of tests/e2e/shot_diff.cpp\n");
  return 2;
}
