/*
 * Moves a block of samples between heap memory, a slot in the scratch file and a single value,
 * with fState telling which of them is current. Lock fetches the samples, and the last Unlock of a
 * written tile tests whether they have shrunk to one value. WriteOut empties the memory again,
 * saving or dropping the contents as the state demands. Memory, slot, constant and lock count
 * change under fMutex, while fState is atomic so that it can be peeked at without it.
 */
#include "foundation/scratch/scratch_tile.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/scratch/scratch.h"

namespace {

using Layout = zv_scratch_tile::Layout;

/// Calls `function` with the memory as an array of unsigned samples of the layout's size.
template <typename Function>
auto WithSamples(dng_memory_block& memory, const Layout& layout, Function function) {
  if (layout.sampleSize == 1) return function(memory.Buffer<uint8_t>());
  if (layout.sampleSize == 2) return function(memory.Buffer<uint16_t>());
  return function(memory.Buffer<uint32_t>());
}

// Indices in samples, so 3 rows of 5 columns with a row step of 32 give 0, 4, 64 and 68. Rows and
// columns must be at least 1, or the subtractions wrap around.
std::array<size_t, 4> Corners(const Layout& layout) {
  const size_t lastRow = size_t{layout.rows - 1} * layout.rowStep;
  return {0, layout.columns - 1, lastRow, lastRow + layout.columns - 1};
}

/// With four different corners, a tile that is only partly filled is told from a uniform one at a glance.
template <typename Sample>
void MarkCorners(Sample* samples, const Layout& layout) {
  // In a tile of one row or column some corners coincide and the later marker wins: a single
  // column ends up with 2 at the top and 4 at the bottom, which still differ.
  Sample marker = 0;
  for (const size_t corner : Corners(layout)) samples[corner] = ++marker;
}

template <typename Sample>
std::optional<uint32_t> UniformValue(const Sample* samples, const Layout& layout) {
  const Sample first = samples[0];
  // Most varied tiles are rejected here after four comparisons, before the full scan.
  if (std::ranges::any_of(Corners(layout), [&](size_t corner) { return samples[corner] != first; })) return {};
  for (uint32_t row = 0; row < layout.rows; ++row, samples += layout.rowStep) {
    Sample difference = 0;
    // XOR gives zero for equal samples and OR collects the rest: 5 against 7 leaves 2, so the row
    // is not uniform. The padding after the last column is not looked at.
    for (uint32_t column = 0; column < layout.columns; ++column) difference |= samples[column] ^ first;
    if (difference != 0) return {};
  }
  return first;
}

void Fill(dng_memory_block& memory, const Layout& layout, uint32_t value) {
  WithSamples(memory, layout, [&]<typename Sample>(Sample* samples) {
    std::fill_n(samples, size_t{layout.rows} * layout.rowStep, static_cast<Sample>(value));
  });
}

}  // namespace

zv_scratch_tile::zv_scratch_tile(const Layout& layout, std::shared_ptr<zv_scratch> scratch)
    : fLayout(layout),
      fByteSize(SafeUnsignedMult(layout.rows, layout.rowStep, layout.sampleSize)),
      fScratch(std::move(scratch)) {
  // WithSamples takes whatever is neither 1 nor 2 for 4 bytes, so other sizes must be stopped
  // here.
  Require(layout.sampleSize == 1 || layout.sampleSize == 2 || layout.sampleSize == 4, "Unsupported sample size");
}

zv_scratch_tile::~zv_scratch_tile() {
  // The scratch system may be writing the tile out just now.
  const std::lock_guard lock(fMutex);
  FreeMemory();
  FreeSlot();
}

void* zv_scratch_tile::Lock(dng_memory_allocator& allocator, bool forWriting) {
  const std::lock_guard lock(fMutex);
  // A tile that has just been fetched does not count as used again; a Lock that finds the memory
  // still there does.
  fUsedAgain = fMemory != nullptr;
  if (!fMemory) BringIntoMemory(allocator);
  // Comes after BringIntoMemory, which still needs the old state and slot to fetch the contents.
  // From here on the slot would be out of date. Writing also cancels an earlier discardable mark.
  if (forWriting) {
    fState = State::kWriting;
    FreeSlot();
  }
  // Locks nest, and the first one makes the tile own itself, so a borrower may hold a bare pointer
  // even if all other owners let go.
  if (fLockCount++ == 0) fSelfWhileLocked = shared_from_this();
  return fMemory->Buffer();
}

void zv_scratch_tile::Unlock() {
  std::shared_ptr<zv_scratch_tile> self;  // May be the last reference, so it goes after the lock.
  const std::lock_guard lock(fMutex);
  if (--fLockCount > 0) return;
  self = std::move(fSelfWhileLocked);
  if (fState == State::kWriting || fState == State::kWritingDiscardable) CheckUniform();
  // Also reached by a constant tile that was locked just for reading: its filled memory is a
  // temporary copy of fConstant.
  if (fState == State::kConstant) FreeMemory();
}

// Either the tile ends up with filled, admitted memory or it is left without any and the charge is
// refunded. fMemory is set last, by a move that cannot fail.
void zv_scratch_tile::BringIntoMemory(dng_memory_allocator& allocator) {
  const uint32_t size = zv_scratch::Settings().MemorySizeFor(fByteSize);
  if (fScratch) fScratch->Charge(size);
  try {
    auto memory = allocator.Allocate(size);
    FillMemory(*memory);
    if (fScratch) fScratch->Admit(*this, size);
    fMemory = std::move(memory);
  } catch (...) {
    if (fScratch) fScratch->Refund(size);
    throw;
  }
}

