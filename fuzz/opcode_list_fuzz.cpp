/*
 * Parses an opcode list from the input, spools it back out unless the list must always be applied,
 * then runs it over a small constant image; a dng_exception counts as a normal end.
 */
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "negative/negative.h"

// The first byte chooses the stage, the host and the image; the rest is the list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  try {
    dng_host plainHost;
    zv_host engineHost;
    engineHost.SetThreadCount(1);
    dng_host& host = data[0] & 0x40 ? engineHost : plainHost;
    dng_stream stream(data, size);
    // For a first byte of 0x41 (65), 65 % 3 is 2, so the stage is 3, with engineHost and three
    // 16-bit planes.
    dng_opcode_list list(1 + data[0] % 3);
    list.Parse(host, stream, static_cast<uint32_t>(size - 1), 1);
    if (!list.AlwaysApply()) list.Spool(host);

    const uint32_t planes = list.Stage() == 3 ? 3 : 1;
    const auto negative = host.Make_dng_negative();
    negative->SetColorChannels(3);
    auto image = host.Make_dng_image({0, 0, 24, 32}, planes, data[0] & 0x80 ? PixelType::kFloat : PixelType::kUint16);
    image->SetConstant(0x3F004000, image->Bounds());
    host.ApplyOpcodeList(list, *negative, image);
  } catch (const dng_exception&) {
  }
  return 0;
}
