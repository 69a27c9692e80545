/*
 * Tests what joins the QML markup to the C++ code: the tables that describe types and their
 * members, the connection ids that tie elements to handlers, the singletons and styles that markup
 * reads, and the translated texts. The type tests look records up through a provider, the
 * connection tests write small markup files and load them, and the text test searches the source
 * folder. Several tests walk all registered rows, ids or keys, so a new entry is covered without a
 * new test.
 */
#include <QDirIterator>
#include <QRegularExpression>

#include "controls/converters.h"
#include "controls/theme_styles.h"
#include "edit/bridge/image_edit_service.h"
#include "edit/connection_ids.h"
#include "edit/crop/crop_state.h"
#include "harness/app_test.h"
#include "panels/main_tile_view.h"
#include "platform/files.h"
#include "platform/package.h"
#include "services/localized_strings.h"
#include "shell/main_page.h"
#include "xaml/app_window.h"
#include "xaml/xaml_error.h"
#include "xaml/xaml_type.h"

namespace test {
namespace {

using namespace Kiravo;
using enum XamlError::Kind;

/// The kind of error that `action` throws.
std::optional<XamlError::Kind> FailureOf(const std::function<void()>& action) {
  // Only a XamlError is turned into a result, and an empty result means that nothing was thrown.
  // Any other exception passes through and fails the test.
  try {
    action();
  } catch (const XamlError& error) {
    return error.GetKind();
  }
  return std::nullopt;
}

class TypeTables : public AppTest {
 protected:
  XamlMetaDataProvider fProvider{KiravoTypes()};
};

void CollectRows(const XamlTypeTable& table, std::map<QString, const XamlTypeRow*>& rows) {
  // emplace() keeps the first row for a name, so a table's own row takes precedence over those it
  // chains to. The recursion ends only because no table leads back to itself.
  for (const XamlTypeRow& row : table.types) rows.emplace(row.fullName, &row);
  for (const auto other : table.chain) CollectRows(other(), rows);
}

TEST_F(TypeTables, EveryTypeResolvesAndEveryMemberOfANewInstanceCanBeUsed) {
  std::map<QString, const XamlTypeRow*> rows;
  CollectRows(KiravoTypes(), rows);
  for (const auto& [name, row] : rows) {
    SCOPED_TRACE(name.toStdString());
    const IXamlType* type = fProvider.GetXamlType(name);
    ASSERT_TRUE(type);
    // Looking a type up by its C++ type and by its name must give the very same record.
    EXPECT_EQ(fProvider.GetXamlType(row->type), type);
    // A row without a base type has no members to try here.
    if (row->baseTypeName.isEmpty()) continue;
    EXPECT_TRUE(type->BaseType());
    if (!type->IsConstructible()) continue;

    const std::unique_ptr<QObject> instance = type->ActivateInstance();
    for (const XamlMemberRow& memberRow : row->members) {
      const XamlMember& member = *type->GetMember(memberRow.name);
      const QVariant value = member.GetValue(*instance);
      // The value must have exactly the declared type, not one that could be converted to it.
      // Writing it back then shows that the setter accepts what the getter returns.
      EXPECT_EQ(value.metaType(), member.Type()->UnderlyingType());
      if (!member.IsReadOnly()) member.SetValue(*instance, value);
    }
  }
}

TEST_F(TypeTables, EveryBasicControlLoadsOnItsOwn) {
  QQuickItem parent;
  const QString folder = MarkupLoader::ControlsFolder();
  // The folder is a resource address. QDir lists resources by a path that starts with a colon, so
  // the scheme is dropped and the colon put in front.
  const QStringList controls = QDir(QUrl(folder).path().prepend(':')).entryList();
  // With an empty list the loop would check nothing and the test would still pass.
  ASSERT_FALSE(controls.isEmpty());
  for (const QString& file : controls) {
    // The parent is passed as an initial property, so bindings that refer to it find it while the
    // control loads.
    const QVariantMap properties = {{"parent", QVariant::fromValue(&parent)}};
    EXPECT_TRUE(Service<MarkupLoader>().Create(folder + file, properties)) << file.toStdString();
  }
}

TEST_F(TypeTables, RecordsDescribeTheirTypes) {
  const IXamlType& page = *fProvider.GetXamlType(TypeOf<MainPage>());
  EXPECT_TRUE(page.IsLocalType() && page.IsConstructible());
  EXPECT_EQ(page.BaseType()->FullName(), kPageType);
  // The record of the base type refuses the question with an error and does not answer "no".
  EXPECT_EQ(FailureOf([&] { page.BaseType()->IsConstructible(); }), kUnsupported);
  EXPECT_EQ(FailureOf([&] { page.CreateFromString("1"); }), kInvalidArgument);
  EXPECT_EQ(FailureOf([&] { fProvider.GetXamlType(QMetaType()); }), kInvalidArgument);
  // An unknown name is an ordinary case and gives null, whereas the invalid type above is an
  // error.
  for (const char* unknown : {"", "string", "Tavrik.Controls.Missing"}) EXPECT_FALSE(fProvider.GetXamlType(unknown));

  QObject item;
  EXPECT_EQ(FailureOf([&] { page.BaseType()->AddToVector(item, 1); }), kUnsupported);
  EXPECT_EQ(FailureOf([&] { page.AddToMap(item, "key", 1); }), kInvalidOperation);

  const IXamlType& locator = *fProvider.GetXamlType("Kiravo.ViewModel.KvoServiceLocator");
  // The service must be absent first, or the check after the initializer would prove nothing.
  EXPECT_THROW(Service<IImageEditService>(), std::logic_error);
  locator.RunInitializer();
  // A second run must do no harm, since more than one user of the type may ask for it.
  locator.RunInitializer();
  EXPECT_NO_THROW(Service<IImageEditService>()) << "the services that markup binds to are registered";

  EXPECT_FALSE(fProvider.GetXamlType("Tavrik.Controls.MainTileView")->IsLocalType()) << "the application's own row";
  EXPECT_TRUE(fProvider.GetXamlType("Tavrik.Controls.JpegQualityPage")->IsLocalType()) << "the library's row";
}

TEST_F(TypeTables, MembersRefuseWhatIsOfAnotherType) {
  const IXamlType& tileType = *fProvider.GetXamlType(TypeOf<MainTileView>());
  const XamlMember& title = *tileType.GetMember("TileTitle");
  // Only members that a row lists can be found; other names give null.
  EXPECT_FALSE(tileType.GetMember("Width"));
  MainTileView tile;
  LocalizedStrings strings;
  title.SetValue(tile, "Library");
  // A QVariant could turn 7 into text, but the member insists on its own type. After the refusal
  // the tile must still have its earlier title.
  EXPECT_EQ(FailureOf([&] { title.SetValue(tile, 7); }), kInvalidCast);
  EXPECT_EQ(FailureOf([&] { title.GetValue(strings); }), kInvalidCast);
  EXPECT_EQ(tile.property("tileTitle"), "Library");

  const XamlMember& resources = *fProvider.GetXamlType(TypeOf<LocalizedStrings>())->GetMember("LocalizedResources");
  EXPECT_EQ(resources.GetValue(strings).value<AppResources*>()->value("PRINT"), "Print");
  // The member is read-only, so even its own current value is refused.
  EXPECT_EQ(FailureOf([&] { resources.SetValue(strings, resources.GetValue(strings)); }), kInvalidOperation);
}

TEST_F(TypeTables, EnumerationsAreReadFromNamesAndNumbers) {
  const IXamlType& ratingType = *fProvider.GetXamlType(TypeOf<Rating>());
  const XamlMember& mode = *ratingType.GetMember("SelectionMode");
  // Names are read without regard to case or surrounding spaces, and a list is combined into one
  // value: "Individual,2" gives 1 and 2 together, so 3. An unknown name and an empty text both
  // give 0.
  const std::pair<const char*, int> cases[] = {{"Individual", 1},  {" individual ", 1}, {"Continuous, Individual", 1},
                                               {"3", 3},           {"neither", 0},      {"", 0},
                                               {"Individual,2", 3}};
  for (const auto& [text, value] : cases) EXPECT_EQ(mode.Type()->CreateFromString(text), value) << text;

  const std::unique_ptr<QObject> rating = ratingType.ActivateInstance();
  mode.SetValue(*rating, mode.Type()->CreateFromString("individual"));
  EXPECT_EQ(mode.GetValue(*rating).value<RatingSelectionMode>(), RatingSelectionMode::kIndividual);
}

TEST_F(TypeTables, AStubGivesWayOnlyToAConstructibleRecord) {
  // This table knows both types but can construct neither. It is static because the provider is
  // handed a reference to it.
  const auto abstract = []() -> const XamlTypeTable& {
    static const XamlTypeTable table = {{UserType<QTimer>("Timer", "First"), UserType<QFile>("File", "First")}};
    return table;
  };
  const auto concrete = []() -> const XamlTypeTable& {
    // Here the timer can be constructed; the file still cannot, but it is marked as local so that
    // it can be told from the first table's row.
    static const XamlTypeTable table = {
        {Creatable<QTimer>("Timer", "Second"), UserType<QFile>("File", "Second").Local()}};
    return table;
  };
  const XamlTypeTable stubs = {
      {UserType<QTimer>("Timer", "Own").ReturnTypeStub(), UserType<QFile>("File", "Own").ReturnTypeStub()},
      {abstract, concrete}};
  XamlMetaDataProvider provider(stubs);
  // The search passes over the first table's timer, which cannot be constructed, and takes the
  // second one. For the file no table offers a constructible record, so the stub stays.
  EXPECT_TRUE(provider.GetXamlType("Timer")->IsConstructible());
  EXPECT_TRUE(provider.GetXamlType("File")->IsReturnTypeStub());

  const XamlTypeTable empty = {{}, {abstract, concrete}};
  EXPECT_TRUE(XamlMetaDataProvider(empty).GetXamlType("File")->IsLocalType()) << "the later answer";
}

// A control with both forms of connection: Store() puts the element with id 2 into a field, and
// Wire() only attaches handlers to elements with id 3.
class Probe : public UserControl {
 public:
  explicit Probe(const QString& markup) {
    // The second call must change nothing. Were it to load or connect again, the tests would find
    // two children or see each handler run twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
      InitializeComponent(
          markup, {Store(2, slider).On("valueChanged", &Probe::Moved), Wire<Panel>(3).On("picked", &Probe::Picked)});
    }
  }

