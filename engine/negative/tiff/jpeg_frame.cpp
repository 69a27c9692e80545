/*
 * Finds the frame header of a JPEG stream without decoding it, and says why a frame with such a
 * header cannot be decoded. FindJPEGFrame steps from marker to marker, skipping segments by their
 * length, until it meets a frame header or has to give up. Its result can go to UnreadJPEGCoding,
 * which returns an empty string for a frame it has no objection to.
 */
#include "negative/tiff/jpeg_frame.h"

#include "foundation/streams/stream.h"
#include "jpeg/common/format.h"

using namespace ZQJPEG;

namespace {

// DHT, JPG and DAC have codes inside the SOF range but start no frame.
bool IsFrameMarker(uint8_t marker) {
  const bool isStartOfFrame = marker >= kMarkerSOF0 && marker <= kMarkerSOF15 && marker != kMarkerDHT &&
                              marker != kMarkerJPG && marker != kMarkerDAC;
  // A hierarchical stream's progression is given in a segment of the same fields.
  return isStartOfFrame || marker == kMarkerDHP;
}

bool IsBareMarker(uint8_t marker) {
  return marker == kMarkerSOI || marker == kMarkerTEM || (marker >= kMarkerRST0 && marker <= kMarkerRST7);
}

}  // namespace

std::optional<JPEGFrame> FindJPEGFrame(dng_stream& stream, uint64_t end, bool trustFirstByte) {
  // JPEG fields are big-endian, whatever byte order the surrounding file uses.
  const TempBigEndian bigEndian(stream);
  const auto has = [&](uint64_t bytes) { return stream.Position() + bytes <= end; };

  // Only the first prefix may be excused; from the second marker on it is checked.
  for (bool checkPrefix = trustFirstByte; has(2); checkPrefix = true) {
    if (stream.Get_uint8() != kMarkerPrefix && checkPrefix) break;
    uint8_t marker = stream.Get_uint8();
    // Any number of fill bytes may stand before a marker.
    while (marker == kMarkerPrefix && has(1)) marker = stream.Get_uint8();
    if (IsBareMarker(marker)) continue;
    if (marker < kMarkerSOF0 || marker == kMarkerPrefix || marker == kMarkerEOI || marker == kMarkerSOS || !has(2)) {
      break;
    }

    const uint32_t length = stream.Get_uint16();
    if (IsFrameMarker(marker)) {
      // Precision, height, width and component count take 1 + 2 + 2 + 1 bytes.
      if (!has(6)) break;
      const uint32_t precision = stream.Get_uint8();
      const uint32_t height = stream.Get_uint16();
      const uint32_t width = stream.Get_uint16();
      return JPEGFrame{marker, precision, height, width, stream.Get_uint8()};
    }
    // The length includes its own two bytes, so 67 leaves 65 to skip, and anything below 2 would
    // wrap around in the subtraction.
    if (length < 2 || !has(length - 2)) break;
    stream.Skip(length - 2);
  }
  return std::nullopt;
}

std::string UnreadJPEGCoding(const JPEGFrame& frame, std::string_view what) {
  const std::string data(what);
  // The frame markers count their processes: bit 2 is the hierarchical mode, 3 in the two low bits lossless coding,
  // and bit 3 arithmetic coding.
  const uint8_t process = frame.fMarker - kMarkerSOF0;
  // The order decides the wording when several apply: process 11 is both lossless and
  // arithmetic-coded, and is reported as lossless.
  if (frame.fMarker == kMarkerDHP || (process & 4) != 0) return "Hierarchical JPEG " + data + " are not supported";
  if ((process & 3) == 3) return "Lossless JPEG " + data + " are not supported";
  if ((process & 8) != 0) return "Arithmetic-coded JPEG " + data + " are not supported";
  if (frame.fPrecision != 8) {
    return "JPEG " + data + " of " + std::to_string(frame.fPrecision) + "-bit samples are not supported";
  }
  if (frame.fHeight == 0) return "JPEG " + data + " that give their height after the first scan are not supported";
  if (frame.fComponents > kMaxComponents) {
    return "JPEG " + data + " of " + std::to_string(frame.fComponents) + " components are not supported";
  }
  return {};
}
