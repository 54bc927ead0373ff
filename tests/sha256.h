// SHA-256 for the tests: the digest the golden pictures are pinned by. Small
// and self-contained so that every platform build checks the same way, with
// no library to install. Portable; standard library only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A digest in progress: feed it bytes with Sha256Update, then read it once
// with Sha256Hex.
struct Sha256 {
  std::array<uint32_t, 8> state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> block{};  // bytes waiting for a whole block
  size_t used = 0;                  // how many of block are filled
  uint64_t length = 0;              // message bytes so far
};

// Adds size bytes at data to the message.
void Sha256Update(Sha256& digest, const void* data, size_t size);

// Pads the message and returns its digest as 64 lower-case hex digits. The
// digest is finished afterwards; start a new one for the next message.
std::string Sha256Hex(Sha256& digest);
