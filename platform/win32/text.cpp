// Text between quorvile's single-byte strings and the UTF-16 of Windows' wide
// functions.
//
// PLATFORM: Windows; used by the file system layer, the window layer and the
//   renderer's entry point.
// LIMITATIONS: a character the code page lacks becomes "?", never a
//   look-alike (text.h says why).
// CONFIGURATION: none read.
// DEPENDENCIES: kernel32 (WideCharToMultiByte, MultiByteToWideChar, GetACP).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/win32/text.h"

namespace {

UINT CodePage(unsigned codePage) {
  return codePage == kActiveCodePage ? GetACP() : codePage;
}

// wide with "?" for each lone surrogate, the one thing UTF-8 cannot encode.
std::wstring WithoutLoneSurrogates(std::wstring_view wide) {
  std::wstring clean(wide);
  for (size_t i = 0; i < clean.size(); ++i) {
    const wchar_t c = clean[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool pairs =
        high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF;
    if (pairs) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      clean[i] = L'?';
    }
  }
  return clean;
}

// WideCharToMultiByte into a string; false when the system refused.
bool Encode(UINT page, DWORD flags, std::wstring_view wide, BOOL* usedDefault,
            std::string& narrow) {
  const char* defaultChar = usedDefault ? "?" : nullptr;  // UTF-8 takes neither
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, defaultChar, usedDefault);
  if (size <= 0) return false;
  narrow.assign(static_cast<size_t>(size), '\0');
  return WideCharToMultiByte(page, flags, wide.data(), length, narrow.data(), size, defaultChar,
                             usedDefault) == size;
}

}  // namespace

bool NarrowText(std::wstring_view wide, unsigned codePage, std::string& narrow) {
  narrow.clear();
  if (wide.empty()) return true;
  const UINT page = CodePage(codePage);
  if (page == CP_UTF8) {
    if (Encode(page, WC_ERR_INVALID_CHARS, wide, nullptr, narrow)) return true;
    Encode(page, 0, WithoutLoneSurrogates(wide), nullptr, narrow);
    return false;
  }
  BOOL usedDefault = FALSE;
  if (!Encode(page, WC_NO_BEST_FIT_CHARS, wide, &usedDefault, narrow)) {
    narrow.assign(wide.size(), '?');
    return false;
  }
  return !usedDefault;
}

std::wstring WideText(std::string_view narrow, unsigned codePage) {
  if (narrow.empty()) return L"";
  const UINT page = CodePage(codePage);
  const int length = static_cast<int>(narrow.size());
  const int size = MultiByteToWideChar(page, 0, narrow.data(), length, nullptr, 0);
  if (size <= 0) return std::wstring(narrow.size(), L'\xFFFD');
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(page, 0, narrow.data(), length, wide.data(), size);
  return wide;
}
