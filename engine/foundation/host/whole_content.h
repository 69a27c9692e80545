#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/streams/stream.h"

class dng_host;
class dng_memory_block;

// A picture is known by a digest of the bytes that its readers decoded, even when its file is written while it opens.
// Content up to kMostBytesHeldWhole is read once into memory with its digest, and the readers read that copy
// (ReadWholeContent). Longer content is not held: it is digested in parts before the readers start, they read the
// stream itself, and the parts that they read are digested again after them, the file's stamp compared with what it
// was before the first digest (zv_checked_content): its length, its times of last write and of last change (which
// no call sets back), its device and its inode. A copy of a large file would double the memory of its opening for
// bytes that are mostly never decoded, and a second digest of every part would read the file twice where the readers
// read a few of its parts.
//
// The digest is the MD5 of the count of bytes followed by the MD5 of each part of 256 KiB, in order; the last part
// may be shorter. The parts follow from the length alone, so neither the digest nor the bytes depend on the number of
// threads, on how the stream reads or on which of the two ways the content was read. MD5 is a published hash that has
// been studied for decades: no simple pattern of changes undoes itself in it, as one can in a hash of a few
// multiplications. The sampled digests of file_digest.h look at no more than 256 KiB.

/// Every byte of a stream from its first position to its end, read once, and their digest. Whoever reads the bytes
/// from here reads those that the digest names, however the stream's storage changes meanwhile.
struct zv_whole_content {
  std::unique_ptr<dng_memory_block> fStorage;  ///< Null where the bytes are the stream's own, in memory.
  std::span<const uint8_t> fBytes;
  dng_fingerprint fDigest;
};

/// The longest content that is held whole: larger than the files of every camera, a small part of a machine's memory.
constexpr uint64_t kMostBytesHeldWhole = uint64_t{256} << 20;

/// Whether a stream's content is to be held whole: it is a view of memory, or no longer than the bound.
bool HoldsWhole(dng_stream& stream);
/// Replaces the bound, so that tests need no large files; returns the former one.
uint64_t SetMostBytesHeldWhole(uint64_t bytes);

/// A view of memory gives its own bytes and copies nothing. Any other stream is read into a block of the host, in runs
/// of parts on the host's threads where the stream allows it, each thread digesting the parts that it has just read;
/// otherwise in order, the parts then digested on the threads. Polls the host's sniffer between runs. Leaves the
/// stream's position anywhere.
zv_whole_content ReadWholeContent(dng_host& host, dng_stream& stream);

/// The content of a stream from its first position to its end, read in place, with the digest that ReadWholeContent
/// would give of it. Holds a run of parts a thread while it digests, and the parts' digests.
///
/// A part that the readers read after it was first digested, and that is the same when digested again after them,
/// gave them the bytes that the digest names, unless it was written twice in between, the second time back to what it
/// was. A part that they did not read gave them nothing. So the content keeps its digest where every part that they
/// read is as it was, and has none where any of them changed, which the readers may have decoded half before and half
/// after the change. A write that was put back is seen by the file's time of last change, which every write changes
/// and no call sets back, as a tool that keeps the file's date sets back its time of last write: the storage's stamp,
/// its length, those two times, its device and its inode, is taken before the first digest and after the second, and
/// the content has no digest where they differ, wherever the write was. A storage that keeps no such time, such as
/// memory, is judged by its parts alone.
class zv_checked_content {
 public:
  /// Reads and digests every part, in runs on the host's threads where the stream allows it. Polls the host's sniffer
  /// between runs. The stream must outlive this.
  zv_checked_content(dng_host& host, dng_stream& stream);
  ~zv_checked_content();

  /// The content, from position 0, as a stream of the original's byte order; it notes which parts it reads.
  dng_stream& Stream();

  /// Once the readers are done: reads and digests again every part that Stream read. The digest, or nothing when a
  /// part or the storage's stamp changed.
  std::optional<dng_fingerprint> Digest(dng_host& host);

 private:
  class View;

  dng_stream& fSource;
  uint64_t fFirst;
  uint64_t fCount;
  std::optional<dng_stream::Stamp> fStamp;  ///< Before the first digest.
  std::vector<dng_fingerprint> fDigests;    ///< Of each part, as first read.
  std::unique_ptr<View> fView;
};
