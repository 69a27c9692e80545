/*
 * Checks streams over memory, files and views by comparing them with plain byte vectors. A random
 * exercise drives reads, writes and resizes through the same calls for memory and file streams,
 * and other tests cover bounds, wrapping counts, failed flushes and reads on several threads.
 * Random bytes come from fixed seeds, so a failure repeats. The last tests read tag values stored
 * as one type and asked for as another.
 */
#include "foundation/streams/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/host/parallel_read.h"
#include "foundation/streams/double_buffered_stream.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/tag_type.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace {

/// Reads, writes, seeks and resizes at random, mostly near the last position, and returns what the stream should hold.
test::Bytes ExerciseAgainstVector(dng_stream& stream) {
  std::mt19937 random(1);
  test::Bytes model;
  for (int step = 0; step < 3000; ++step) {
    // One step in eight may move up to 19,999 bytes, more than the buffer sizes set below; the
    // others move at most 15 and stay mostly within a buffer.
    const size_t count = random() % (random() % 8 == 0 ? 20'000 : 16);
    // One step in three jumps, at times up to 19 bytes past the end. The others go on from the
    // stream's own position.
    size_t position = random() % 3 == 0 ? random() % (model.size() + 20) : stream.Position();
    switch (random() % 20) {
      case 0:
        // Growing must add zeros, as the vector does, and shrinking must drop the bytes, including
        // those that may still be in the buffer.
        model.resize(random() % 50'000);
        stream.SetLength(model.size());
        break;
      case 1: stream.SetBufferSize(DefaultAllocator(), 8000 + random() % 9000); break;
      default:
        // An empty write is left out because `&model[position]` needs an element there. An empty
        // read is fine, even at the end.
        if (test::Bytes bytes(count); random() % 2 == 0 && count > 0) {
          std::ranges::generate(bytes, std::ref(random));
          // A write past the end leaves a gap, which the vector fills with zeros and the stream
          // has to match.
          model.resize(std::max(model.size(), position + count));
          std::ranges::copy(bytes, &model[position]);
          stream.SetWritePosition(position);
          stream.Put(bytes);
        } else if (position + count <= model.size()) {
          // Both ways of reading must agree: GetAt takes the position with it, the other seeks
          // first.
          if (random() % 2 == 0) {
            stream.GetAt(position, bytes);
          } else {
            stream.SetReadPosition(position);
            stream.Get(bytes);
          }
          EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), model.begin() + position)) << "step " << step;
        }
    }
    EXPECT_EQ(stream.Length(), model.size()) << "step " << step;
    // After one mismatch the later steps would most likely fail too and bury the first.
    if (testing::Test::HasFailure()) break;
  }
  // The file test reads the file by its name while the stream is still open, so nothing may be
  // left in the buffer.
  stream.Flush();
  return model;
}

TEST(Stream, MemoryBehavesLikeAVector) {
  dng_memory_stream stream(DefaultAllocator(), nullptr, 1000);
  const test::Bytes expected = ExerciseAgainstVector(stream);
  EXPECT_EQ(stream.AsVector(), expected);
  EXPECT_EQ(dng_stream_double_buffered(stream).AsVector(), expected);
}

TEST(Stream, FileBehavesLikeAVector) {
  const test::TemporaryFolder folder;
  dng_file_stream stream(folder.Path() / "file", dng_file_stream::Mode::kCreate);
  const test::Bytes expected = ExerciseAgainstVector(stream);
  EXPECT_EQ(test::ReadFile(folder.Path() / "file"), expected);
}

TEST(Stream, ReportsFileErrors) {
  EXPECT_RAISES(kErrorOpenFile, dng_file_stream("/no/such/file"));
  dng_file_stream full("/dev/full", dng_file_stream::Mode::kCreate);
  // Writes to /dev/full fail for lack of space, but this byte just goes to the buffer, so the
  // error comes with the flush.
  full.Put_uint8(1);
  EXPECT_RAISES(kErrorWriteFile, full.Flush());
}

