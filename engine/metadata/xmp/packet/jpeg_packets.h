#pragma once

#include <cstddef>
#include <string>

class XMPMeta;

/// The most that the standard packet may take of a JPEG marker segment.
inline constexpr size_t kJPEGPacketLimit = 65000;

struct XMP_JPEGPackets {
  std::string fStandard;        ///< Fits one marker segment.
  std::string fExtended;        ///< What did not fit; usually empty.
  std::string fExtendedDigest;  ///< MD5 of fExtended as 32 hexadecimal digits, by which fStandard names it.
};

/// When the packet is too large, thumbnails are dropped; then the develop settings, the editing history and the
/// largest other properties move to the extended packet, in that order, until the rest fits.
XMP_JPEGPackets PackageForJPEG(XMPMeta& source);

void MergeFromJPEG(XMPMeta& full, const XMPMeta& extended);
