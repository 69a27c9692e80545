/*
 * Reads the directory structure of a TIFF-based file and hands each entry to the records that
 * understand it. Parse reads the header and the first directory, then the chained ones, the
 * sub-directories and the special directories, and last the maker note and private data. ParseIFD
 * walks one directory and passes its entries to ParseTag, which offers them to the image, EXIF and
 * shared records in turn. The pointers those records collect decide what is read next, so the
 * order of the steps matters. PostParse then completes the records and picks the main image and
 * mask, on which IsValidDNG and MainIFD depend.
 */
#include "negative/tiff/info.h"

#include <algorithm>
#include <utility>

#include "foundation/host/host.h"
#include "foundation/streams/stream.h"

namespace {

/// Panasonic's raw files give these numbers of the first directory meanings of their own.
bool IsPanasonicTag(uint32_t code) { return code < kTagNewSubFileType || (code >= 280 && code <= kTagYResolution); }

bool IsImageDirectory(uint32_t parentCode) {
  return parentCode == kParentIFD0 || (parentCode >= kParentFirstSubIFD && parentCode <= kParentLastSubIFD);
}

bool IsOfKind(const dng_ifd& ifd, SubFileType kind) { return ifd.fHasNewSubFileType && ifd.fNewSubFileType == kind; }

// The first match in list order wins, so further directories of the same kind are ignored.
int32_t IndexOfKind(const dng_info::IFDList& list, SubFileType kind) {
  const auto found = std::ranges::find_if(list, [kind](const auto& ifd) { return IsOfKind(*ifd, kind); });
  return found == list.end() ? dng_info::kNoIndex : static_cast<int32_t>(found - list.begin());
}

// Fills in only a colour space that the file left unset: one sample is taken as gray with gamma
// 2.2, more as sRGB.
void AssumePreviewColorSpace(dng_ifd& ifd) {
  const bool isPreview = IsOfKind(ifd, kSubFilePreview) || IsOfKind(ifd, kSubFileAlternatePreview);
  if (isPreview && ifd.fPreviewInfo.fColorSpace == kPreviewSpaceUnset) {
    ifd.fPreviewInfo.fColorSpace = ifd.fSamplesPerPixel == 1 ? kPreviewSpaceGrayGamma22 : kPreviewSpaceSRGB;
  }
}

/// Tags whose values are the offsets of structures elsewhere in the file, which their record reads.
bool FollowsOffsets(const TagEntry& tag) { return tag.fCode == kTagExtraCameraProfiles && tag.fParent == kParentIFD0; }

/// Whether a record took the tag. A parser that reads past the value, where the file goes on, meets the end of the
/// value's window; it keeps what it read, and the bytes after the value, which belong to something else, stay unread.
template <class Parse>
bool TakesTag(dng_stream& source, uint64_t fileLength, Parse parse) {
  try {
    return parse();
  } catch (const dng_exception& error) {
    // Only a source that ends before the file does is forgiven. Where it reaches the end of the
    // file, the data itself is cut short, and the error goes on to the caller.
    if (error.ErrorCode() != kErrorEndOfFile || source.Length() >= fileLength) throw;
    return true;
  }
}

}  // namespace

