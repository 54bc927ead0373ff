// Text between quorvile's single-byte strings and the UTF-16 of Windows'
// wide functions, for the Windows files: the file system layer, the window
// layer and the renderer's arguments. Provided by text.cpp. No platform
// header.
#pragma once

#include <string>
#include <string_view>

// The code page of the ANSI functions, whatever it is: UTF-8 under the
// programs' manifest on Windows 10 1903 and later, a legacy one before.
constexpr unsigned kActiveCodePage = 0;

// Writes wide in the code page to narrow and returns true when every
// character has an encoding of its own there. Otherwise returns false, and
// narrow holds "?" for each character that has none: never a look-alike
// (Windows' "best fit") that could name another file, and "?" is in no file
// name, so a name written this way can only fail to open.
bool NarrowText(std::wstring_view wide, unsigned codePage, std::string& narrow);

// narrow, in the code page, as UTF-16; bytes that do not decode become U+FFFD.
std::wstring WideText(std::string_view narrow, unsigned codePage);
