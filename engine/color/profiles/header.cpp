/*
 * Reads and writes the header of a profile, and computes the digest that serves as its ID. One
 * function visits the fields in file order and both directions use it, so a field added or moved
 * there changes reading and writing together.
 */
#include "color/profiles/header.h"

#include <tuple>

#include "color/core/stream.h"

namespace {

/// Visits every number in the order of the file.
template <class Header, class Visit>
void ForEachField(Header& h, Visit visit) {
  const auto numbers = [&](auto&... fields) { (visit(fields), ...); };
  const auto array = [&](auto& fields) { std::apply(numbers, fields); };
  numbers(h.fSize, h.fCMM, h.fVersion, h.fClass, h.fSpace, h.fConnection);
  array(h.fDate);
  numbers(h.fMagic, h.fPlatform, h.fFlags, h.fManufacturer, h.fModel, h.fAttributes, h.fIntent);
  array(h.fIlluminant);
  numbers(h.fCreator);
  array(h.fID.data);
  array(h.fReserved);
}

}  // namespace

HuxProfileHeader HuxProfileHeader::Read(HuxStream& stream) {
  HuxProfileHeader header;
  // The field's own type sets how many bytes are read.
  ForEachField(header, [&]<class T>(T& field) { field = stream.Read<T>(); });
  return header;
}

void HuxProfileHeader::Write(HuxWriteStream& stream) const {
  ForEachField(*this, [&](auto field) { stream.Write(field); });
}

dng_fingerprint HuxComputeProfileID(std::span<const uint8_t> profile) {
  HuxStream stream(profile, HuxResult::kBadProfile);
  HuxProfileHeader header = HuxProfileHeader::Read(stream);
  // The cleared fields are hashed as zeros, not left out.
  header.fFlags = 0;
  header.fIntent = {};
  header.fID = {};
  HuxWriteStream cleared;
  header.Write(cleared);

  dng_md5_printer printer;
  printer.Process(cleared.Bytes());
  printer.Process(stream.ReadBytes(stream.BytesLeft()));
  return printer.Result();
}
