#pragma once

// The cipher of Sony's enciphered data: the private directory of ARW files and the raw data of the earliest models.
//
// A 32-bit key seeds a pad of 127 words through a linear congruential step and a shift-register recurrence; each
// further word of the key stream is the sum modulo 2 of two earlier ones, and is added modulo 2 to one word of data.
// Words are big-endian in the data, whatever the byte order of the file.

#include <array>
#include <cstdint>
#include <span>

struct SonyDecryptPad {
  std::array<uint32_t, 128> fWords{};
  uint32_t fNext = 0;  ///< The index of the next word of the key stream.
};

void SonyDecryptInit(SonyDecryptPad& pad, uint32_t key);

/// Deciphers, or enciphers, whole words of `bytes` in place; a trailing part of a word is left as it is.
void SonyDecryptWords(SonyDecryptPad& pad, std::span<uint8_t> bytes);
