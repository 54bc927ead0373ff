// Memory for the renderer's picture on Linux. A fresh 900 KiB allocation
// meets a page fault at each of its 225 pages when first written; asking for
// the pages at once (MAP_POPULATE) has the kernel provide them in one call,
// which is most of the cost of the buffer. When that fails the ordinary
// allocation does.
#include <sys/mman.h>

#include <new>

#include "export/picture_memory.h"

Picture& NewProcessPicture() {
  void* pages = mmap(nullptr, sizeof(Picture), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) return *new Picture;
  return *new (pages) Picture;
}