  Slider slider;
  QStringList calls;

 private:
  void Moved() { calls << "moved"; }
  // A handler may ask for the sender first and then the signal's arguments; the `var` from the
  // markup arrives here as an integer.
  void Picked(Panel sender, const QString& word, int number) {
    calls << sender.Object()->objectName() + word + QString::number(number);
  }
};

/// Handlers that fail, at once and after a wait.
class Failing : public UserControl {
 public:
  explicit Failing(const QString& markup) {
    InitializeComponent(markup, {Store(2, slider).On("valueChanged", &Failing::Moved),
                                 Wire<Panel>(3).On("heightChanged", &Failing::Resized)});
  }

  Slider slider;
  // The test completes this to decide when the waiting handler goes on and fails.
  Completion<bool> resume;
  bool failed = false;

 private:
  void Moved() { throw std::runtime_error("the slider broke"); }
  // The task outlasts the signal that started it, so its failure cannot reach the sender and has
  // to be reported separately.
  Task<> Resized() {
    co_await resume;
    failed = true;
    throw std::runtime_error("the page is gone");
  }
};

class Connections : public AppTest {
 protected:
  QString MarkupFile(const QByteArray& body) {
    // Each body gets a file of its own, because the QML engine may reuse a component already
    // loaded from the same address. The body is placed inside an Item, so it can hold properties
    // as well as children.
    const QString path = ScratchPath(QString("probe%1.qml").arg(fFileCount++));
    WriteFileAtomically(path, "import QtQuick\nimport Kiravo\nItem {\n" + body + "\n}");
    return path;
  }

