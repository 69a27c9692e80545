/*
 * Hands out bands of the line count asked for from strips of other heights. A band that lies
 * wholly in the present strip is passed on without a copy; otherwise lines are gathered in fBytes,
 * and fLinesHeld keeps the progress until the next strip arrives.
 */
#include "jpeg/encode/buffered_reader.h"

namespace ZQJPEG::Impl {

JPEGBufferedContentReader::JPEGBufferedContentReader(const Frame& frame, uint32_t bandHeight)
    : fWidth(frame.width),
      fChannelCount(frame.componentCount),
      fBytes(size_t{fWidth} * fChannelCount * bandHeight),
      fBand{.columnStep = 1, .rowStep = int32_t(fWidth * fChannelCount), .planeCount = uint8_t(fChannelCount)} {
  // Channels alternate line by line: at width 100 with three channels, the planes start at 0, 100
  // and 200 and rows are 300 apart.
  for (uint32_t k = 0; k < fChannelCount; ++k) fBand.planes[k] = &fBytes[size_t{k} * fWidth];
}

void JPEGBufferedContentReader::SetStrip(const ZQJPEGImageContent& content, uint32_t height) {
  fStrip = content;
  fStripLinesLeft = height;
  fLinesReceived += height;
}

ZQJPEGImageContent JPEGBufferedContentReader::TakeFromStrip(uint32_t count) {
  const ZQJPEGImageContent lines = fStrip;
  fStripLinesLeft -= count;
  if (fStripLinesLeft > 0) fStrip = Advanced(fStrip, count);
  return lines;
}

std::optional<ZQJPEGImageContent> JPEGBufferedContentReader::GetRows(uint32_t count) {
  if (fLinesHeld == 0 && fStripLinesLeft >= count) return TakeFromStrip(count);

  for (; fLinesHeld < count; ++fLinesHeld) {
    if (fStripLinesLeft == 0) return std::nullopt;
    const ZQJPEGImageContent source = TakeFromStrip(1);
    const ZQJPEGImageContent target = Advanced(fBand, fLinesHeld);
    for (uint32_t k = 0; k < fChannelCount; ++k) {
      for (uint32_t x = 0; x < fWidth; ++x) target.planes[k][x] = source.planes[k][ptrdiff_t{source.columnStep} * x];
    }
  }
  // The gathered band is overwritten by the next one gathered, so it must be used before then.
  fLinesHeld = 0;
  return fBand;
}

}  // namespace ZQJPEG::Impl
