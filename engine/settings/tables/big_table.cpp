/*
 * Turns colour tables into bytes, text and XMP properties and back, and lets tables of equal
 * content share one copy. Input goes from base 85 text to the compressed binary form to the
 * serialised stream, which the subclass parses in ReadData. Adopt then digests the result,
 * exchanges it for the cached copy if there is one, and keeps the fingerprint. Writing takes the
 * reverse path, starting at Put.
 */
#include "settings/tables/big_table.h"

#include <zlib.h>

#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/streams/md5_stream.h"
#include "foundation/streams/memory_stream.h"
#include "metadata/xmp/xmp.h"
#include "settings/tables/base85.h"
#include "settings/tables/table_cache.h"

namespace {

/// No valid table is longer when serialised.
constexpr uint32_t kMaxSerializedLength = 256 * 1024;
constexpr size_t kLengthSize = sizeof(uint32_t);

// Each kind has its own cache, so a fingerprint cannot bring back content of the other kind, which
// the subclasses would cast without a check.
dng_big_table_cache& Cache(BigTableKind kind) {
  static dng_big_table_cache caches[2];
  return caches[static_cast<size_t>(kind)];
}

std::string EmbeddedPath(const dng_fingerprint& fingerprint) { return "Table_" + fingerprint.ToUtf8HexString(); }

}  // namespace

// Clamps again after rounding because a limit need not be a whole hundredth: with a minimum of
// 0.333, 0.1 becomes 0.333, then 0.33, then 0.333. Without content the result is 1, so load the
// table before setting its amount.
void dng_big_table::SetAmount(double amount) {
  const auto limited = [this](double x) { return fData ? Clamp(x, fData->fMinAmount, fData->fMaxAmount) : 1; };
  fAmount = limited(std::round(limited(amount) * 100) / 100);
}

void dng_big_table::Adopt(std::shared_ptr<const dng_big_table_data> data) {
  dng_md5_printer_stream digest;
  data->Put(digest);
  const dng_fingerprint fingerprint = digest.Result();
  // The members change only from here on, so a failure while digesting or adding leaves the table
  // as it was.
  fData = Cache(TableKind()).Add(fingerprint, std::move(data));
  fFingerprint = fingerprint;
  fMissing = false;
}

bool dng_big_table::ExtractFromCache(const dng_fingerprint& fingerprint) {
  auto data = Cache(TableKind()).Extract(fingerprint);
  if (!data) return false;
  fData = std::move(data);
  fFingerprint = fingerprint;
  fMissing = false;
  return true;
}

void dng_big_table::GetStream(dng_stream& stream) { Adopt(ReadData(stream)); }

void dng_big_table::PutStream(dng_stream& stream) const {
  // The qualified call bypasses the override in dng_rgb_table, so that a table without effect at
  // amount 0 can still be written.
  Require(dng_big_table::IsValid(), TableKind() == BigTableKind::kLook ? "Invalid Look Table" : "Invalid RGB Table");
  fData->Put(stream);
}

bool dng_big_table::DecodeFromBinary(std::span<const uint8_t> bytes) {
  if (bytes.size() <= kLengthSize) return false;
  uLongf length = dng_stream(bytes).Get_uint32();
  // Bounds the allocation below. The largest look table takes 18432 * 12 + 40 = 221224 bytes, the
  // largest RGB cube 32768 * 6 + 44 = 196652.
  if (length > kMaxSerializedLength) return false;

  std::vector<uint8_t> serialized(length);
  const auto compressed = bytes.subspan(kLengthSize);
  if (uncompress(serialized.data(), &length, compressed.data(), compressed.size()) != Z_OK) return false;

  dng_stream stream(serialized.data(), length);
  try {
    GetStream(stream);
  } catch (const dng_exception& error) {
    if (error.ErrorCode() == kErrorEndOfFile) ThrowBadFormat("Table is cut short");
    throw;
  }
  return true;
}

std::vector<uint8_t> dng_big_table::EncodeAsBinary() const {
  dng_memory_stream stream;
  PutStream(stream);
  stream.Flush();
  const std::vector<uint8_t> serialized = stream.AsVector();

  uLongf length = compressBound(serialized.size());
  std::vector<uint8_t> bytes(kLengthSize + length);
  // Least significant byte first: a length of 300 is stored as 44, 1, 0, 0.
  for (size_t i = 0; i < kLengthSize; ++i) bytes[i] = static_cast<uint8_t>(serialized.size() >> (8 * i));
  if (compress(bytes.data() + kLengthSize, &length, serialized.data(), serialized.size()) != Z_OK) {
    ThrowDngError(kErrorMemoryFull);
  }
  bytes.resize(kLengthSize + length);
  return bytes;
}

bool dng_big_table::DecodeFromString(std::string_view text) { return DecodeFromBinary(DecodeBase85(text)); }

std::string dng_big_table::EncodeAsString() const { return EncodeBase85(EncodeAsBinary()); }

bool dng_big_table::ReadFromXMP(const dng_xmp& xmp, std::string_view ns, std::string_view path,
                                dng_big_table_storage& storage) {
  const std::optional<dng_fingerprint> fingerprint = xmp.GetFingerprint(ns, path);
  if (!fingerprint || fingerprint->IsNull()) return false;
  if (ExtractFromCache(*fingerprint) || storage.ReadTable(*this, *fingerprint)) return true;

  const std::optional<dng_string> text = xmp.GetString(ns, EmbeddedPath(*fingerprint));
  if (text && DecodeFromString(*text)) return true;

  storage.MissingTable(*fingerprint);
  SetMissing();
  return false;
}

void dng_big_table::WriteToXMP(dng_xmp& xmp, std::string_view ns, std::string_view path,
                               dng_big_table_storage& storage) const {
  if (!dng_big_table::IsValid()) return xmp.Remove(ns, path);
  xmp.SetFingerprint(ns, path, fFingerprint);
  const std::string embedded = EmbeddedPath(fFingerprint);
  // The name contains the fingerprint, so a property that already exists stands for the same
  // content and is not encoded again.
  if (!storage.WriteTable(*this, fFingerprint) && !xmp.Exists(ns, embedded)) xmp.Set(ns, embedded, EncodeAsString());
}
