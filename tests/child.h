// A child process for the POSIX file tests: a save run as another user or
// under another limit, its answer brought back through a pipe. Linux and
// other POSIX systems.
#pragma once

#include <functional>
#include <string>

// Runs body in a forked child and returns the text it returned, or
// "(no pipe)" / "(the child failed)" when that could not be brought back. The
// body may end the child with a non-zero _exit when its set-up fails (a user
// it cannot become), which counts as the child failing.
std::string SaidByChild(const std::function<std::string()>& body);
