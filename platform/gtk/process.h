// The desktop program's process hygiene on Linux, for the GTK window layer
// alone (not a seam: the core never calls it). No platform header.
#pragma once

// Before GTK starts: standard input, output and error that are closed are
// opened on /dev/null, and each of the user's missing data, config and cache
// directories is, for this process, one in a private temporary directory.
void PrepareProcess();

// After GTK starts: the loss of the X server (when x11) ends the program with
// exit code 0, and so does an ending signal while a stand-in directory
// exists, removing it first.
void GuardProcess(bool x11);

// Removes the stand-in directory, if there is one.
void CleanUpProcess();
