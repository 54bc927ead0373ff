// quorvile's entry point. It takes no arguments and always exits with 0.
#include "app/app.h"

int main() {
  return RunQuorvile();
}
