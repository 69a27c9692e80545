#include "ingest/raw_completion.h"

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/opcode_list_watch.h"
#include "raw/camera_data/built_in_profiles.h"
#include "raw/dng/original_file.h"
#include "raw/file_info.h"
#include "stages/noise/noise_curves.h"

namespace {

void ReadBlocksAndWhite(zv_host& host, dng_stream& stream, zv_info& info, zv_negative& negative) {
  dng_shared& shared = *info.fShared;
  // A block that lies beyond the file must not keep the picture from opening.
  for (TagLocation* block : {&shared.fMakerNote, &shared.fIPTC, &shared.fXMP}) {
    if (!host.NeedsMetadata() || block->fOffset + block->fCount > stream.Length()) *block = {};
  }
  // The white balance counts as metadata there, but the pixels need it too.
  zv_host everything(&host.Allocator(), host.Sniffer());
  negative.PostParse(everything, stream, info);
}

void ReadSidecar(zv_host& host, zv_negative& negative) {
  const auto sidecar = host.ReadSidecarXMP();
  if (!sidecar || (negative.Source() == SourceKind::kDNG && host.IgnoreDNGSidecars())) return;

  // A DNG is edited in place, so a sidecar that is older than it is out of date.
  const bool isNewer = host.SidecarModificationTime() >= host.RawFileModificationTime();
  if (isNewer || negative.Source() != SourceKind::kDNG) {
    negative.Metadata().SetXMP(host, sidecar->Span(), /*inSidecar=*/true, isNewer);
  }
}

}  // namespace

void CompleteRawDescription(zv_host& host, dng_stream& stream, zv_info& info, zv_negative& negative) {
  if (info.fShared) ReadBlocksAndWhite(host, stream, info, negative);
  if (host.NeedsMetadata()) ReadSidecar(host, negative);
  negative.ApplySensorPixelPitch();
  if (!negative.NoiseProfile().IsValidForNegative(negative)) InstallBuiltinNoiseProfile(negative);

  if (negative.Source() == SourceKind::kDNG) {
    AddBuiltInCameraProfiles(negative, kNoCameraCode);
  } else if (host.KeepOriginalData()) {
    negative.SetOriginalRawFileData(PackOriginalFile(host, stream));
    if (!host.fFilePath.IsEmpty()) negative.SetOriginalRawFileName(zv_file(host.fFilePath).Name());
  }
}

void BuildRawImages(zv_host& host, zv_negative& negative) {
  if (!negative.IsPreview()) negative.ValidateRawImageDigest(host);
  if (host.fFourColorBayer) negative.SetFourColorBayer();
  const zv_opcode_list_watch watches[] = {
      {negative, negative.OpcodeList1()}, {negative, negative.OpcodeList2()}, {negative, negative.OpcodeList3()}};
  negative.BuildStage2Image(host);
  host.SniffForAbort();
  negative.BuildStage3Image(host, host.fStage3Plane);
}