TEST(Stream, ViewIsBoundedAndReadOnly) {
  const uint8_t bytes[] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0, 1};
  dng_stream stream(bytes, sizeof bytes);
  {
    const TempBigEndian order(stream);
    // 0x3FF0 followed by six zero bytes is 1.0 as a big-endian double.
    EXPECT_EQ(stream.Get_real64(), 1.0);
  }
  // The 3 counts the terminator, so two characters are returned, yet the stream moves past the
  // whole string: 8 + 4 of 13 bytes are used and one is left.
  EXPECT_EQ(stream.GetCString(3), "ab");
  EXPECT_EQ(stream.BytesLeft(), 1U);
  EXPECT_RAISES(kErrorEndOfFile, stream.GetBytes(UINT64_MAX));
  // 2^63 items of 2 bytes make 2^64, which would wrap to 0 and seem to fit.
  EXPECT_RAISES(kErrorEndOfFile, stream.RequireBytesLeft(1ULL << 63, 2));
  EXPECT_RAISES(kErrorEndOfFile, stream.Get_uint16());
  EXPECT_RAISES(kErrorEndOfFile, stream.SetReadPosition(sizeof bytes + 1));

  stream.SetReadPosition(0);
  EXPECT_RAISES(kErrorProgram, stream.Put_uint8(0));
  // The byte order went back to little-endian with the scope above, so 3F F0 reads as 0xF03F. It
  // also shows that the refused write changed nothing.
  EXPECT_EQ(stream.Get_uint16(), 0xF03F);
  EXPECT_RAISES(kErrorEndOfFile, dng_stream(std::span<const uint8_t>()).Get_uint8());
}

/// Checks views of `parent`, which holds `whole`, whatever its storage. It lies at `original` in its file.
void ExpectBoundedViews(dng_stream& parent, const test::Bytes& whole, uint64_t original) {
  parent.SetBigEndian();
  const uint64_t offset = 4093;  // Across the blocks of a stream with storage.
  const uint64_t count = 9000;
  dng_sub_stream view = parent.SubStream(offset, count);
  EXPECT_EQ(view.Length(), count);
  EXPECT_TRUE(view.BigEndian());
  // An unknown offset must stay unknown; adding to it would give a number that looks real.
  EXPECT_EQ(view.OffsetInOriginalFile(), original == dng_stream::kUnknownOffset ? original : original + offset);
  test::Bytes read(count);
  view.Get(read);
  EXPECT_TRUE(std::ranges::equal(read, std::span(whole).subspan(offset, count)));
  // The parent has more bytes after this point, so it is the view's own end that stops the read.
  EXPECT_RAISES(kErrorEndOfFile, view.Get_uint8());
  view.SetReadPosition(count - 1);
  EXPECT_RAISES(kErrorEndOfFile, view.Get_uint16());
  EXPECT_RAISES(kErrorEndOfFile, view.SetReadPosition(count + 1));

  // A view of a view stays within both.
  dng_sub_stream inner = view.SubStream(10, 2);
  // The inner view takes over the big-endian order and adds both offsets: its first byte is 4093 +
  // 10 = 4103 of the whole.
  EXPECT_EQ(inner.Get_uint16(), whole[offset + 10] << 8 | whole[offset + 11]);
  EXPECT_RAISES(kErrorEndOfFile, view.SubStream(count - 1, 2));

  // A window keeps the parent's positions and reads only between its ends.
  dng_sub_stream window = parent.Window(offset, 3);
  EXPECT_EQ(window.Position(), offset);
  EXPECT_EQ(window.Get_uint8(), whole[offset]);
  EXPECT_RAISES(kErrorEndOfFile, window.SetReadPosition(offset - 1));
  window.SetReadPosition(offset + 2);
  // The window ends at offset + 3, so just one byte is left here.
  EXPECT_RAISES(kErrorEndOfFile, window.Get_uint16());
  EXPECT_EQ(window.SubStream(offset + 1, 2).Get_uint8(), whole[offset + 1]);
  EXPECT_TRUE(std::ranges::equal(window.AsVector(), std::span(whole).subspan(offset, 3)));

  parent.SetReadPosition(5);
  dng_sub_stream taken = parent.TakeSubStream(3);
  // Taking a part moves the parent past it, from 5 to 8, whereas SubStream takes its offset as an
  // argument.
  EXPECT_EQ(parent.Position(), 8U);
  EXPECT_EQ(taken.Get_uint8(), whole[5]);

  // Counts from a file that would wrap.
  EXPECT_RAISES(kErrorEndOfFile, parent.SubStream(1, UINT64_MAX));
  // 2^62 items of 8 bytes are 2^65, which wraps to 0 in 64 bits.
  EXPECT_RAISES(kErrorEndOfFile, parent.SubStream(0, 1ULL << 62, 8));
  EXPECT_RAISES(kErrorEndOfFile, parent.SubStream(whole.size(), 1));
  EXPECT_RAISES(kErrorEndOfFile, parent.TakeSubStream(whole.size()));
  // An empty view at the very end is allowed, while one byte there is not.
  EXPECT_EQ(parent.SubStream(whole.size(), 0).Length(), 0U);
}

