/*
 * Holds one stage's opcodes in running order and moves them between memory and the big-endian
 * stored form. Parse reads a count and then, for each opcode, its ID, leaving the rest to the
 * host's maker. FingerprintToStream writes the same layout, and Spool puts it into a block. A
 * private opcode marks the list as one to apply and not to save.
 */
#include "negative/opcodes/opcode_list.h"

#include <algorithm>

#include "foundation/host/host.h"
#include "foundation/streams/memory_stream.h"

// Leaving out the optional opcodes gives the version that suffices for readers that skip them.
uint32_t dng_opcode_list::MinVersion(bool includeOptional) const {
  uint32_t version = kDNGVersionNone;
  for (const auto& opcode : fOpcodes) {
    if (includeOptional || !opcode->Optional()) version = std::max(version, opcode->MinVersion());
  }
  return version;
}

void dng_opcode_list::Append(std::unique_ptr<dng_opcode> opcode) {
  if (opcode->ID() == kOpcodePrivate) fAlwaysApply = true;
  opcode->SetStage(fStage);
  fOpcodes.push_back(std::move(opcode));
}

// The mark goes too, so a list that is filled again can be saved.
void dng_opcode_list::Clear() {
  fOpcodes.clear();
  fAlwaysApply = false;
}

void dng_opcode_list::Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  // By index, because an opcode may append others.
  for (uint32_t i = 0; i < Count(); ++i) {
    if (Entry(i).AboutToApply(host, negative)) Entry(i).Apply(host, negative, image);
  }
}

void dng_opcode_list::Parse(dng_host& host, dng_stream& stream, uint32_t byteCount, uint64_t offset) {
  Clear();
  const TempBigEndian order(stream);
  stream.SetReadPosition(offset);
  for (uint32_t left = stream.Get_uint32(); left > 0; --left) {
    const uint32_t id = stream.Get_uint32();
    Append(host.Make_dng_opcode(id, stream));
  }
  // An opcode that took too few or too many bytes would shift everything after it, so the end must
  // match exactly.
  RequireFormat(stream.Position() == offset + byteCount, "Error parsing opcode list");
}

std::unique_ptr<dng_memory_block> dng_opcode_list::Spool(dng_host& host) const {
  if (IsEmpty()) return nullptr;
  Require(!fAlwaysApply, "This opcode list cannot be saved");

  // Without private opcodes, the fingerprint covers exactly the stored form.
  dng_memory_stream stream(host.Allocator());
  stream.SetBigEndian();
  FingerprintToStream(stream);
  stream.Flush();
  return stream.AsMemoryBlock(host.Allocator());
}

void dng_opcode_list::FingerprintToStream(dng_stream& stream) const {
  if (IsEmpty()) return;
  stream.Put_uint32(Count());
  for (const auto& opcode : fOpcodes) {
    stream.Put_uint32(opcode->ID());
    stream.Put_uint32(opcode->MinVersion());
    stream.Put_uint32(opcode->Flags());
    if (opcode->ID() != kOpcodePrivate) opcode->PutData(stream);
  }
}
