#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "negative/opcodes/opcode.h"

/// The opcodes of one stage, in the order in which they run. Its stored form is big-endian in every file.
class dng_opcode_list {
 public:
  explicit dng_opcode_list(uint32_t stage) : fStage(stage) {}

  bool IsEmpty() const { return fOpcodes.empty(); }
  uint32_t Count() const { return static_cast<uint32_t>(fOpcodes.size()); }
  dng_opcode& Entry(uint32_t index) { return *fOpcodes.at(index); }
  const dng_opcode& Entry(uint32_t index) const { return *fOpcodes.at(index); }
  uint32_t Stage() const { return fStage; }

  /// Such a list is never saved: a DNG gets the data with the list already applied.
  bool AlwaysApply() const { return fAlwaysApply; }
  void SetAlwaysApply() { fAlwaysApply = true; }

  /// The oldest DNG version whose readers can run the list; 0 when it is empty.
  uint32_t MinVersion(bool includeOptional) const;

  void Append(std::unique_ptr<dng_opcode> opcode);
  void Clear();
  void Swap(dng_opcode_list& other) { std::swap(*this, other); }

  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image);

  void Parse(dng_host& host, dng_stream& stream, uint32_t byteCount, uint64_t offset);
  /// Null for an empty list.
  std::unique_ptr<dng_memory_block> Spool(dng_host& host) const;
  void FingerprintToStream(dng_stream& stream) const;

 private:
  std::vector<std::unique_ptr<dng_opcode>> fOpcodes;
  bool fAlwaysApply = false;
  uint32_t fStage;
};
