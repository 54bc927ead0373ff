// The save command, from the dialog to the file, and the BMP file write.
// Portable.
#include "app/save_picture.h"

#include "app/app.h"
#include "export/bmp.h"
#include "platform/file_system.h"
#include "platform/window.h"

namespace {
constexpr const char* kBmpPattern = "Bitmap (*.bmp)|*.bmp";
constexpr const char* kBmpEnding = ".bmp";
}  // namespace

int WritePicture(const Picture& picture, const std::string& name, std::string* reason) {
  if (name.empty()) {
    if (reason) *reason = "empty file name";
    return 0;
  }
  BmpHeader header;
  return FsReplaceFile(name, EncodeBmp(picture, header), reason) ? 1 : 0;
}

std::string WithBmpEnding(const std::string& name) {
  const std::string last = name.size() < 4 ? name : name.substr(name.size() - 4);
  return FsLowerCase(last) == kBmpEnding ? name : name + kBmpEnding;
}

void SavePicture() {
  const std::string suggestion = app.lastDirectory + std::to_string(app.currentPath) + kBmpEnding;
  const std::string chosen =
      UiSaveFileDialog("Please choose file to save", suggestion, kBmpPattern, 0);
  if (chosen.empty()) return;
  const std::string name = WithBmpEnding(chosen);
  // Moves before the write, whether or not the write succeeds.
  app.lastDirectory = FsDirectoryPart(name);
  // No picture (its allocation at start-up failed) is a failed write too.
  if (!app.picture || WritePicture(*app.picture, name) == 0) {
    UiMessageBox("quorvile", "Error writing file!");
  }
}
