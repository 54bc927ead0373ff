// The scripted fake window system, for tests: what the program asked of the
// window system is recorded, and what the user does is scripted beforehand.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "paths/picture.h"
#include "platform/window.h"

struct FakeSaveDialog {
  std::string title, suggestion, pattern;
  int filterIndex;
};

struct FakeMessage {
  std::string title, text;
};

struct FakeUi {
  // The script.
  std::deque<UiEvent> events;           // an empty queue delivers the close event
  std::deque<int> colourAnswers;        // ChooseColour's results; empty gives -1
  std::deque<std::string> saveAnswers;  // the save dialog's results; empty gives ""
  bool failInit = false, failWindow = false, failCanvas = false, failMenuBar = false;

  // What the program did.
  std::vector<std::string> calls;  // one line per layer call, e.g. "UiOpenWindow quorvile 640x480"
  std::vector<FakeSaveDialog> saveDialogs;
  std::vector<FakeMessage> messages;
  bool canvasExists = false;
  Picture canvas;  // white when created, then what UiPaintCanvas copied
  int canvasPaints = 0;
  std::string canvasDescription;  // what UiDescribeCanvas gave last
  int colourDialogs = 0;
  bool shutDown = false;
};

// The fake's state; FakeReset() gives a fresh one.
FakeUi& Fake();
void FakeReset();
