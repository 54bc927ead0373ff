// Memory for the renderer's picture where the system offers nothing better
// than the ordinary allocation. Portable.
#include "export/picture_memory.h"

Picture& NewProcessPicture() {
  return *new Picture;
}
