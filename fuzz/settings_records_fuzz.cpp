// The text lines and tables that stored settings hold. The first byte chooses the reader.

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "settings/digests/settings_digest.h"
#include "settings/params.h"

namespace {

void ParseLines(std::string_view text) {
  dng_string_list lines;
  // The last piece is appended before the loop sees npos, so "a\nb" gives two lines, "a\n" gives
  // "a" and an empty line, and empty text gives one empty line.
  for (size_t start = 0, end = 0; end != text.npos; start = end + 1) {
    end = text.find('\n', start);
    lines.Append(text.substr(start, end - start));
  }

  zv_params_snapshot snapshot;
  zv_adjust_params& adjust = snapshot.fAdjust;
  adjust.fFullBlur.Parse(text);
  adjust.fRedEye.Parse(lines);
  adjust.fRetouch.Parse(lines);
  adjust.fFrames.Parse(lines);
  adjust.fBlendLooks.ParseText(lines);
  ComputeSettingsFingerprint(snapshot, {});
}

void ReadTable(dng_big_table&& table, std::span<const uint8_t> bytes) {
  dng_stream stream(bytes);
  table.GetStream(stream);
  // A table that was read from the stream must decode from its own encoding. The trap is not an
  // exception, so the catch in the entry point cannot hide it.
  if (!table.DecodeFromString(table.EncodeAsString())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span bytes(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  try {
    switch (data[0] % 4) {
      case 0: ParseLines(text); break;
      case 1: ReadTable(dng_look_table(), bytes); break;
      case 2: ReadTable(dng_rgb_table(), bytes); break;
      // Arbitrary text may fail to decode, so the result is dropped here.
      default: dng_look_table().DecodeFromString(text);
    }
  } catch (const dng_exception&) {
  }
  return 0;
}
