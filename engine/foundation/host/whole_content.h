#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/fingerprint.h"

class dng_host;
class dng_memory_block;
class dng_stream;

/// Every byte of a stream from its first position to its end, read once, and their digest. Whoever reads the bytes
/// from here reads those that the digest names, however the stream's storage changes meanwhile.
///
/// The digest is the MD5 of the count of bytes followed by the MD5 of each part of 256 KiB, in order; the last part
/// may be shorter. The parts follow from the length alone, so neither the digest nor the bytes depend on the number of
/// threads or on how the stream reads. MD5 is a published hash that has been studied for decades: no simple pattern of
/// changes undoes itself in it, as one can in a hash of a few multiplications. The sampled digests of file_digest.h
/// look at no more than 256 KiB.
struct zv_whole_content {
  std::unique_ptr<dng_memory_block> fStorage;  ///< Null where the bytes are the stream's own, in memory.
  std::span<const uint8_t> fBytes;
  dng_fingerprint fDigest;
};

/// A view of memory gives its own bytes and copies nothing. Any other stream is read into a block of the host, in runs
/// of parts on the host's threads where the stream allows it, each thread digesting the parts that it has just read;
/// otherwise in order, the parts then digested on the threads. Polls the host's sniffer between runs. Leaves the
/// stream's position anywhere.
zv_whole_content ReadWholeContent(dng_host& host, dng_stream& stream);