void dng_info::Parse(dng_host& host, dng_stream& stream) {
  const uint32_t firstOffset = ParseHeader(stream);
  // Both records must exist before the first directory is read, because FileRecords hands out
  // plain pointers to them.
  fExif = host.Make_dng_exif();
  fShared = host.Make_dng_shared();
  // The reference is to the record, not to the list's slot, so it stays good when the list grows.
  dng_ifd& first = *fIFD.emplace_back(host.Make_dng_ifd());
  ParseIFD(host, stream, FileRecords(&first), fTIFFBlockOffset + firstOffset, OffsetBase(), kParentIFD0);

  ParseChainedIFDs(host, stream);
  // The list grows while it is walked.
  for (size_t i = 0; i < fIFD.size(); ++i) ParseSubIFDs(host, stream, *fIFD[i], fIFD, 1);
  // These lists hold sub-directories alone, so numbering starts at 0, whereas in fIFD the first
  // directory takes up index 0. Only one level is followed here, as the loop does not visit the
  // lists it fills.
  for (size_t i = 0; i < fChainedIFD.size(); ++i) ParseSubIFDs(host, stream, *fChainedIFD[i], fChainedSubIFD[i], 0);
  ParseSpecialIFDs(host, stream);

  if (const TagLocation note = fShared->fMakerNote; note.IsPresent()) {
    ParseMakerNote(host, stream, {note.fOffset, note.fCount + fTIFFBlockOffset, OffsetBase(), 0, stream.Length()});
  }
  if (fShared->fDNGPrivateData.IsPresent() && fShared->IsDNG()) ParseDNGPrivateData(host, stream);
}

/// Returns the offset of the first directory.
uint32_t dng_info::ParseHeader(dng_stream& stream) {
  // Offsets in a TIFF count from its header, which need not be at the start of the stream. With
  // the header at 12, a directory offset of 8 means position 20.
  fTIFFBlockOffset = stream.Position();
  fTIFFBlockOriginalOffset = stream.PositionInOriginalFile();

  const auto bigEndian = ReadBigEndianMark(stream);
  RequireFormat(bigEndian.has_value(), "Not a TIFF file");
  fBigEndian = *bigEndian;
  // The byte order has to be set before the magic number and the first offset are read, as both
  // depend on it.
  stream.SetBigEndian(fBigEndian);

  fMagic = stream.Get_uint16();
  ValidateMagic();
  return stream.Get_uint32();
}

void dng_info::ValidateMagic() const {
  switch (fMagic) {
    case kMagicTIFF:
    case kMagicPanasonic:
    case kMagicRawCache:
    case kMagicCameraProfile:
    case kMagicOlympusA:
    case kMagicOlympusB: return;
    // Its offsets have 64 bits, which no directory record here can hold.
    case kMagicBigTIFF: ThrowBadFormat("BigTIFF files are not supported");
    default: ThrowBadFormat("The file's TIFF header is damaged");
  }
}

// A link that leads to an invalid directory ends the chain quietly, keeping those already read.
// The limit also ends a chain that links back to itself.
void dng_info::ParseChainedIFDs(dng_host& host, dng_stream& stream) {
  for (uint64_t next = fIFD.front()->fNextIFD; next != 0; next = fChainedIFD.back()->fNextIFD) {
    const auto index = static_cast<uint32_t>(fChainedIFD.size());
    if (index == kMaxChainedIFDs || !ValidateIFD(stream, fTIFFBlockOffset + next, OffsetBase())) return;

    dng_ifd& ifd = *fChainedIFD.emplace_back(host.Make_dng_ifd());
    // Added even when the directory has no sub-directories, to keep fChainedSubIFD in step with
    // fChainedIFD.
    fChainedSubIFD.emplace_back();
    // Only the image record is offered these entries, so a chained directory cannot alter the
    // file's EXIF or shared data.
    ParseIFD(host, stream, {.fIFD = &ifd}, fTIFFBlockOffset + next, OffsetBase(), kParentFirstChainedIFD + index);
  }
}

/// Appends to a list whose sub-directories begin at firstIndex.
void dng_info::ParseSubIFDs(dng_host& host, dng_stream& stream, const dng_ifd& parent, IFDList& list,
                            uint32_t firstIndex) {
  const TagLocation& subIFDs = parent.fSubIFDs;
  // A directory without the tag has no place for the window either.
  if (subIFDs.fCount == 0) return;
  dng_sub_stream offsets =
      TagValueWindow(stream, {.fType = kTypeLong, .fCount = subIFDs.fCount, .fOffset = subIFDs.fOffset});
  for (uint32_t i = 0; i < subIFDs.fCount; ++i) {
    // Counts the sub-directories of the whole list, not of this parent. With three directories in
    // fIFD the next index is 2, and its parent code is kParentFirstSubIFD + 2. The limit therefore
    // also stops directories that name each other as children.
    const auto index = static_cast<uint32_t>(list.size()) - firstIndex;
    if (index == kMaxSubIFDs) return;

    offsets.SetReadPosition(subIFDs.fOffset + i * sizeof(uint32_t));
    const uint64_t offset = fTIFFBlockOffset + offsets.Get_uint32();
    dng_ifd& ifd = *list.emplace_back(host.Make_dng_ifd());
    ParseIFD(host, stream, FileRecords(&ifd), offset, OffsetBase(), kParentFirstSubIFD + index);
  }
}

