// The pure pieces of the Windows layer (ui_win32.cpp), declared apart so that
// its unit tests can reach them. No platform header.
#pragma once

#include <string>

// Size of the save dialog's name buffer: 259 characters and the NUL.
constexpr int kSaveNameBuffer = 260;

// The save dialog's filter: pattern with every "|" turned into a NUL, and a
// double NUL at the end. The result's size counts both final NULs.
std::string SaveDialogFilter(const char* pattern);

// Splits a suggested name for the save dialog: directory receives everything
// up to and including the last "\" or "/", and name the file part, cut to
// fit kSaveNameBuffer and always NUL-terminated.
void SplitSaveSuggestion(const std::string& suggestion, std::string& directory,
                         char (&name)[kSaveNameBuffer]);

// The origin that centres a window of size outer on a screen of size screen
// along one axis; 0 when the window is larger than the screen.
int CentredOrigin(int screen, int outer);
