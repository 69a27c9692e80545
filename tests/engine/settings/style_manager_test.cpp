/*
 * Follows styles from files on disk to the lists that a user sees. Tests fill the fixture's
 * folders, start a manager and compare its views as text: Listing flattens the visible groups into
 * one string, so that names, order and dividers are checked together, while Named fetches a single
 * style to look at its settings. Files have to be in place before Initialize runs, or be followed
 * by a Refresh. Further tests cover the index kept between runs, the wording of names and the
 * preset list that managers on several threads share.
 */
#include "settings/styles/style_manager.h"

#include <thread>

#include "examples.h"
#include "settings/lists/preset_list.h"
#include "settings/styles/built_in_looks.h"
#include "settings/styles/display_names.h"
#include "settings/styles/favorites.h"
#include "settings/styles/style_file.h"
#include "settings/styles/style_words.h"
#include "style_folders.h"
#include "support/raises.h"

namespace {

using test::SettingsPacket;
using test::WriteFile;

// The type is what makes a packet a look; without it the same settings are read as a preset. Where
// the attributes give no name, the style takes that of its file.
std::string LookFile(const std::string& attributes) { return SettingsPacket("zvs:PresetType='Look' " + attributes); }

/// The visible groups with their items, and "|" for a divider.
std::string Listing(const zv_style_manager& manager, StyleViewKind kind) {
  const zv_style_view& view = manager.View(kind);
  std::string text;
  // The view lists positions in fGroups, not groups, so hidden groups stay in fGroups but are left
  // out here.
  for (const uint32_t position : view.fVisibleGroups) {
    const zv_style_group& group = view.fGroups[position];
    text += group.fItems.empty() ? "|" : group.fDisplayName.Str() + "[";
    // Compares addresses and not names, so that two items of the same name would still close the
    // bracket only after the last one.
    for (const auto& item : group.fItems) text += item.fName.Str() + (&item == &group.fItems.back() ? "]" : ", ");
  }
  return text;
}

// GetStyle takes a position in Entries(), so the index has to advance with the loop. The first
// match wins, and an unknown name gives an invalid style that callers can test for.
zv_style Named(const zv_style_manager& manager, std::string_view name) {
  for (int32_t index = 0; const zv_style_list_entry& entry : manager.Entries()) {
    if (entry.fStyle.Name() == name) return manager.GetStyle(index);
    ++index;
  }
  return {};
}

class StyleManager : public test::StyleFolders {
 protected:
  zv_style_manager& Manager(zv_style_manager_setup setup = {}) {
    // A second call destroys the manager before it, and references that came from the old one end
    // there.
    fManager.emplace(std::move(setup));
    fManager->Initialize(fHost);
    return *fManager;
  }