void dng_info::ParseSpecialIFDs(dng_host& host, dng_stream& stream) {
  const auto parse = [&](uint64_t offset, ParentCode parent) {
    if (offset != 0) ParseIFD(host, stream, FileRecords(), fTIFFBlockOffset + offset, OffsetBase(), parent);
  };
  // Must come before the interoperability pointer is looked at, since that pointer is an entry of
  // the EXIF directory.
  parse(fShared->fExifIFD, kParentExif);
  parse(fShared->fGPSInfo, kParentGPS);
  // Editors often copy the pointer to this one, but not the directory.
  if (const uint64_t offset = fShared->fInteroperabilityIFD;
      offset != 0 && ValidateIFD(stream, fTIFFBlockOffset + offset, OffsetBase())) {
    parse(offset, kParentInteroperability);
  }
  parse(fShared->fKodakKDCPrivateIFD, kParentKodakKDC);
  parse(fShared->fKodakDCRPrivateIFD, kParentKodakDCR);
}

// Answers false where ParseIFD would run into the end of the stream, so callers can pass over a
// doubtful directory without an exception.
bool dng_info::ValidateIFD(dng_stream& stream, uint64_t offset, int64_t offsetBase) const {
  const uint64_t length = stream.Length();
  if (offset > length || TagEntryPosition(offset, 0) > length) return false;
  stream.SetReadPosition(offset);
  const uint32_t count = stream.Get_uint16();
  // The link to the next directory must fit as well: 10 entries need 2 + 10 * 12 + 4 = 126 bytes.
  if (count == 0 || TagEntryPosition(offset, count) + sizeof(uint32_t) > length) return false;

  dng_sub_stream entries = DirectoryWindow(stream, offset, count);
  for (uint32_t i = 0; i < count; ++i) {
    const TagEntry tag = ReadTagEntry(entries, TagEntryPosition(offset, i), offsetBase, kParentIFD0);
    // One entry of unknown type condemns the directory here, while ParseIFD merely skips such an
    // entry.
    if (TagTypeSize(tag.fType) == 0 || !tag.LiesWithin(0, length)) return false;
  }
  return true;
}

void dng_info::ParseIFD(dng_host& host, dng_stream& stream, const Records& records, uint64_t offset, int64_t offsetBase,
                        uint32_t parentCode) {
  stream.SetReadPosition(offset);
  const uint32_t count = stream.Get_uint16();
  // The entries have a window of their own, because ParseTag moves the main stream to each value.
  dng_sub_stream entries = DirectoryWindow(stream, offset, count);
  if (records.fIFD) records.fIFD->fThisIFD = offset;

  for (uint32_t i = 0; i < count; ++i) {
    const TagEntry tag = ReadTagEntry(entries, TagEntryPosition(offset, i), offsetBase, parentCode);
    // Some cameras count more entries than they write, and fill the rest with zeros.
    if (tag.fCode == 0 && tag.fType == 0) return;
    if (TagTypeSize(tag.fType) == 0) continue;
    stream.SetReadPosition(tag.fOffset);
    ParseTag(host, stream, records, tag);
  }

  // A directory that ends early at a zero entry never gets here, so its fNextIFD keeps its initial
  // value.
  entries.SetReadPosition(TagEntryPosition(offset, count));
  const uint32_t next = entries.Get_uint32();
  if (records.fIFD) records.fIFD->fNextIFD = next;
}

