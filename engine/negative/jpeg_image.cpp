#include "negative/jpeg_image.h"

#include "foundation/core/errors.h"
#include "foundation/host/parallel_for.h"

dng_fingerprint dng_jpeg_image::FindDigest(dng_host& host) const {
  std::vector<dng_fingerprint> digests(fTiles.size());
  ParallelFor(host, static_cast<uint32_t>(fTiles.size()), [&](uint32_t tile, uint32_t) {
    Require(fTiles[tile] != nullptr, "Missing JPEG tile");
    digests[tile] = FingerprintOf(fTiles[tile]->Span());
  });
  if (fJPEGTables) digests.push_back(FingerprintOf(fJPEGTables->Span()));

  dng_md5_printer printer;
  for (const dng_fingerprint& digest : digests) printer.Process(digest);
  return printer.Result();
}
