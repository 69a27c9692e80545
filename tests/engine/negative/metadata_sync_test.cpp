/*
 * Checks how an IPTC block and an orientation are reconciled with the XMP inside the same
 * metadata, in tests whose steps build on the state that earlier steps left.
 */
#include <gtest/gtest.h>

#include "foundation/host/host.h"
#include "metadata/records/iptc.h"
#include "metadata/xmp/xmp.h"
#include "negative/metadata.h"
#include "negative/metadata_sync.h"

namespace {

class MetadataSync : public testing::Test {
 protected:
  void SetBlock(const char* title) {
    dng_iptc iptc;
    iptc.fTitle = title;
    fMetadata.SetIPTC(iptc.Spool(fHost.Allocator(), /*padForTIFF=*/true));
  }
  std::string Title() const { return fXMP.GetAltLangDefault(kNamespaceDC, "title").value_or("absent").Str(); }

  dng_host fHost;
  dng_metadata fMetadata{fHost};
  dng_xmp& fXMP = fMetadata.XMP();
};

TEST_F(MetadataSync, AnIPTCBlockWinsOnlyWhenItChangedBehindTheXMP) {
  fXMP.SetAltLangDefault(kNamespaceDC, "title", "XMP");
  // The XMP holds no digest of the block yet, so its own title stays and the block is cleared.
  SetBlock("Block");
  SyncIPTCFromMetadata(fXMP, fMetadata);
  EXPECT_EQ(Title(), "XMP");
  EXPECT_EQ(fMetadata.IPTCLength(), 0u);

  SetBlock("Block");
  // A digest taken without the padding still marks the block as unchanged. The sync then stores
  // the default digest, which no longer fits once the title is "Edited".
  fXMP.SetIPTCDigest(fMetadata.IPTCDigest(/*includePadding=*/false));
  SyncIPTCFromMetadata(fXMP, fMetadata);
  EXPECT_EQ(Title(), "XMP");
  EXPECT_EQ(fXMP.GetFingerprint(kNamespaceMarlette, "LegacyIPTCDigest"), fMetadata.IPTCDigest());

  SetBlock("Edited");
  SyncIPTCFromMetadata(fXMP, fMetadata);
  EXPECT_EQ(Title(), "Edited");

  BuildIPTC(fXMP, fMetadata, fHost.Allocator(), /*padForTIFF=*/false);
  dng_iptc rebuilt;
  rebuilt.Parse(fMetadata.IPTCData());
  EXPECT_EQ(rebuilt.fTitle, "Edited");
}

TEST_F(MetadataSync, TheXMPOrientsThePictureOnlyAsMasterOrInAGap) {
  const auto synced = [&](uint32_t inXMP, bool xmpIsMaster) {
    fXMP.Set_uint32(kNamespaceTIFF, "Orientation", inXMP);
    SyncOrientation(fXMP, fMetadata, xmpIsMaster);
    EXPECT_EQ(fXMP.Get_uint32(kNamespaceTIFF, "Orientation"), fMetadata.BaseOrientation().GetTIFF());
    return fMetadata.BaseOrientation().GetTIFF();
  };
  // The first 6 fills a gap, 3 then loses to it until the XMP is master, and 9 lies outside TIFF's
  // range of 1 to 8, so 3 is put back.
  EXPECT_EQ(synced(6, false), 6u);
  EXPECT_EQ(synced(3, false), 6u);
  EXPECT_EQ(synced(3, true), 3u);
  EXPECT_EQ(synced(9, true), 3u);
}

}  // namespace