// The first record to take the entry ends the search. Only an entry that all of them decline is
// tried as a nested maker note.
void dng_info::ParseTag(dng_host& host, dng_stream& stream, const Records& records, const TagEntry& entry) {
  TagEntry tag = entry;
  dng_ifd* ifd = records.fIFD;
  // Depends on the subfile type having been read already; entries that stand before it in the
  // directory are not marked.
  tag.fInMainIFD = IsImageDirectory(tag.fParent) && ifd && IsOfKind(*ifd, kSubFileMainImage);
  // These entries get a parent code of their own and are withheld from the image record, which
  // would read them with their usual TIFF meaning.
  if (fMagic == kMagicPanasonic && tag.fParent == kParentIFD0 && IsPanasonicTag(tag.fCode)) {
    tag.fParent = kParentPanasonicRAW;
    ifd = nullptr;
  }

  // The records read the value through a window of it; a few follow the offsets that it holds through the file.
  dng_sub_stream value = TagValueWindow(stream, tag);
  dng_stream& source = FollowsOffsets(tag) ? stream : value;
  // The position is set anew for each record, as one that declined the entry may have read part of
  // the value.
  const auto takes = [&](auto parse) {
    source.SetReadPosition(tag.fOffset);
    return TakesTag(source, stream.Length(), parse);
  };
  if (ifd && takes([&] { return ifd->ParseTag(source, tag); })) return;
  if (records.fExif && records.fShared) {
    if (takes([&] { return records.fExif->ParseTag(source, *records.fShared, tag); })) return;
    if (takes([&] { return records.fShared->ParseTag(source, *records.fExif, tag); })) return;
  }
  stream.SetReadPosition(tag.fOffset);
  ParseNestedMakerNote(host, stream, tag);
}

// The shared record is completed with the help of the EXIF record, so EXIF goes first. The choice
// of main image comes last.
void dng_info::PostParse(dng_host& host) {
  Require(fExif && fShared, "The file has not been parsed");
  fExif->PostParse();
  fShared->PostParse(host, *fExif);

  const auto postParse = [](const IFDList& list) {
    for (const auto& ifd : list) ifd->PostParse();
  };
  postParse(fIFD);
  postParse(fChainedIFD);
  std::ranges::for_each(fChainedSubIFD, postParse);

  FindMainAndMask();
}

// A mask is looked for in any file, but a main image only in a DNG; for others fMainIndex is left
// as it was.
void dng_info::FindMainAndMask() {
  fMaskIndex = IndexOfKind(fIFD, kSubFileTransparencyMask);
  if (!fShared->IsDNG()) return;

  fMainIndex = IndexOfKind(fIFD, kSubFileMainImage);
  if (fMainIndex != kNoIndex && fShared->fDNGVersion < kDNGVersion1_1) fIFD[fMainIndex]->fLosslessJPEGBug16 = true;
  for (const auto& ifd : fIFD) AssumePreviewColorSpace(*ifd);
}

bool dng_info::IsValidDNG() const {
  const auto isValid = [&](int32_t index) {
    // Rebuilds the parent code used while parsing: index 0 is the first directory, and index 3 is
    // kParentFirstSubIFD + 2.
    return fIFD[index]->IsValidDNG(*fShared, index == 0 ? uint32_t{kParentIFD0} : kParentFirstSubIFD + index - 1);
  };
  // The null test makes this false before Parse, and the index test makes it false until PostParse
  // has found a main image.
  return fShared && fShared->IsValidDNG() && fMagic == kMagicTIFF && fMainIndex != kNoIndex && isValid(fMainIndex) &&
         (fMaskIndex == kNoIndex || isValid(fMaskIndex));
}

const dng_ifd& dng_info::MainIFD() const {
  RequireFormat(fMainIndex >= 0 && std::cmp_less(fMainIndex, fIFD.size()), "The file has no main image");
  return *fIFD[fMainIndex];
}
