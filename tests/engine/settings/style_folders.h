/*
 * Gives settings tests a private pair of data and resource folders, XMP text built from strings,
 * and small negatives to apply settings to. A test takes a path from Own or Installed, writes a
 * packet there and lets the engine find it. The text helpers nest: Seq and Fields return markup
 * for the elements of SettingsPacket, which declares the rdf and zvs prefixes they use. None of
 * them escapes its input, so a test passes valid XML or damages it on purpose.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/host/config.h"
#include "foundation/host/host.h"
#include "foundation/platform/folders.h"
#include "metadata/xmp/xmp.h"
#include "negative/profiles/camera_profile.h"
#include "settings/params.h"
#include "support/files.h"
#include "support/temporary_folder.h"
#include "support/test_negative.h"

namespace test {

/// Simple keys are given as attributes and structures as elements, both with the prefix "zvs".
inline std::string SettingsPacket(std::string_view attributes, std::string_view elements = {}) {
  return "<x:xmpmeta xmlns:x='" + std::string(kNamespaceMeta) + "'><rdf:RDF xmlns:rdf='" + std::string(kNamespaceRDF) +
         "'><rdf:Description xmlns:zvs='" + std::string(kNamespaceZVS) + "' " + std::string(attributes) + ">" +
         std::string(elements) + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

/// An ordered array; an item that is markup is a structure.
inline std::string Seq(const std::string& key, const std::vector<std::string>& items) {
  std::string text = "<zvs:" + key + "><rdf:Seq>";
  for (const std::string& item : items) text += "<rdf:li>" + item + "</rdf:li>";
  return text + "</rdf:Seq></zvs:" + key + ">";
}

inline std::string Fields(const std::string& attributes, const std::string& elements = {}) {
  return "<rdf:Description " + attributes + ">" + elements + "</rdf:Description>";
}

inline std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline dng_xmp ParseXMP(std::string_view packet) {
  dng_host host;
  dng_xmp xmp(DefaultAllocator());
  xmp.Parse(host, BytesOf(packet));
  return xmp;
}

inline std::unique_ptr<zv_negative> FlatNegative(const TestNegativeOptions& options = {}) {
  return MakeTestNegative({16, 24}, [](int32_t, int32_t) { return std::array{0.2f, 0.3f, 0.1f}; }, options);
}

// The first profile of the flat negative serves as the template, so the new ones differ in name
// only. It has to be copied before ClearProfiles takes it away. The names are added in the order
// given, which makes the first one index 0.
inline std::unique_ptr<zv_negative> RawNegativeWith(std::initializer_list<const char*> profileNames) {
  auto negative = FlatNegative({.fSceneReferred = true});
  negative->SetModelName("Maker One");
  dng_camera_profile profile = negative->ProfileByIndex(0);
  negative->ClearProfiles();
  for (const char* name : profileNames) {
    profile.SetName(name);
    negative->AddProfile(std::make_unique<dng_camera_profile>(profile));
  }
  return negative;
}

/// An engine with empty data and resource folders.
class StyleFolders : public testing::Test {
 protected:
  StyleFolders() {
    SetApplicationFolders({.appData = (fRoot / "data").c_str(), .resources = (fRoot / "resources").c_str()});
    InstallEngineConfig({.fUseBundleFolders = true});
  }
  // Runs before the members are destroyed, so the engine lets go of the folders while fRoot still
  // exists.
  ~StyleFolders() override {
    RemoveEngineConfig();
    SetApplicationFolders({});
  }

  std::filesystem::path Installed(const char* name) const { return WithParent(fRoot / "resources" / name); }
  std::filesystem::path Own(const std::string& name) const { return WithParent(fRoot / "data/Corvane/Tessive" / name); }

  TemporaryFolder fRoot;
  dng_host fHost;

 private:
  // Asking for a path creates the folders above it, so a test can write the file at once. The file
  // itself is not created.
  static std::filesystem::path WithParent(std::filesystem::path path) {
    std::filesystem::create_directories(path.parent_path());
    return path;
  }
};

}  // namespace test