TEST(Stream, SubStreamsAreBoundedViewsOfMemoryAndOfStorage) {
  test::Bytes whole(20'000);
  std::mt19937 random(2);
  std::ranges::generate(whole, std::ref(random));

  dng_stream view(whole, 100);
  ExpectBoundedViews(view, whole, 100);
  std::vector<uint8_t> storage;
  // Bytes already in memory are returned in place, without a copy, so `storage` stays empty. The
  // pointer is valid as long as `whole` is.
  EXPECT_EQ(view.SubStream(7, 3).AllBytes(storage).data(), whole.data() + 7);
  EXPECT_TRUE(storage.empty());

  dng_memory_stream stored(DefaultAllocator(), nullptr, 1000);
  stored.Put(whole);
  dng_stream_double_buffered original(stored);
  ExpectBoundedViews(original, whole, dng_stream::kUnknownOffset);
  dng_sub_stream piece = stored.SubStream(7, 3);
  EXPECT_TRUE(std::ranges::equal(piece.AllBytes(storage), std::span(whole).subspan(7, 3)));
}

TEST(Stream, CopiesOverLongerAndShorterStreams) {
  test::Bytes bytes(100'000);
  std::ranges::generate(bytes, std::mt19937(1));
  dng_stream view(bytes);
  dng_memory_stream shorter, longer;
  longer.PutZeros(150'000);
  view.CopyWholeTo(shorter);
  // The target held 150,000 bytes, so the copy must also cut it to 100,000 or old zeros would
  // remain at the end.
  shorter.CopyWholeTo(longer);
  EXPECT_EQ(longer.AsVector(), bytes);
}

TEST(Stream, MemoryStopsAtItsLimit) {
  dng_memory_stream stream;
  stream.SetLengthLimit(5000);
  // Either call may raise, since bytes may wait in the buffer and meet the limit of 5000 when
  // flushed.
  EXPECT_RAISES(kErrorEndOfFile, stream.PutZeros(10'000), stream.Flush());
}

TEST(Stream, CancelledFlushLosesNothing) {
  struct Cancelling : dng_abort_sniffer {
    void Sniff() override { ThrowDngError(kErrorCancelled); }
  } sniffer;
  dng_memory_stream stream;
  stream.PutText("kept");
  {
    // The sniffer raises whenever it is asked, so the flush is broken off. Once the scope has
    // removed it, the text must still be in the buffer and reach the storage.
    const TempStreamSniffer scope(stream, &sniffer);
    EXPECT_RAISES(kErrorCancelled, stream.Flush());
  }
  EXPECT_EQ(AsText(stream.AsMemoryBlock()->Span()), "kept");
}

/// Counts the bytes that it reads from its storage.
class CountingStream final : public dng_memory_stream {
 public:
  uint64_t fBytesRead = 0;

 protected:
  // Counts what is fetched from the storage; reads served by the buffer don't come here.
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override {
    fBytesRead += bytes.size();
    dng_memory_stream::DoRead(bytes, offset);
  }
};

TEST(Stream, ReadsScatteredBlocksOnce) {
  CountingStream stream;
  test::Bytes model(1'000'000);
  std::ranges::generate(model, std::mt19937(2));
  stream.Put(model);
  stream.Flush();
  stream.SetBufferSize(DefaultAllocator(), 256 * 1024);

  // Backwards, as threads that take turns may ask for them.
  constexpr size_t kBlock = 30'000;
  test::Bytes block(kBlock);
  // Offsets run from 970,000 down to 70,000, which makes 16 blocks. The last one must be at least
  // 2 * kBlock or below kBlock after the step, since the unsigned subtraction would otherwise
  // wrap.
  for (size_t offset = model.size() - kBlock; offset >= kBlock; offset -= 2 * kBlock) {
    stream.GetAt(offset, block);
    ASSERT_TRUE(std::ranges::equal(block, std::span(model).subspan(offset, kBlock))) << offset;
    EXPECT_EQ(stream.Position(), offset + kBlock);
  }
  // No more than the blocks themselves is read: filling the 256 KiB buffer around each would cost
  // far more.
  EXPECT_EQ(stream.fBytesRead, 16 * kBlock);

  // What the buffer holds is taken from it.
  stream.SetReadPosition(0);
  // One byte fills the buffer from the start, so the 1000 bytes at 100 are already there.
  stream.Get_uint8();
  const uint64_t filled = stream.fBytesRead;
  stream.GetAt(100, std::span(block).first(1000));
  EXPECT_EQ(stream.fBytesRead, filled);
  EXPECT_TRUE(std::ranges::equal(std::span(block).first(1000), std::span(model).subspan(100, 1000)));

  EXPECT_RAISES(kErrorEndOfFile, stream.GetAt(model.size() - 10, std::span(block).first(11)));
  // A position past the end is an error even when no bytes are asked for.
  EXPECT_RAISES(kErrorEndOfFile, stream.GetAt(model.size() + 1, std::span(block).first(0)));
}

// Threads read parts of a file, of a window of it and of bytes in memory at once, each from its own offset.
TEST(Stream, ThreadsReadAFileItsWindowsAndMemoryAtOnce) {
  const test::TemporaryFolder folder;
  test::Bytes model(3'000'000);
  std::ranges::generate(model, std::mt19937(3));
  test::WriteFile(folder.Path() / "file", model);
  dng_file_stream file(folder.Path() / "file");
  ASSERT_EQ(file.Length(), model.size());
  dng_sub_stream window = file.Window(1000, model.size() - 2000);
  dng_stream memory(model.data(), model.size());
  for (dng_stream* stream : std::initializer_list<dng_stream*>{&file, &window, &memory}) {
    ASSERT_TRUE(stream->ReadsConcurrently());
    // A window keeps the file's positions: it starts at 1000, and its Length() is where it ends,
    // so the difference is the number of bytes to read.
    const uint64_t first = stream->FirstPosition();
    test::Bytes read(stream->Length() - first);
    constexpr size_t kPart = 100'003;
    // The count rounds up so that the shorter last part is read too: 3,000,000 bytes make 30
    // parts, the last of 99,913. The parts don't overlap in `read`, so the threads need no lock
    // for it.
    ParallelFor(8, nullptr, static_cast<uint32_t>((read.size() + kPart - 1) / kPart), [&](uint32_t part, uint32_t) {
      const size_t at = part * kPart;
      stream->GetConcurrently(first + at, std::span(read).subspan(at, std::min(kPart, read.size() - at)));
    });
    EXPECT_TRUE(std::ranges::equal(read, std::span(model).subspan(first, read.size())));
    test::Bytes two(2);
    EXPECT_RAISES(kErrorEndOfFile, stream->GetConcurrently(stream->Length() - 1, two));
    // Concurrent reads leave the shared position alone; otherwise threads would disturb each
    // other.
    EXPECT_EQ(stream->Position(), first);
  }
  test::Bytes one(1);
  // The file has a byte at 999, but the window starts one later.
  EXPECT_RAISES(kErrorEndOfFile, window.GetConcurrently(999, one));

  // A stream whose storage moves a position, or that holds bytes still to be written, reads in order only.
  dng_memory_stream unwritten;
  unwritten.Put(model.data(), 10);
  EXPECT_FALSE(unwritten.ReadsConcurrently());
  EXPECT_RAISES(kErrorProgram, unwritten.GetConcurrently(0, one));
  unwritten.Flush();
  EXPECT_FALSE(unwritten.ReadsConcurrently());
  EXPECT_FALSE(unwritten.SubStream(0, 10).ReadsConcurrently());
}

TEST(Stream, ThreadsReadABlockOfAFileAsItIsReadInOrder) {
  const test::TemporaryFolder folder;
  test::Bytes model(7'000'001);
  std::ranges::generate(model, std::mt19937(4));
  test::WriteFile(folder.Path() / "file", model);
  dng_memory_stream inMemory;
  inMemory.Put(model.data(), model.size());
  inMemory.Flush();
  for (const uint32_t threads : {1u, 3u, 8u}) {
    zv_host host;
    host.SetThreadCount(threads);
    dng_file_stream file(folder.Path() / "file");
    for (dng_stream* stream : std::initializer_list<dng_stream*>{&file, &inMemory}) {
      // Skips 5 bytes in front and 1 at the end. The memory stream can't be read concurrently, as
      // the test above shows, so it has to give the same bytes in another way.
      const std::unique_ptr<dng_memory_block> block = ReadOnThreads(host, *stream, 5, model.size() - 6);
      EXPECT_TRUE(std::equal(model.begin() + 5, model.end() - 1, block->Buffer<uint8_t>())) << threads;
    }
    // 5 + size - 4 is one byte past the end.
    EXPECT_RAISES(kErrorEndOfFile, ReadOnThreads(host, file, 5, model.size() - 4));
  }
}

TEST(Stream, ReadHintLastsForItsScope) {
  dng_memory_stream stream;
  stream.PutZeros(3'000'000);
  {
    const dng_stream_read_buffer_hint hint(stream, DefaultAllocator(), 0, 1536 * 1024);
    // The buffer is half of the hinted 1536 KiB, so two fills cover the range.
    EXPECT_EQ(stream.BufferSize(), 768U * 1024);
  }
  EXPECT_EQ(stream.BufferSize(), dng_stream::kSmallBufferSize);
}

template <class Result, class... Stored>
Result ReadTag(Result (dng_stream::*read)(uint32_t), TagType type, Stored... values) {
  // The arguments must have the exact width of the tag's type, such as int16_t for a short or two
  // 32-bit values for a rational, because they are stored as they come and the position is checked
  // against one value's size.
  dng_memory_stream stream;
  stream.SetBigEndian();
  (stream.PutValue(values), ...);
  stream.SetReadPosition(0);
  const Result result = (stream.*read)(type);
  EXPECT_EQ(stream.Position(), TagTypeSize(type));
  return result;
}

TEST(Stream, ConvertsTagValuesBetweenTypes) {
  // -2.5 rounds away from zero. In the lines below, values outside the target's range go to its
  // nearest end, and NaN and a zero denominator give 0.
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_int32, kTypeSRational, -5, 2), -3);
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_int32, kTypeLong, UINT32_MAX), INT32_MAX);
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_uint32, kTypeLong, UINT32_MAX), UINT32_MAX);
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_uint32, kTypeSShort, int16_t{-1}), 0U);
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_uint32, kTypeFloat, NAN), 0U);
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_real64, kTypeRational, 1, 0), 0);
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_urational, kTypeDouble, 0.333333), dng_urational(3333, 10'000));
  // The magnitude 2^31 does not fit int32_t, so the sign has to be dropped in unsigned arithmetic.
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_urational, kTypeSRational, INT32_MIN, -3), dng_urational(1U << 31, 3));
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_urational, kTypeSRational, -1, 3), dng_urational(0, 1));
  // The larger value gets the denominator 1000, where 0.333333 got 10,000.
  EXPECT_EQ(ReadTag(&dng_stream::TagValue_srational, kTypeFloat, -2500.5F), dng_srational(-2'500'500, 1000));
}

}  // namespace