  std::optional<zv_style_manager> fManager;
};

TEST_F(StyleManager, EveryInstalledLookBindsToItsPlaces) {
  // Each group holds the places in the built-in list that share a file name. One file has to serve
  // them all, as with the first, which has seven places.
  const auto groups = BuiltInLookGroups();
  ASSERT_EQ(groups.size(), 95u);
  EXPECT_EQ(groups[0], (std::vector{0, 23, 40, 52, 63, 75, 85}));
  for (const std::vector<int32_t>& positions : groups) {
    const std::string name(BuiltInLookList()[positions[0]].fFileName);
    zv_look_params look = test::Look();
    look.fMetadata.fName.Set(name);
    // The group's first place doubles as the Dehaze value. It differs from group to group, so it
    // shows below which file a style was really read from.
    look.fAdjust[Setting::kDehaze] = positions[0];
    WriteFile(Installed(("Settings/Looks/" + name).c_str()), WriteLookPacket(look));
  }

  const zv_style_manager& manager = Manager();
  for (const std::vector<int32_t>& positions : groups) {
    EXPECT_EQ(Named(manager, BuiltInLookList()[positions[0]].fFileName).Look().fAdjust[Setting::kDehaze], positions[0]);
  }
  EXPECT_EQ(manager.View(StyleViewKind::kAllProfiles).fGroups.back().fItems.size(), 95u);
  EXPECT_RAISES(kErrorProgram, manager.GetStyle(-1));
  // The valid positions are 0 to 96: the 95 looks and the two basic styles, Color and Monochrome,
  // which need no file.
  EXPECT_RAISES(kErrorProgram, manager.GetStyle(97));
}

TEST_F(StyleManager, DamagedFilesAreSkippedAndTheRestLoad) {
  const std::string good = LookFile("zvs:Dehaze='5'");
  WriteFile(Installed("Settings/Good.xmp"), good);
  WriteFile(Installed("Settings/Cut.xmp"), good.substr(0, good.size() / 2));
  WriteFile(Installed("Settings/Empty.xmp"), "");
  WriteFile(Installed("Settings/Binary.xmp"), test::Bytes(500, 0xFF));
  // Well-formed, but it sets nothing, so there is no style to list.
  WriteFile(Installed("Settings/NoSettings.xmp"), LookFile(""));
  // The same preset in two folders, with the extension in different case, is listed once.
  WriteFile(Own("Settings/Preset.XMP"), SettingsPacket("zvs:Dehaze='6'"));
  WriteFile(Own("ImportedSettings/Preset.xmp"), SettingsPacket("zvs:Dehaze='6'"));
  // The missing closing quote lets the attribute run on into the markup, so the packet does not
  // parse.
  WriteFile(Own("Settings/Broken.xmp"), SettingsPacket("zvs:Dehaze='6"));

  zv_style_manager& manager = Manager();
  EXPECT_EQ(Listing(manager, StyleViewKind::kAllProfiles),
            "|Favorites[Color, Monochrome]|Basic[Color, Monochrome]|User Profiles[Good]");
  EXPECT_EQ(Listing(manager, StyleViewKind::kAllPresets), "|User Presets[Preset]");

  std::filesystem::remove(Installed("Settings/Good.xmp"));
  WriteFile(Own("Settings/New.xmp"), LookFile("zvs:ConvertToGrayscale='True'"));
  // A running manager has to drop the removed look and pick up the new one, which lands among the
  // monochrome profiles because it converts to grayscale.
  manager.Refresh();
  EXPECT_EQ(Listing(manager, StyleViewKind::kMonochromeProfiles),
            "|Favorites[Monochrome]|Basic[Monochrome]|User Profiles[New]");
  EXPECT_FALSE(Named(manager, "Good").IsValid());
}

TEST_F(StyleManager, ALaterRunListsFromTheIndexAndChecksWhatItReads) {
  zv_look_params look = test::Look();
  look.fMetadata.fName.AddTranslation("de-DE", "Beispiel");
  look.fMetadata.fGroup.Set("Group");
  look.fMetadata.fSupportsHighDynamicRange = false;
  look.fAdjust[Setting::kDehaze] = 5;
  WriteFile(Installed("Settings/A.xmp"), WriteLookPacket(look));
  WriteFile(Installed("Settings/B.xmp"), LookFile("zvs:Dehaze='6'"));
  // The first list reads the files and leaves the index that the later one starts from. The
  // entries are copied out, since the list itself ends with this statement.
  const auto first = zv_preset_list().Entries();

  // Changed behind the index's back.
  const auto time = std::filesystem::last_write_time(Installed("Settings/B.xmp"));
  WriteFile(Installed("Settings/B.xmp"), LookFile("zvs:Name='Other' zvs:Dehaze='7'"));
  // With the old time put back, the change can't be seen from the time, although the file has
  // become longer.
  std::filesystem::last_write_time(Installed("Settings/B.xmp"), time);

  zv_preset_list later;
  const auto entries = later.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].fBuiltIn);
  const zv_style whole = later.GetStyle(first[0].fSummary.Fingerprint());
  EXPECT_EQ(whole.Look().fAdjust[Setting::kDehaze], 5);
  // The index has to carry all of the metadata, including the translation, the group and the flag
  // for high dynamic range, or a listing would differ from the file.
  EXPECT_EQ(entries[0].fSummary.Metadata(), whole.Metadata());
  // The content on disk no longer has this fingerprint. The style keeps the name it was listed
  // under and comes back without settings, instead of passing off Dehaze 7 as what was asked for.
  const zv_style changed = later.GetStyle(first[1].fSummary.Fingerprint());
  EXPECT_EQ(changed.Name(), "B");
  EXPECT_FALSE(changed.Look().fAdjust.IsSet(Setting::kDehaze));
}

