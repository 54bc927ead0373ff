// What the tests share. Portable: the POSIX suite and the Windows one under
// wine both use it.
#include "tests/support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "export/bmp.h"
#include "paths/render.h"
#include "tests/sha256.h"

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> DirectoryEntries(const std::string& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, error)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

std::string MakeTestDirectory(const std::string& what) {
  // The clock's count makes the name new; create_directory refuses one that
  // exists, so that two tests never share a directory.
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("quorvile-" + what + "-" + std::to_string(now) + "-" + std::to_string(attempt));
    std::error_code error;
    if (fs::create_directory(dir, error)) {
      fs::permissions(dir, fs::perms(0755), error);
      return dir.string();
    }
  }
  return "";
}

void RemoveTestDirectory(const std::string& dir) {
  if (dir.empty()) return;
  std::error_code error;
  // A test may have left directories read-only: each is made writable, so
  // that its entries can go.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, error);
  for (auto i = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied,
                                                 error);
       i != fs::recursive_directory_iterator(); i.increment(error)) {
    if (i->is_directory(error) && !i->is_symlink(error)) {
      fs::permissions(i->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::remove_all(dir, error);
}

std::string BmpBytes(const Picture& picture) {
  BmpHeader header;
  std::string bytes;
  for (const auto& run : EncodeBmp(picture, header)) bytes.append(run.begin(), run.end());
  return bytes;
}

std::string RenderedBmp(PathId id, Colour background, Colour drawing) {
  const auto picture = std::make_unique<Picture>();
  RenderPath(*picture, id, background, drawing);
  return BmpBytes(*picture);
}

std::string Sha256OfBytes(const std::string& bytes) {
  Sha256 digest;
  Sha256Update(digest, bytes.data(), bytes.size());
  return Sha256Hex(digest);
}
