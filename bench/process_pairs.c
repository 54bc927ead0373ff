/* Times two whole processes against each other: A and B are started
 * alternately, pair after pair (A first in even pairs, B first in odd ones),
 * each with posix_spawn and waited for with wait4, its wall time taken with
 * CLOCK_MONOTONIC around the two calls and nothing else. Prints both medians,
 * their ratio (A over B), the median of the per-pair ratios, and the largest
 * peak resident memory of A's runs (the kernel's ru_maxrss). The standard
 * output of both goes to /dev/null.
 *   process_pairs PAIRS WARMUP A-PROGRAM [ARGS...] -- B-PROGRAM [ARGS...]
 * Exit status 1 when any run fails. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static posix_spawn_file_actions_t quiet;

/* Runs argv once; returns its wall time in nanoseconds, or -1 if it failed. */
static long long Run(char** argv, long* peakKib) {
  struct timespec start, end;
  pid_t pid;
  int status;
  struct rusage usage;
  clock_gettime(CLOCK_MONOTONIC, &start);
  if (posix_spawn(&pid, argv[0], &quiet, NULL, argv, environ) != 0) return -1;
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  if (peakKib && usage.ru_maxrss > *peakKib) *peakKib = usage.ru_maxrss;
  return (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
}

static int Ascending(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, Ascending);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: process_pairs PAIRS WARMUP A [ARGS...] -- B [ARGS...]\n");
    return 2;
  }
  const int pairs = atoi(argv[1]), warmup = atoi(argv[2]);
  char** a = argv + 3;
  char** b = NULL;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      b = argv + i + 1;
      break;
    }
  }
  if (pairs < 1 || warmup < 0 || !b || !*a || !*b) return 2;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);

  double* ta = malloc(sizeof(double) * (size_t)pairs);
  double* tb = malloc(sizeof(double) * (size_t)pairs);
  double* ratio = malloc(sizeof(double) * (size_t)pairs);
  if (!ta || !tb || !ratio) return 1;
  long peak = 0;
  for (int i = 0; i < warmup; ++i) {
    if (Run(a, NULL) < 0 || Run(b, NULL) < 0) return 1;
  }
  for (int i = 0; i < pairs; ++i) {
    long long x, y;
    if (i % 2 == 0) {
      x = Run(a, &peak);
      y = Run(b, NULL);
    } else {
      y = Run(b, NULL);
      x = Run(a, &peak);
    }
    if (x < 0 || y < 0) {
      fprintf(stderr, "process_pairs: a run failed\n");
      return 1;
    }
    ta[i] = x / 1e6;
    tb[i] = y / 1e6;
    ratio[i] = ta[i] / tb[i];
  }
  const double ma = Median(ta, pairs), mb = Median(tb, pairs), mr = Median(ratio, pairs);
  printf("A %.3f ms, B %.3f ms, ratio %.3f (median of pair ratios %.3f), %d pairs, A peak RSS "
         "%ld KiB\n",
         ma, mb, ma / mb, mr, pairs, peak);
  return 0;
}
