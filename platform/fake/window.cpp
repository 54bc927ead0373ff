// The scripted fake window-system layer, linked only into tests.
//
// PLATFORM: any; no window system. Every call is recorded in Fake().calls
//   and the user's answers come from a script (platform/fake/window.h).
// LIMITATIONS: nothing is shown and no event arrives unscripted; an empty
//   event queue delivers the close event.
// CONFIGURATION: none read.
// DEPENDENCIES: the C++ standard library. Files and paths are the real file
//   system layer's (platform/posix/file_system.cpp).
#include "platform/fake/window.h"

#include <memory>

namespace {

std::unique_ptr<FakeUi> fake = std::make_unique<FakeUi>();

void Record(std::string line) {
  fake->calls.push_back(std::move(line));
}

}  // namespace

FakeUi& Fake() {
  return *fake;
}
void FakeReset() {
  fake = std::make_unique<FakeUi>();
}

bool UiInit() {
  Record("UiInit");
  return !fake->failInit;
}

bool UiOpenWindow(const char* title, int clientWidth, int clientHeight) {
  Record("UiOpenWindow " + std::string(title) + " " + std::to_string(clientWidth) + "x" +
         std::to_string(clientHeight));
  return !fake->failWindow;
}

bool UiCreateCanvas(int x, int y, int width, int height) {
  Record("UiCreateCanvas " + std::to_string(x) + "," + std::to_string(y) + " " +
         std::to_string(width) + "x" + std::to_string(height));
  if (fake->failCanvas) return false;
  fake->canvasExists = true;
  fake->canvas.bgr.fill(0xFF);
  return true;
}

void UiShutDown() {
  Record("UiShutDown");
  fake->shutDown = true;
  fake->canvasExists = false;
}

bool UiCreateMenuBar() {
  Record("UiCreateMenuBar");
  return !fake->failMenuBar;
}

void UiAppendTitle(const char* text) {
  Record("UiAppendTitle " + std::string(text));
}
void UiAppendItem(const char* text, int id) {
  Record("UiAppendItem " + std::string(text) + " " + std::to_string(id));
}
void UiAppendSeparator() {
  Record("UiAppendSeparator");
}
void UiBeginSubmenu(const char* text) {
  Record("UiBeginSubmenu " + std::string(text));
}
void UiEndSubmenu() {
  Record("UiEndSubmenu");
}

UiEvent UiWaitEvent() {
  if (fake->events.empty()) return {UiEventKind::kClose, 0};
  const UiEvent event = fake->events.front();
  fake->events.pop_front();
  return event;
}

bool UiPaintCanvas(const Picture& picture) {
  Record("UiPaintCanvas");
  if (!fake->canvasExists) return false;
  fake->canvas = picture;
  ++fake->canvasPaints;
  return true;
}

// Kept apart from the calls: a description goes with every paint.
void UiDescribeCanvas(const char* text) {
  if (fake->canvasExists) fake->canvasDescription = text;
}

int ChooseColour() {
  Record("ChooseColour");
  ++fake->colourDialogs;
  if (fake->colourAnswers.empty()) return -1;
  const int answer = fake->colourAnswers.front();
  fake->colourAnswers.pop_front();
  return answer;
}

std::string UiSaveFileDialog(const char* title, const std::string& suggestion, const char* pattern,
                             int filterIndex) {
  Record("UiSaveFileDialog " + suggestion);
  fake->saveDialogs.push_back({title, suggestion, pattern, filterIndex});
  if (fake->saveAnswers.empty()) return "";
  std::string answer = fake->saveAnswers.front();
  fake->saveAnswers.pop_front();
  return answer;
}

void UiMessageBox(const char* title, const char* text) {
  Record("UiMessageBox " + std::string(title) + ": " + text);
  fake->messages.push_back({title, text});
}