// Chooses the source by state. A tile without memory is kSaved, kConstant or kUndefined, so what
// passes the first two lines has no contents yet.
void zv_scratch_tile::FillMemory(dng_memory_block& memory) const {
  if (fState == State::kSaved) return fScratch->File().Read(*fSlot, memory.Span().first(fByteSize));
  if (fState == State::kConstant) return Fill(memory, fLayout, fConstant);
  // Pixels that a damaged file never supplies must not show what the heap held before.
  if (!memory.StartsZeroed()) std::memset(memory.Buffer(), 0, fByteSize);
  WithSamples(memory, fLayout, [this](auto* samples) { MarkCorners(samples, fLayout); });
}

void zv_scratch_tile::CheckUniform() {
  const auto value = WithSamples(*fMemory, fLayout, [this](auto* samples) { return UniformValue(samples, fLayout); });
  if (value) {
    // A uniform tile becomes kConstant even if it was marked discardable, since one value costs
    // nothing to keep.
    fConstant = *value;
    fState = State::kConstant;
  } else {
    fState = fState == State::kWriting ? State::kModified : State::kDiscardable;
  }
}

// Gives up the memory of an unlocked tile; borrowers would be left with dangling pointers. A tile
// that is already kSaved needs no second transfer.
void zv_scratch_tile::WriteOut() {
  if (fState == State::kDiscardable) fState = State::kUndefined;
  if (fState == State::kModified) {
    // If the write raises, the state is still kModified and the memory is still held, so no
    // samples are lost.
    fSlot = fScratch->File().Write(fMemory->Span().first(fByteSize), zv_scratch::Settings().SlotSizeFor(fByteSize));
    fState = State::kSaved;
  }
  FreeMemory();
}

void zv_scratch_tile::FreeMemory() {
  // Dismiss needs the tile and its logical size, so it goes before the reset.
  if (fMemory && fScratch) fScratch->Dismiss(*this, fMemory->LogicalSize());
  fMemory.reset();
}

void zv_scratch_tile::FreeSlot() {
  if (fSlot) fScratch->File().Free(*fSlot);
  fSlot.reset();
}

// A constant tile is copied as its value and an undefined one stays undefined, both without
// memory. Otherwise the samples are copied, and the copy's own Unlock decides its state, so it
// never inherits a discardable mark.
std::shared_ptr<zv_scratch_tile> zv_scratch_tile::Clone(dng_memory_allocator& allocator) {
  auto copy = std::make_shared<zv_scratch_tile>(fLayout, fScratch);
  if (const auto constant = GetConstant()) {
    copy->SetConstant(*constant);
  } else if (IsDefined()) {
    const auto unlock = [](zv_scratch_tile* tile) { tile->Unlock(); };
    const void* samples = Lock(allocator, false);
    // Created after Lock has succeeded, so this tile is unlocked exactly once, even when locking
    // the copy raises.
    const std::unique_ptr<zv_scratch_tile, decltype(unlock)> locked(this);
    std::memcpy(copy->Lock(allocator, true), samples, fByteSize);
    copy->Unlock();
  }
  return copy;
}

std::optional<uint32_t> zv_scratch_tile::GetConstant() const {
  // A cheap refusal without the mutex. The state is tested again below because it may change
  // before the mutex is taken, and fConstant may be read only under it.
  if (!IsConstant()) return std::nullopt;
  const std::lock_guard lock(fMutex);
  return IsConstant() ? std::optional(fConstant) : std::nullopt;
}

void zv_scratch_tile::SetConstant(uint32_t value) {
  const std::lock_guard lock(fMutex);
  // Cuts the value to the sample size, as UniformValue would report it: with 1-byte samples the
  // shift is 24, the mask 0xFF, and 0x1FF becomes 0xFF.
  value &= UINT32_MAX >> (32 - 8 * fLayout.sampleSize);
  if (IsConstant() && fConstant == value) return;
  fConstant = value;
  FreeSlot();
  if (fLockCount == 0) {
    FreeMemory();
    fState = State::kConstant;
  } else {
    // Whoever holds the lock may write more; the last Unlock finds out.
    Fill(*fMemory, fLayout, value);
    // A constant tile locked for reading stays constant, since its memory and fConstant agree
    // again.
    if (!IsConstant()) fState = State::kWriting;
  }
}

void zv_scratch_tile::MarkDiscardable(bool discard) {
  const std::lock_guard lock(fMutex);
  switch (fState.load()) {
    case State::kWriting:
    case State::kWritingDiscardable: fState = discard ? State::kWritingDiscardable : State::kWriting; break;
    case State::kModified:
    case State::kDiscardable: fState = discard ? State::kDiscardable : State::kModified; break;
    // Marking a saved tile gives up its slot at once. Without memory the contents are gone and the
    // tile is undefined; with memory they last until WriteOut.
    case State::kSaved:
      if (!discard) break;
      fState = fMemory ? State::kDiscardable : State::kUndefined;
      FreeSlot();
      break;
    case State::kUndefined:
    case State::kConstant: break;
  }
}

zv_memory_usage zv_scratch_tile::MemoryUsage() const {
  const std::lock_guard lock(fMutex);
  // These states may still need a slot when they are written out; discardable ones will not.
  const bool unsaved = fState == State::kModified || fState == State::kWriting;
  return {.fBookkeepingBytes = sizeof *this,
          .fMemoryBytes = fMemory ? fMemory->LogicalSize() : 0,
          .fDiskBytes = fSlot ? fSlot->size : 0,
          .fReservedDiskBytes = unsaved ? zv_scratch::Settings().SlotSizeFor(fByteSize) : 0};
}
