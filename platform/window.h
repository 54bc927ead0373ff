// The window system: one of the three seams, beside the file system
// (file_system.h) and the PNG codec (png.h). This header includes no platform
// header; each platform provides every function below in one file of its
// own, keeping its window-system objects in one private state record:
//   gtk/window.cpp    Linux, GTK 3
//   win32/window.cpp  Windows, user32, gdi32, comdlg32 and comctl32
//   fake/window.cpp   scripted, for tests
// There is one window, one canvas, one menu bar; the core never sees their handles.
//
// What a platform must provide:
//   [ ] start-up: UiInit, UiOpenWindow, UiCreateCanvas, UiShutDown
//   [ ] menu bar: UiCreateMenuBar and the five append operations
//   [ ] events: UiWaitEvent (menu and close events)
//   [ ] canvas: UiPaintCanvas (exact copy, synchronous repaint)
//   [ ] dialogs: ChooseColour, UiSaveFileDialog, UiMessageBox
#pragma once

#include <string>

#include "paths/picture.h"

// ---- Start-up and shutdown ------------------------------------------------

// Initialises the window-system layer; called once, before anything else.
// Returns false when the window system cannot be reached.
bool UiInit();

// Opens the main window with a fixed client area of the given size, a caption
// with a close box only, centred on the primary screen, shown and activated.
// Returns false when it cannot be opened.
bool UiOpenWindow(const char* title, int clientWidth, int clientHeight);

// Creates the canvas at (x, y) of the client area: white, never focused, and
// repainted from its own buffer. Returns false on failure.
bool UiCreateCanvas(int x, int y, int width, int height);

// Destroys the window with its canvas and menu bar, and every other object of
// the layer. Safe to call when some were never created.
void UiShutDown();

// ---- Menu bar -------------------------------------------------------------

// Starts the window's menu bar. Returns false when it cannot be created.
bool UiCreateMenuBar();

// Appends a drop-down title to the bar; the bar is attached to the window
// with the first title.
void UiAppendTitle(const char* text);

// Appends a text entry that reports id when chosen.
void UiAppendItem(const char* text, int id);

// Appends a separator line.
void UiAppendSeparator();

// Appends a submenu entry; the entries that follow go into it.
void UiBeginSubmenu(const char* text);

// Closes the current submenu; entries go back to the enclosing menu.
void UiEndSubmenu();

// ---- Events ---------------------------------------------------------------

enum class UiEventKind { kMenu, kClose, kOther };

struct UiEvent {
  UiEventKind kind;
  int menuId;  // the chosen item's id, for kMenu only
};

// Blocks until the next event. A close event only reports the request (close
// box, Alt+F4, the window manager); the window stays until UiShutDown.
UiEvent UiWaitEvent();

// ---- Canvas ---------------------------------------------------------------

// Copies the picture into the canvas buffer at (0, 0), pixel for pixel, and
// repaints the canvas at once. Returns false when there is no canvas.
bool UiPaintCanvas(const Picture& picture);

// Tells assistive technology, in words, what the canvas shows now (the canvas
// is named "quorvile picture" and presented as an image when created). Does
// nothing when there is no canvas.
void UiDescribeCanvas(const char* text);

// ---- Dialogs --------------------------------------------------------------

// Opens the modal colour dialog with black preselected and the run's custom
// colours. Returns the chosen colour (0x00BBGGRR) or -1 on cancel or failure.
int ChooseColour();

// Opens the modal save dialog titled title, starting in the directory part of
// suggestion with its file part in the name field. pattern is pairs of
// description and wildcard separated by "|"; filterIndex picks the pair
// shown first, counting from 0. Never asks before overwriting and adds no
// extension. Returns the chosen full path, or "" on cancel or failure.
std::string UiSaveFileDialog(const char* title, const std::string& suggestion, const char* pattern,
                             int filterIndex);

// Shows a modal message box with one OK button and waits for it.
void UiMessageBox(const char* title, const char* text);