  int fFileCount = 0;
};

TEST_F(Connections, HandlersGetSenderAndArgumentsOnceTheMarkupHasLoaded) {
  Probe probe(MarkupFile(R"(
      Slider { Markup.connection: 2; to: 10; value: to / 2 }
      Item { Markup.connection: 99 }
      Repeater {
        model: parent.width
        Item {
          Markup.connection: 3
          signal picked(string word, var number)
          objectName: "row" + index
          onHeightChanged: picked(" at ", height)
          height: parent.height
        }
      })"));
  EXPECT_EQ(probe.childItems().size(), 1);
  EXPECT_EQ(probe.slider.Value(), 5);
  // Loading sets the slider to 10 / 2 = 5, which emits its signal, yet no handler may run before
  // the markup is complete. The element with id 99 has no entry in the table and is passed over.
  EXPECT_EQ(probe.calls, QStringList());

  probe.slider.SetValue(6);
  // The width is the repeater's model, so two rows are created only now, long after loading, and
  // must be connected as well. The new height then makes each of them emit its signal once.
  probe.setWidth(2);
  probe.setHeight(7);
  EXPECT_THAT(probe.calls, testing::UnorderedElementsAre("moved", "row0 at 7", "row1 at 7"));
}

TEST_F(Connections, MarkupThatDoesNotMatchItsTableFailsTheConstructor) {
  // In turn: a button where the table stores a slider, an element without the signal that the
  // table connects, and a control that does not exist. The error leaves the constructor, so no
  // half-connected control remains.
  const std::pair<const char*, XamlError::Kind> cases[] = {
      {"Button { Markup.connection: 2 }", kInvalidCast},
      {"Item { Markup.connection: 3 }", kInvalidArgument},
      {"NoSuchControl {}", kBadMarkup},
  };
  for (const auto& [body, kind] : cases) EXPECT_EQ(FailureOf([&] { Probe probe(MarkupFile(body)); }), kind) << body;
}

TEST_F(Connections, WhatAHandlerThrowsAndWhatItsTaskFailsWithAreReported) {
  ExpectWarning("Unhandled error in Kiravo::UserControl, connection 2, valueChanged: the slider broke");
  ExpectWarning("Unhandled error in Kiravo::UserControl, connection 3, heightChanged: the page is gone");
  Failing probe(
      MarkupFile("Slider { Markup.connection: 2; to: 10 }\nItem { Markup.connection: 3; height: parent.height }"));
  probe.slider.SetValue(6);
  EXPECT_EQ(probe.slider.Value(), 6) << "the signal's sender goes on";
  // The item's height is bound to the control's, so this starts Resized(), which then waits.
  probe.setHeight(4);
  Settle();
  // After settling the handler must still be waiting; otherwise the failure would not be the late
  // one that this test is about.
  EXPECT_FALSE(probe.failed);
  probe.resume.Complete(true);
  EXPECT_TRUE(WaitUntil([&] { return probe.failed; }));
  Settle();
}

/// The enumerations of connection ids that the module registered: a namespace whose meta-object has an "Id".
std::vector<const QMetaObject*> RegisteredConnectionIds() {
  // Qt offers no list of registered types, so the ids from the first user type upwards are tried
  // one by one. A type beyond 65,536 ids would go unnoticed.
  constexpr int kTypesToScan = 1 << 16;
  Service<MarkupLoader>();  // which registers the module
  std::vector<const QMetaObject*> all;
  for (int type = QMetaType::User; type < QMetaType::User + kTypesToScan; ++type) {
    if (!QMetaType::isRegistered(type)) continue;
    const QMetaObject* ids = QMetaType(type).metaObject();
    // The meta-object of a namespace has no superclass, which sets it apart from that of a QObject
    // class.
    if (ids && !ids->superClass() && QString(ids->className()).endsWith("Connection") &&
        ids->indexOfEnumerator("Id") >= 0) {
      all.push_back(ids);
    }
  }
  return all;
}

TEST_F(Connections, MarkupNamesTheIdsOfEveryTableAsTheCodeDoes) {
  const auto all = RegisteredConnectionIds();
  // Makes sure that the scan found something, since with an empty list the comparison below would
  // hold for no ids at all.
  ASSERT_THAT(all, testing::Contains(&EditConnection::staticMetaObject));
  QStringList names;
  QVariantList values;
  for (const QMetaObject* ids : all) {
    const QMetaEnum id = ids->enumerator(ids->indexOfEnumerator("Id"));
    for (int index = 0; index < id.keyCount(); ++index) {
      // Markup writes an id without the C++ namespace: a class name Kiravo::EditConnection gives
      // EditConnection followed by a dot and the key.
      names << QString(ids->className()).section("::", -1) + '.' + id.key(index);
      values << id.value(index);
    }
  }
  // All names go into one markup array. Its values must match those of the code in the same order,
  // so a name that markup does not know shows up as a difference.
  const auto probe =
      Service<MarkupLoader>().Create(MarkupFile("property var ids: [" + names.join(", ").toUtf8() + "]"));
  EXPECT_EQ(probe->property("ids").toList(), values);
}

TEST_F(Connections, MarkupReadsTheWindowTheDesktopAndTheTextsAsSingletons) {
  const auto probe = Service<MarkupLoader>().Create(
      MarkupFile("property var window: AppWindow\nproperty url picture: Desktop.resource(\"pictures/kiravo.svg\")\n"
                 "property string cancel: Strings.Cancel"));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->property("window").value<QObject*>(), &AppWindow::Current());
  EXPECT_EQ(probe->property("picture").toUrl(), Package::ResourceUrl("pictures/kiravo.svg"));
  EXPECT_EQ(probe->property("cancel").toString(), GetResourceString("Cancel"));
}

TEST_F(Connections, TheThemeHandsMarkupTheVeryStylesThatTheConvertersGive) {
  const auto probe = Service<MarkupLoader>().Create(
      MarkupFile("property TextStyle chosen: Theme.glowMainSubEditTextBlockStyle\n"
                 "property TextStyle selected: Theme.selectedEditListTextStyle\nproperty color dim: "
                 "Theme.dimMainEditButtonStyle.ink"));
  ASSERT_TRUE(probe);
  const BooleanToListButtonStyleConverter entries;
  // Pointers are compared, so a style that merely looks the same does not pass. convertBack() must
  // likewise recognise the theme's styles as those that stand for true.
  EXPECT_EQ(probe->property("chosen").value<QObject*>(), entries.convert(true).value<QObject*>());
  EXPECT_TRUE(entries.convertBack(probe->property("chosen")));
  EXPECT_TRUE(BooleanToSelectedEditListTextBlockStyleConverter().convertBack(probe->property("selected")));
  const auto* dim = BooleanToMainEditButtonStyleConverter().convert(false).value<TextStyle*>();
  ASSERT_TRUE(dim);
  EXPECT_EQ(probe->property("dim").value<QColor>(), dim->Ink());
}

TEST_F(Connections, MarkupDeclaresPropertiesOfTheStatesThatTheCodeGivesIt) {
  CropState crop;
  const auto probe = Service<MarkupLoader>().Create(
      MarkupFile("property CropState crop\nproperty RadialBlurState radial\nproperty ThumbListItemData item"),
      {{"crop", QVariant::fromValue(&crop)}});
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->property("crop").value<QObject*>(), &crop);
  // An object of the wrong type is refused, and the property stays null.
  EXPECT_FALSE(probe->setProperty("item", QVariant::fromValue<QObject*>(&crop))) << "a crop is no item of a list";
  EXPECT_EQ(probe->property("item").value<QObject*>(), nullptr);
}

