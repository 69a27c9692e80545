// What a host makes for the readers of a file.

#include "foundation/host/engine_host.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/bad_pixels.h"
#include "negative/opcodes/gain_map.h"
#include "negative/opcodes/mapping_opcodes.h"
#include "negative/opcodes/radial_vignette.h"
#include "negative/opcodes/warp_opcodes.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"

std::unique_ptr<dng_exif> dng_host::Make_dng_exif() { return std::make_unique<dng_exif>(); }

// The constructor of dng_metadata asks its host for the record, so the kind of host decides which
// EXIF class a negative starts with.
std::unique_ptr<dng_exif> zv_host::Make_dng_exif() { return std::make_unique<zv_exif>(); }

// Even a plain host makes the zv_ type here, unlike for the EXIF record and the IFD.
std::unique_ptr<dng_shared> dng_host::Make_dng_shared() { return std::make_unique<zv_shared>(); }

std::unique_ptr<dng_ifd> dng_host::Make_dng_ifd() { return std::make_unique<dng_ifd>(); }

std::unique_ptr<dng_ifd> zv_host::Make_dng_ifd() { return std::make_unique<zv_ifd>(); }

// Goes through zv_negative's own Make, so a negative from a plain host is a zv_negative too.
std::unique_ptr<dng_negative> dng_host::Make_dng_negative() { return zv_negative::Make(*this); }

// The caller supplies the ID, and the chosen class builds itself from the stream. A new opcode
// needs a case here, or it ends up as dng_opcode_Unknown.
std::unique_ptr<dng_opcode> dng_host::Make_dng_opcode(uint32_t opcodeID, dng_stream& stream) {
  switch (opcodeID) {
    case kOpcodeWarpRectilinear: return std::make_unique<dng_opcode_WarpRectilinear>(stream);
    case kOpcodeWarpFisheye: return std::make_unique<dng_opcode_WarpFisheye>(stream);
    case kOpcodeFixVignetteRadial: return std::make_unique<dng_opcode_FixVignetteRadial>(stream);
    case kOpcodeFixBadPixelsConstant: return std::make_unique<dng_opcode_FixBadPixelsConstant>(stream);
    case kOpcodeFixBadPixelsList: return std::make_unique<dng_opcode_FixBadPixelsList>(stream);
    case kOpcodeTrimBounds: return std::make_unique<dng_opcode_TrimBounds>(stream);
    case kOpcodeMapTable: return std::make_unique<dng_opcode_MapTable>(stream);
    case kOpcodeMapPolynomial: return std::make_unique<dng_opcode_MapPolynomial>(stream);
    case kOpcodeGainMap: return std::make_unique<dng_opcode_GainMap>(stream);
    case kOpcodeDeltaPerRow: return std::make_unique<dng_opcode_DeltaPerRow>(stream);
    case kOpcodeDeltaPerColumn: return std::make_unique<dng_opcode_DeltaPerColumn>(stream);
    case kOpcodeScalePerRow: return std::make_unique<dng_opcode_ScalePerRow>(stream);
    case kOpcodeScalePerColumn: return std::make_unique<dng_opcode_ScalePerColumn>(stream);
    // An ID without a case is not an error at this point. This class is handed the ID as well,
    // because its type alone cannot tell which opcode it stands for.
    default: return std::make_unique<dng_opcode_Unknown>(*this, opcodeID, stream);
  }
}

// The image is passed as a reference to its owning pointer, so the list can put another image in
// its place. Do not hold a plain pointer to the old image across this call.
void dng_host::ApplyOpcodeList(dng_opcode_list& list, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  list.Apply(*this, negative, image);
}
