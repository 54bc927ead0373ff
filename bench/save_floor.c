/* The floor of a durable save of one picture, whatever draws it: start, write
 * 921,654 bytes to a new temporary file beside the target, fsync it, rename
 * it over the target and fsync the directory. bench/save_floor.sh times
 * quorvile-render against it.
 *   save_floor FILE */
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char bytes[921654];

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char temporary[4096];
  if (snprintf(temporary, sizeof temporary, "%s.floor-XXXXXX", argv[1]) >= (int)sizeof temporary)
    return 2;
  const int fd = mkstemp(temporary);
  if (fd < 0) return 1;
  if (write(fd, bytes, sizeof bytes) != (ssize_t)sizeof bytes || fsync(fd) != 0 || close(fd) != 0 ||
      rename(temporary, argv[1]) != 0) {
    unlink(temporary);
    return 1;
  }
  char directory[4096];
  snprintf(directory, sizeof directory, "%s", argv[1]);
  const int dir = open(dirname(directory), O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) return 1;
  close(dir);
  return 0;
}
