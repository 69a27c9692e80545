#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/memory.h"
#include "metadata/records/exif.h"
#include "negative/tiff/ifd.h"
#include "negative/tiff/shared.h"

/// Walks the directories of a TIFF-based file and offers each entry to the records that interpret it.
/// A reader calls Parse, then PostParse, and then IsValidDNG if it wants a DNG.
class dng_info : dng_uncopyable {
 public:
  static constexpr int32_t kNoIndex = -1;
  static constexpr uint32_t kMaxSubIFDs = 21;
  static constexpr uint32_t kMaxChainedIFDs = 10;

  using IFDList = std::vector<std::unique_ptr<dng_ifd>>;

  /// Who is offered the entries of a directory, in the order image, EXIF, shared. The last two need each other.
  struct Records {
    dng_exif* fExif = nullptr;
    dng_shared* fShared = nullptr;
    dng_ifd* fIFD = nullptr;
  };

  /// A maker note, or a directory within one.
  struct MakerNoteArea {
    uint64_t fOffset = 0;
    uint64_t fSize = 0;
    int64_t fOffsetBase = 0;
    uint64_t fMinOffset = 0;  ///< Entries whose values lie outside fMinOffset..fMaxOffset are skipped.
    uint64_t fMaxOffset = 0;
  };

  virtual ~dng_info() = default;

  /// The stream stands at the TIFF header, and is left with the file's byte order.
  virtual void Parse(dng_host& host, dng_stream& stream);
  virtual void PostParse(dng_host& host);
  /// Faults in directories other than the main image's and the mask's do not count.
  virtual bool IsValidDNG() const;

  /// Raises kErrorBadFormat when there is none.
  const dng_ifd& MainIFD() const;

  uint64_t fTIFFBlockOffset = 0;
  uint64_t fTIFFBlockOriginalOffset = UINT64_MAX;
  bool fBigEndian = false;
  uint32_t fMagic = 0;

  std::unique_ptr<dng_exif> fExif;
  std::unique_ptr<dng_shared> fShared;

  IFDList fIFD;                         ///< The first directory and all its sub-directories, breadth first.
  IFDList fChainedIFD;                  ///< The directories that follow the first.
  std::vector<IFDList> fChainedSubIFD;  ///< The sub-directories of each of those.
  int32_t fMainIndex = kNoIndex;
  int32_t fMaskIndex = kNoIndex;

 protected:
  virtual void ValidateMagic() const;
  /// `stream` holds the whole file and stands at the tag's value. The records read the value through a window of it.
  virtual void ParseTag(dng_host& host, dng_stream& stream, const Records& records, const TagEntry& tag);
  /// Whether a directory and all its values lie within the stream.
  virtual bool ValidateIFD(dng_stream& stream, uint64_t offset, int64_t offsetBase) const;
  virtual void ParseIFD(dng_host& host, dng_stream& stream, const Records& records, uint64_t offset, int64_t offsetBase,
                        uint32_t parentCode);

  /// False when the area does not hold a directory.
  virtual bool ParseMakerNoteIFD(dng_host& host, dng_stream& stream, const MakerNoteArea& area, uint32_t parentCode);
  virtual void ParseMakerNote(dng_host& host, dng_stream& stream, const MakerNoteArea& note);
  virtual void ParseSonyPrivateData(dng_host&, dng_stream&, uint64_t /*size*/, uint64_t /*originalOffset*/,
                                    uint64_t /*offset*/) {}
  virtual void ParseDNGPrivateData(dng_host& host, dng_stream& stream);

  Records FileRecords(dng_ifd* ifd = nullptr) const { return {fExif.get(), fShared.get(), ifd}; }
  int64_t OffsetBase() const { return static_cast<int64_t>(fTIFFBlockOffset); }

  uint32_t fMakerNoteNextIFD = 0;  ///< The link at the end of the maker-note directory read last.

 private:
  uint32_t ParseHeader(dng_stream& stream);
  void ParseChainedIFDs(dng_host& host, dng_stream& stream);
  void ParseSubIFDs(dng_host& host, dng_stream& stream, const dng_ifd& parent, IFDList& list, uint32_t firstIndex);
  void ParseSpecialIFDs(dng_host& host, dng_stream& stream);
  void FindMainAndMask();

  void ParseNestedMakerNote(dng_host& host, dng_stream& stream, const TagEntry& tag);
  void ParseHeaderlessMakerNote(dng_host& host, dng_stream& stream, MakerNoteArea note);
  void ParsePrivateBlock(dng_host& host, dng_stream& stream, uint32_t blockTag, uint32_t size);
  void ParseMovedMakerNote(dng_host& host, dng_stream& stream, uint32_t size, bool bigEndian);
  void ParsePrivateValue(dng_host& host, dng_stream& stream, TagEntry tag, bool bigEndian);
  void ParsePrivateEntries(dng_host& host, dng_stream& stream, uint32_t parentCode, bool bigEndian);
  void ParseCanonEntries(dng_host& host, dng_stream& stream, bool bigEndian);

  uint32_t fMakerNoteDirectories = 0;  ///< How many were begun; bounded, since they may lead to one another.
};