TEST_F(StyleManager, PresetsAndSettingsFindTheLooksThatTheyName) {
  // The packet only names its look and gives an amount. The look's own settings have to be found
  // among the installed styles.
  const auto presetWith = [](const std::string& look) {
    return SettingsPacket("", "<zvs:Look zvs:Name='" + look + "' zvs:Amount='0.5' zvs:Stubbed='true'/>");
  };
  WriteFile(Installed("Settings/Warm.xmp"), LookFile("zvs:Dehaze='5'"));
  WriteFile(Own("Settings/Joined.xmp"), presetWith("Warm"));
  WriteFile(Own("Settings/Orphan.xmp"), presetWith("Gone"));

  const zv_style_manager& manager = Manager();
  // Orphan names a look that is not installed, so it is not offered.
  EXPECT_EQ(Listing(manager, StyleViewKind::kAllPresets), "|User Presets[Joined]");
  const zv_look_params carried = Named(manager, "Joined").Preset().fLook;
  // The amount of 0.5 is the preset's, while Dehaze 5 comes from the file Warm. Once the two are
  // joined the look is no longer a stub.
  EXPECT_EQ(std::tuple(carried.fAmount, carried.fAdjust[Setting::kDehaze], carried.fStubbed),
            std::tuple(0.5, 5, false));

  zv_params params;
  params.fLook = carried;
  // With its table marked missing, the look must be found again by what it names and restored
  // whole, amount included.
  params.fLook.fAdjust.fLookTable.SetMissing();
  params.UpdateCameraProfile(*test::FlatNegative());
  EXPECT_EQ(params.fLook, carried);
}

TEST_F(StyleManager, ProfilesAreGroupedAndOlderOnesSetAside) {
  for (const std::string name : {"Corvane Color", "Corvane Color v2", "Corvane Color v2 beta"}) {
    WriteFile(Installed(("Settings/" + name + ".xmp").c_str()), LookFile("zvs:Group='Profiles' zvs:Dehaze='1'"));
  }
  const auto negative =
      test::RawNegativeWith({"Corvane Standard", "Matrix", "Camera Landscape (Green Filter)", "Camera Monotone"});
  const zv_style_manager& manager = Manager(zv_style_manager_setup(*negative));
  // The highest finished version leads the list, while the unversioned one and the beta go to
  // Legacy. Short names drop "Camera", turn "beta" into "b" and reduce the filter to its first
  // letter.
  EXPECT_EQ(Listing(manager, StyleViewKind::kColorProfiles),
            "|Favorites[Corvane Color v2, Corvane Standard]|Corvane Raw[Corvane Color v2, Corvane Standard]"
            "Camera Matching[Landscape (G)]Legacy[Corvane Color, Corvane Color v2 b, Matrix]");
  // Colour profiles of the negative come back here as B&W variants. Monotone is monochrome
  // already, so it appears without the suffix and is missing from the colour list.
  EXPECT_EQ(Listing(manager, StyleViewKind::kMonochromeProfiles),
            "|Camera Matching[Monotone]Legacy[Landscape (G) B&W, Corvane Standard B&W, Matrix B&W]");
  // An installed look can be the default ahead of the negative's own profiles. Without one, the
  // same call yields "Corvane Standard".
  EXPECT_EQ(MakeDefaultStyleForNegative(*negative, false, true).Name(), "Corvane Color v2");
}