QString ContentsOf(const QString& path) {
  QFile file(path);
  // A file that cannot be opened counts as empty, so Gather() finds nothing in it and raises no
  // error.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// The first capture of every match, in every file under the folder that fits the name filters.
QStringList Gather(const QString& folder, const QStringList& nameFilters, const QString& pattern) {
  // The multiline option lets ^ match at the start of every line, on which the search for keys
  // depends.
  const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
  QStringList captures;
  QDirIterator files(KIRAVO_SOURCE_FOLDER "/" + folder, nameFilters, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    for (const auto& match : expression.globalMatch(ContentsOf(files.next()))) captures << match.captured(1);
  }
  return captures;
}

using Texts = AppTest;

TEST_F(Texts, EveryKeyThatTheCodeUsesHasExactlyOneText) {
  // Only keys indented by exactly two spaces are taken, which are those at the top level of each
  // file.
  const QStringList defined = Gather("resources/texts/en", {"*.json"}, R"re(^  "(\w+)":)re");
  // A key defined twice must be looked for in the text itself, since after parsing just one of the
  // two would be left.
  for (const QString& key : defined) EXPECT_EQ(defined.count(key), 1) << key.toStdString();
  EXPECT_EQ(Service<ResourceLoader>().Strings().size(), defined.size()) << "a file is not valid JSON";

  // Finds keys written out in a call of GetResourceString or after "Strings." in markup. A key put
  // together at run time is not seen.
  const QStringList used =
      Gather("app", {"*.cpp", "*.h", "*.qml"}, R"re((?:GetResourceString\(\s*"|\bStrings\.)(\w+))re");
  // Guards against a pattern that has stopped matching, which would leave the loop with nothing to
  // check.
  EXPECT_GT(used.size(), 50);
  for (const QString& key : used) EXPECT_TRUE(Service<AppResources>().contains(key)) << key.toStdString();
}

}  // namespace
}  // namespace test
