// Preloaded (LD_PRELOAD) into a GTK 3 program by bench/desktop_startup.sh:
// when the first frame of a window of at least 640x480 has been drawn and the
// X server has taken it, writes "CLOCK_REALTIME-seconds peak-RSS-KiB CPU-ms"
// (user and system time of all its threads) to the file named by
// FIRST_PAINT_OUT and ends the process. Linux only; links
// against GTK 3 (GDK) and libdl. Not part of the program.
#include <dlfcn.h>
#include <gdk/gdk.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long PeakRssKib() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return kib;
}

double CpuMs() {
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

}  // namespace

// GTK draws every frame of a window between gdk_window_begin_draw_frame and
// this call, made from libgtk through the dynamic linker, so it can be wrapped.
extern "C" void gdk_window_end_draw_frame(GdkWindow* window, GdkDrawingContext* context) {
  using EndDrawFrame = void (*)(GdkWindow*, GdkDrawingContext*);
  static const auto real =
      reinterpret_cast<EndDrawFrame>(dlsym(RTLD_NEXT, "gdk_window_end_draw_frame"));
  real(window, context);
  if (gdk_window_get_width(window) < 640 || gdk_window_get_height(window) < 480) return;
  gdk_display_sync(gdk_window_get_display(window));
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const long kib = PeakRssKib();
  if (const char* name = std::getenv("FIRST_PAINT_OUT")) {
    if (FILE* out = std::fopen(name, "w")) {
      std::fprintf(out, "%ld.%09ld %ld %.2f\n", static_cast<long>(now.tv_sec), now.tv_nsec, kib,
                   CpuMs());
      std::fclose(out);
    }
  }
  _exit(0);
}
