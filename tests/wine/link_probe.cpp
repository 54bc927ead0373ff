// link_probe: prints what a shell link (.lnk) holds, one field a line, as the
// shell reads it back, for the install checks in run.sh:
//
//   target=C:\Program Files\quorvile\quorvile.exe
//   arguments=
//   directory=%USERPROFILE%\Pictures
//   icon=C:\Program Files\quorvile\quorvile.exe,0
//   show=1
//   description=...
//
// The strings are as stored (not expanded), in UTF-8.
//   link_probe FILE.lnk     exit code 1 when it cannot be read
//
// `link_probe open PROFILE FILE.lnk` opens the link as the desktop does (the
// shell's "open" of the .lnk file) for a user whose profile folder is
// PROFILE, waits for the program it starts and returns its exit code.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>  // first: the other headers need it

#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string out(static_cast<size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

// What a link holds, as the shell reads it.
struct Link {
  wchar_t target[MAX_PATH] = L"";
  wchar_t arguments[1024] = L"";
  wchar_t directory[MAX_PATH] = L"";
  wchar_t icon[MAX_PATH] = L"";
  int icon_index = 0;
  int show = 0;
  wchar_t description[1024] = L"";
};

bool Read(const wchar_t* file, Link& out) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* persist = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
  ok = ok && SUCCEEDED(persist->Load(file, STGM_READ)) &&
       SUCCEEDED(link->GetPath(out.target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
       SUCCEEDED(link->GetArguments(out.arguments, 1024)) &&
       SUCCEEDED(link->GetWorkingDirectory(out.directory, MAX_PATH)) &&
       SUCCEEDED(link->GetIconLocation(out.icon, MAX_PATH, &out.icon_index)) &&
       SUCCEEDED(link->GetShowCmd(&out.show)) &&
       SUCCEEDED(link->GetDescription(out.description, 1024));
  if (persist) persist->Release();
  link->Release();
  return ok;
}

bool Print(const wchar_t* file) {
  Link link;
  if (!Read(file, link)) return false;
  std::printf("target=%s\narguments=%s\ndirectory=%s\nicon=%s,%d\nshow=%d\ndescription=%s\n",
              Utf8(link.target).c_str(), Utf8(link.arguments).c_str(), Utf8(link.directory).c_str(),
              Utf8(link.icon).c_str(), link.icon_index, link.show, Utf8(link.description).c_str());
  return true;
}

// The processes running this program (the file name of an .exe).
std::set<DWORD> ProcessesOf(const wchar_t* exe) {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, exe) == 0) ids.insert(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

// The file name of the link's target (quorvile.exe), "" when unreadable.
std::wstring TargetName(const wchar_t* file) {
  Link link;
  if (!Read(file, link)) return L"";
  const wchar_t* slash = std::wcsrchr(link.target, L'\\');
  return slash ? slash + 1 : link.target;
}

// The shell gives no process handle for a link: the program is a new process
// of the link's target, looked for during 30 s.
HANDLE StartedProcess(const std::wstring& exe, const std::set<DWORD>& before) {
  for (int tries = 0; !exe.empty() && tries < 600; ++tries) {
    for (DWORD id : ProcessesOf(exe.c_str())) {
      if (before.count(id)) continue;
      if (HANDLE process =
              OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)) {
        return process;
      }
    }
    Sleep(50);
  }
  return nullptr;
}

// The link's environment strings are expanded from this process's, which the
// program inherits.
int Open(const wchar_t* profile, const wchar_t* file) {
  if (!SetEnvironmentVariableW(L"USERPROFILE", profile)) return 125;
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file;
  info.nShow = SW_SHOWNORMAL;
  const std::wstring exe = TargetName(file);
  const std::set<DWORD> before = ProcessesOf(exe.c_str());
  if (!ShellExecuteExW(&info)) {
    std::fprintf(stderr, "link_probe: cannot open the link\n");
    return 125;
  }
  if (!info.hProcess) info.hProcess = StartedProcess(exe, before);
  if (!info.hProcess) {
    std::fprintf(stderr, "link_probe: the link started no program\n");
    return 125;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 125;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool open = argc == 4 && std::wcscmp(argv[1], L"open") == 0;
  if (argc != 2 && !open) {
    std::fprintf(stderr, "usage: link_probe FILE.lnk | link_probe open PROFILE FILE.lnk\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) return 1;
  if (open) {
    const int code = Open(argv[2], argv[3]);
    CoUninitialize();
    return code;
  }
  const bool ok = Print(argv[1]);
  CoUninitialize();
  if (!ok) std::fprintf(stderr, "link_probe: cannot read the link\n");
  return ok ? 0 : 1;
}
