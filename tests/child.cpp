// A child process for the POSIX file tests. Linux and other POSIX systems.
#include "tests/child.h"

#include <sys/wait.h>
#include <unistd.h>

std::string SaidByChild(const std::function<std::string()>& body) {
  int channel[2];
  if (pipe(channel) != 0) return "(no pipe)";
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    const std::string said = body();
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(write(channel[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 4);
  }
  // While the parent held this end open, its read would never see the end of the data.
  close(channel[1]);
  std::string said;
  char chunk[256];
  // Drained before waitpid, so a long answer can't block the child on a full pipe.
  for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;) said.append(chunk, n);
  close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the child failed)";
  return said;
}
