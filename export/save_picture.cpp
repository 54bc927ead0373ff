// The save command, from the dialog to the file. Portable.
#include "export/save_picture.h"

#include "app/app.h"
#include "export/bmp.h"
#include "export/file_system.h"
#include "ui/ui.h"

namespace {
constexpr const char* kBmpPattern = "Bitmap (*.bmp)|*.bmp";
constexpr const char* kBmpEnding = ".bmp";
}  // namespace

std::string DirectoryPart(const std::string& path) {
  // i is one past the character tested, so the unsigned counter ends at 0 without wrapping; with
  // '/' as separator, "out/a.bmp" stops at i = 4 and gives "out/".
  for (size_t i = path.size(); i > 0; --i) {
    if (FsIsPathSeparator(path[i - 1])) return path.substr(0, i);
  }
  return "";
}

std::string WithBmpEnding(const std::string& name) {
  // A name under four characters is taken whole, since size() - 4 would wrap around.
  const std::string last = name.size() < 4 ? name : name.substr(name.size() - 4);
  return FsLowerCase(last) == kBmpEnding ? name : name + kBmpEnding;
}

void SavePicture() {
  // DirectoryPart keeps the trailing separator, so the number can follow directly.
  const std::string suggestion = app.lastDirectory + std::to_string(app.currentPath) + kBmpEnding;
  const std::string chosen =
      UiSaveFileDialog("Please choose file to save", suggestion, kBmpPattern, 0);
  // An empty choice leaves lastDirectory unchanged and shows no message.
  if (chosen.empty()) return;
  const std::string name = WithBmpEnding(chosen);
  // Moves before the write, whether or not the write succeeds.
  app.lastDirectory = DirectoryPart(name);
  // Without a picture the test stops before the dereference and reports the same error as a write
  // returning 0.
  if (!app.picture || WritePicture(*app.picture, name) == 0) {
    UiMessageBox("quorvile", "Error writing file!");
  }
}
