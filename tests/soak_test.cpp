// 10,000 random commands through the fake window system with memory flat:
// the program holds no more live heap after the last command than after the
// first thousand. Live allocations are counted by replacing operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "app/app.h"
#include "platform/fake/window.h"

namespace {
std::atomic<long long> liveBytes{0};
}  // namespace

// The nothrow form is replaced too: the program allocates its picture with it,
// and a library (or a sanitizer) need not route it through the plain form.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size + sizeof(max_align_t));
  if (!p) return nullptr;
  *static_cast<size_t*>(p) = size;
  liveBytes += static_cast<long long>(size);
  return static_cast<char*>(p) + sizeof(max_align_t);
}

void* operator new(size_t size) {
  void* p = operator new(size, std::nothrow);
  if (!p) throw std::bad_alloc();
  return p;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - sizeof(max_align_t);
  liveBytes -= static_cast<long long>(*reinterpret_cast<size_t*>(base));
  std::free(base);
}

void operator delete(void* p, size_t) noexcept {
  operator delete(p);
}

namespace {

TEST(Soak, TenThousandRandomCommandsKeepMemoryFlat) {
  char pattern[] = "/tmp/quorvile-soak-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";

  FakeReset();
  Fake().events.push_back({UiEventKind::kClose, 0});
  // Start the program by hand so the commands can be sent one at a time.
  RunQuorvile();
  app.picture = std::make_unique<Picture>();
  Fake().canvasExists = true;

  std::mt19937 random(20261222);
  long long afterWarmUp = 0;
  for (int i = 0; i < 10000; ++i) {
    const MenuItemId id = static_cast<int>(random() % 17) - 2;  // -2 to 14, unknown ids included
    if (id == 1) continue;                                      // "quit" would only end the loop
    FakeUi& fake = Fake();
    fake.calls.clear();
    fake.messages.clear();
    fake.saveDialogs.clear();
    fake.colourAnswers = {random() % 3 == 0 ? -1 : static_cast<int>(random() & 0xFFFFFF)};
    const unsigned save = random() % 100;
    fake.saveAnswers = {save < 80 ? "" : save < 99 ? dir + "missing/x" : dir + "saved"};
    Dispatch(id);
    if (i == 999) afterWarmUp = liveBytes;
  }
  // The remembered directory is the only state that changes size; allow for it.
  EXPECT_LE(liveBytes - afterWarmUp, 256) << "live heap grew from " << afterWarmUp;
  app.picture.reset();
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