TEST_F(StyleManager, ClustersAreOrderedAndTheUsersMarksApply) {
  // The files are named a to g in the order of the clusters, so a holds "Vivid 10" and g holds
  // "Samsung".
  for (char name = 'a';
       const std::string cluster : {"Vivid 10", "Vivid 9", "Vivid 2.3", "Vivid 2.1", "", "Classic", "Samsung"}) {
    WriteFile(Own("Settings/" + std::string(1, name++) + ".xmp"),
              SettingsPacket("zvs:Dehaze='1' zvs:Group='G' zvs:Cluster='" + cluster + "'"));
  }
  const zv_style_view view = Manager().View(StyleViewKind::kAllPresets);
  // Numbers in cluster names are compared as numbers: 2.1, 2.3, 9, 10. The two that share the 2
  // stand together without a divider, the unnamed cluster comes last, and g is not shown.
  EXPECT_EQ(Listing(*fManager, StyleViewKind::kAllPresets), "|G[f]|G[d]G[c]|G[b]|G[a]|G[e]");
  // Dividers count as groups. With five of them before e and the groups of f, d, c, b and a, the
  // unnamed one stands at 10.
  EXPECT_EQ(std::tuple(view.fFirstUnnamedCluster, view.fUnnamedClusterCount), std::tuple(10u, 1u));

  const auto key = [&](const char* name) { return FavoriteKey(Named(*fManager, name), {}).ToUtf8HexString(); };
  const auto mark = [](const std::string& id, const std::string& value) {
    return test::Fields("zvs:ID='" + id + "' zvs:Favorite='" + value + "'");
  };
  // The later "no" does not undo the first mark for a, and the entry with the ID "x" is passed
  // over. Position 6 in the view is the group of b.
  WriteFile(Own("Defaults/FavoriteStyles.xmp"),
            SettingsPacket(
                "", test::Seq("FavoritePresets", {mark(key("a"), "true"), mark(key("a"), "no"), mark("x", "True")}) +
                        test::Seq("HiddenPresets", {key("c")}) +
                        test::Seq("HiddenPresetGroups", {view.fGroups[6].fDigest.ToUtf8HexString()})));
  // Marks hide c and b. The Classic preset f is listed among all presets but not in this view,
  // although no mark hides it.
  EXPECT_EQ(Listing(Manager(), StyleViewKind::kCurrentPresets), "|Favorites[a]|G[d]|G[a]|G[e]");
}

TEST(StyleNames, StandardWordsAreTranslatedOneByOne) {
  // Puts brackets around each text that went through translation, so a result shows which parts
  // were looked up. Texts with "^0" are patterns to be filled in, and brackets there would blur
  // the picture.
  struct Bracketing : zv_style_manager {
    dng_string Localize(std::string_view key) const override {
      const dng_string text = zv_style_manager::Localize(key);
      return text.Contains("^0") ? text : dng_string("<" + text.Str() + ">");
    }
  } manager;
  const zv_style_namer namer(manager);
  // The longest known phrase wins, so "B&W Toned" is one unit and not "B&W" and a rest. Unknown
  // words and numbers pass through as they are, and so does "B&W" when it comes last.
  for (const auto& [text, shown] : {std::pair("B&W Toned 2", "<B&W Toned> 2"),
                                    {"Color Presets - Vintage", "<Color Presets> - <Vintage>"},
                                    {"B&W Odd Soft", "<B&W> Odd <Soft>"},
                                    {"Matte B&W", "<Matte> B&W"},
                                    {"1984", "1984"}}) {
    EXPECT_EQ(namer.LocalizeWords(text), shown);
  }
  // VIVID is found whatever its case and comes back as the table spells it, with the slash inside
  // the brackets.
  EXPECT_EQ(namer.LocalizeProfileName("Camera Velvia/VIVID v2", NameLength::kLong).fText,
            "<Camera> <Velvia></Vivid> v2");
  // The text starts after the first "=", so a later one is kept. The caret pairs stand for
  // quotation marks, double for square brackets and single for braces.
  EXPECT_EQ(zv_style_manager().Localize("$$$/Key=^[a^] ^{b=c^}"), "\"a\" 'b=c'");

  ASSERT_EQ(StyleWords().size(), 113u);
  EXPECT_EQ(StyleWords()[50].fKey, "$$$/Tesv/Style/Preset/TurquoiseAndRed=Turquoise & Red");
  EXPECT_EQ(StyleWords()[106].fKey, "$$$/private/Tesv/Style/Preset/Samsung=Samsung");
}

TEST_F(StyleManager, ThreadsShareThePresetList) {
  WriteFile(Installed("Settings/Shared.xmp"), LookFile("zvs:Dehaze='5'"));
  std::vector<std::jthread> threads;
  // Each thread has its own manager but refreshes the list they share while others may be reading
  // it. The look they all ask for must stay available throughout. The loop variable is captured by
  // value because it moves on before a thread may use it, and the vector joins the threads at the
  // end of the test.
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      dng_host host;
      zv_style_manager manager;
      manager.Initialize(host);
      WriteFile(Own("Settings/" + std::to_string(i) + ".xmp"), LookFile("zvs:Dehaze='1'"));
      GetPresetList()->Refresh();
      EXPECT_EQ(Named(manager, "Shared").Look().fAdjust[Setting::kDehaze], 5);
    });
  }
}

}  // namespace
