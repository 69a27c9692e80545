/*
 * Passes a fixed set of buffers round between a decoder and a helper. A buffer's index goes from
 * the free list to Take, through Give into the full queue, to whichever thread puts the band, and
 * back to the free list. One mutex guards both lists and the finished flag, and is released while
 * a band is put.
 */
#include "raw/band_writer.h"

#include "foundation/core/errors.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"

BandWriter::BandWriter(dng_host& host, dng_image& image, uint64_t bandSamples, uint32_t plane)
    : fImage(image), fBandSamples(bandSamples), fPlane(plane) {
  for (uint32_t i = 0; i < kBuffers; ++i) {
    fBlocks[i] = host.Allocate(SafeUnsignedMult64(sizeof(uint16_t), bandSamples));
    fFree.push_back(i);
  }
}

BandWriter::FinishOnExit::~FinishOnExit() {
  const std::lock_guard lock(fWriter.fMutex);
  fWriter.fFinished = true;
  fWriter.fChanged.notify_all();
}

BandWriter::Band BandWriter::Take(const dng_rect& band) {
  Require(band.PixelCount() <= fBandSamples, "A band larger than the writer's buffers");
  std::unique_lock lock(fMutex);
  if (fFree.empty()) {
    // With one decoder and one helper the queue cannot be empty here: the helper holds at most one
    // of the four buffers, so at least three are queued.
    const Band oldest = fFull.front();
    fFull.pop_front();
    lock.unlock();
    Put(oldest);
    lock.lock();
    fFree.push_back(oldest.fBlock);
  }
  const uint32_t block = fFree.back();
  fFree.pop_back();
  return {{band, fPlane, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, fBlocks[block]->Buffer()}, block};
}

void BandWriter::Give(const Band& band) {
  const std::lock_guard lock(fMutex);
  fFull.push_back(band);
  fChanged.notify_one();
}

void BandWriter::PutAll(dng_abort_sniffer* sniffer) {
  std::unique_lock lock(fMutex);
  while (true) {
    fChanged.wait(lock, [&] { return !fFull.empty() || fFinished; });
    if (fFull.empty()) return;
    const Band band = fFull.front();
    fFull.pop_front();
    lock.unlock();
    dng_abort_sniffer::SniffForAbort(sniffer);
    Put(band);
    lock.lock();
    // Returned only after the put, or the next Take could hand out a buffer that is still being
    // read.
    fFree.push_back(band.fBlock);
  }
}

void BandWriter::Put(const Band& band) { fImage.Put(band.fPixels); }
