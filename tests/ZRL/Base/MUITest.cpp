/*
 * Drives the language support end to end: loading files, looking up texts, telling listeners and
 * windows, naming sections, walking components, expanding links and listing files. The fixture
 * points the language folder at a temporary one, and a test writes a small file there, loads it by
 * bare name and then asks the global localization object or the zr functions for the result.
 * Listeners and form windows append to one shared log, so a single comparison shows the order
 * across both. The loaded language, the window hook and the code page are process-wide, which is
 * why the fixture puts them back after a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Windows.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {
using TLog = std::vector<std::string>;

// A component with the two texts the walk sets.
class TTexts : public TComponent {
  ZRL_CLASS(TTexts, TComponent)
  ZRL_PUBLISHED(TTexts)
 public:
  using TComponent::TComponent;
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& AValue) { FCaption = AValue; }
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& AValue) { FHint = AValue; }

 private:
  UnicodeString FCaption, FHint;
};
ZRL_IMPLEMENT_CLASS(TTexts)
void TTexts::PublishProperties(TClassPublisher<TTexts>& P) {
  // The walk receives plain TComponent pointers and knows nothing of TTexts, so it can reach these
  // texts only through the names published here. Renaming a property here would make the walk
  // tests fail.
  P.Property(u"Caption", &TTexts::Caption, &TTexts::SetCaption);
  P.Property(u"Hint", &TTexts::Hint, &TTexts::SetHint);
}

// The walk knows actions and menu items only by the names the control framework registers them
// under; these stand in for them.
class TBasicAction : public TTexts {
  ZRL_CLASS(TBasicAction, TTexts)
 public:
  using TTexts::TTexts;
};
ZRL_IMPLEMENT_CLASS(TBasicAction)

class TAction : public TBasicAction {
  ZRL_CLASS(TAction, TBasicAction)
 public:
  using TBasicAction::TBasicAction;
};
ZRL_IMPLEMENT_CLASS(TAction)

class TMenuItem : public TTexts {
  ZRL_CLASS(TMenuItem, TTexts)
 public:
  using TTexts::TTexts;
};
ZRL_IMPLEMENT_CLASS(TMenuItem)

// A control of a form: texts and an action.
class TButton : public TTexts {
  ZRL_CLASS(TButton, TTexts)
  ZRL_PUBLISHED(TButton)
 public:
  using TTexts::TTexts;
  TBasicAction* Action() const { return FAction; }
  void SetAction(TBasicAction* AValue) { FAction = AValue; }

 private:
  // A plain pointer without ownership: in the form fixture the action belongs to the root
  // component. Null means the button has no action and takes its own texts from the walk.
  TBasicAction* FAction = nullptr;
};
ZRL_IMPLEMENT_CLASS(TButton)
void TButton::PublishProperties(TClassPublisher<TButton>& P) {
  P.Property(u"Action", &TButton::Action, &TButton::SetAction);
}

// Localizes itself: records the section it was given.
class TLocalizingPanel : public TButton, public virtual IZRLLocalizableComponent {
  ZRL_CLASS(TLocalizingPanel, TButton)
 public:
  using TButton::TButton;
  // The starting value is no possible section of these tests, so a panel that was not called
  // differs from one that was handed some section.
  UnicodeString Section = u"(not called)";
  void Localize(const UnicodeString& ASection) override { Section = ASection; }
};
ZRL_IMPLEMENT_CLASS(TLocalizingPanel, IZRLLocalizableComponent)

class TForm : public TComponent, public virtual IZRLLocalizableComponentRoot {
  ZRL_CLASS(TForm, TComponent)
 public:
  using TComponent::TComponent;
  // This text takes the place of the component's own Name when a section is built, so a form named
  // Form1 yields Main Window.
  UnicodeString GetLangSection() override { return u"Main Window"; }
};
ZRL_IMPLEMENT_CLASS(TForm, IZRLLocalizableComponentRoot)

class TListener1 : public TZRLInterfacedObject, public virtual IZRLLocalizationListener {
  ZRL_CLASS(TListener1, TZRLInterfacedObject)
 public:
  TListener1(TLog& ALog, std::string AName) : FLog(ALog), FName(std::move(AName)) {}
  void LangChanged() override { FLog.push_back(FName + " changed"); }

 protected:
  // Refers to the log of the fixture, which the form windows write too. The log has to outlive the
  // listener.
  TLog& FLog;
  std::string FName;
};
ZRL_IMPLEMENT_CLASS(TListener1, IZRLLocalizationListener)

class TListener2 : public TListener1, public virtual IZRLLocalizationListener2 {
  ZRL_CLASS(TListener2, TListener1)
 public:
  using TListener1::TListener1;
  void LangChanged() override { TListener1::LangChanged(); }
  // Expected before the first window hears of the change, while LangChanged of the same listener
  // comes after the last window.
  void LangLoaded() override { FLog.push_back(FName + " loaded"); }
};
ZRL_IMPLEMENT_CLASS(TListener2, IZRLLocalizationListener2)

class TListener3 : public TListener1, public virtual IZRLLocalizationListener3 {
  ZRL_CLASS(TListener3, TListener1)
 public:
  using TListener1::TListener1;
  void LangChanged() override { TListener1::LangChanged(); }
  // Comes after the loaded calls and still before the windows are told.
  void LangApplying() override { FLog.push_back(FName + " applying"); }
};
ZRL_IMPLEMENT_CLASS(TListener3, IZRLLocalizationListener3)

// A language folder of its own, the stand-in classes registered, and a fresh language file.
class Localization : public testing::Test {
 protected:
  void SetUp() override {
    zrSetLanguageFolder(Folder.File(u""));
    // TAction is left out on purpose of the check: it is reached through its registered ancestor
    // TBasicAction, and the walk test expects it to be treated as an action all the same.
    for (TClass c : {TBasicAction::StaticClass(), TMenuItem::StaticClass()}) RegisterClass(c);
  }
  // Undoes the process-wide changes in dependency order. The hook goes first because it hands out
  // the handles in Forms, then the windows, and then their class, since a class cannot be
  // unregistered while windows of it exist.
  void TearDown() override {
    for (TClass c : {TBasicAction::StaticClass(), TMenuItem::StaticClass()}) UnRegisterClass(c);
    SetFormWindowsHook(nullptr);
    for (HWND form : Forms) DestroyWindow(form);
    UnregisterClass(u"TLangTestForm");
    // Ending and starting the localization drops the loaded texts, so the next test begins without
    // a language. The walk test that expects no changes relies on that.
    FinalizeLocalization();
    InitializeLocalization();
    // The code page test ends with 1253 in force, so the default is restored for the tests that
    // follow.
    TAnsiCodePage::Instance().SetValue(TAnsiCodePage::DefaultCodePage);
  }

  void WriteLanguage(const char* AName, std::string_view AText) { WriteFile(Folder.Path() / AName, AText); }
  // Loads a language file written from AText.
  void Load(const char* AName, std::string_view AText) {
    WriteLanguage(AName, AText);
    // Passes the bare name, which is resolved against the folder set in SetUp.
    zrLocalization()->LoadFromFile(UTF8ToString(AName));
  }

  // Forms that log the language message; the first is the main form.
  void MakeForms(int32_t ACount) {
    // The window procedure captures this, so the windows must be gone before the fixture is.
    // TearDown sees to that.
    RegisterClass(u"TLangTestForm",
                  TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
                    // Creation, destruction and text messages go to the default procedure, which
                    // keeps them out of the log and lets GetWindowText work.
                    if (AMsg != WM_LANGUAGECHANGED) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                    Log.push_back(UTF8Encode(GetWindowText(AWnd)));
                    return 0;
                  }));
    for (int32_t i = 0; i < ACount; ++i)
      Forms.push_back(CreateWindow(u"TLangTestForm", u"form " + UTF8ToString(std::to_string(i + 1)), false));
    // Needs at least one form, because Forms[0] is read when the hook is called. The first form is
    // given both as the main form and as a list entry, and the expected logs accordingly hold
    // "form 1" twice.
    SetFormWindowsHook([this] { return TFormWindows{Forms[0], Forms}; });
  }

  TTempFolder Folder;
  std::vector<HWND> Forms;
  TLog Log;
};
}  // namespace

// Three parts have the indexes 0 to 2, so index 3 of "Open|Save|Close" lies past the end and gives
// an empty text, not an error. A leading bar makes part 0 empty and moves "Second" to index 1, so
// an empty part and an absent one look the same to the caller.
TEST(LocalizationTexts, MessagePartsAreCountedFromZero) {
  struct TCase {
    std::u16string_view Text;
    int32_t Index;
    std::u16string_view Part;
  } cases[] = {
      {u"Open|Save|Close", 0, u"Open"},
      {u"Open|Save|Close", 1, u"Save"},
      {u"Open|Save|Close", 2, u"Close"},
      {u"Open|Save|Close", 3, u""},
      {u"Alone", 0, u"Alone"},
      {u"Alone", 1, u""},
      {u"|Second", 0, u""},
      {u"|Second", 1, u"Second"},
      {u"", 0, u""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(zrMessagePart(c.Text, c.Index), c.Part) << UTF8Encode(UnicodeString(c.Text)) << " " << c.Index;
}

TEST_F(Localization, LoadsFromTheFolderAndExpandsLineBreaks) {
  Load("German.lng",
       "[File]\r\nAuthor=Ann\r\nLangId=1031\r\nName=Deutsch\r\nVersionId=3\r\n"
       "[MSG]\r\n7=Offen|Sichern\r\n"
       "[Texts]\r\nTwoLines=Erste\\nZweite\r\n");
  TZRLLocalization* lang = zrLocalization();
  EXPECT_EQ(lang->FileName(), Folder.File(u"German.lng"));
  EXPECT_EQ(lang->ShortFileName(), u"German.lng");
  // The doubled backslash in the C++ literal puts a backslash and an n into the file. The lookup
  // returns a carriage return and line feed in their place.
  EXPECT_EQ(zrLocalizedString(u"Texts", u"TwoLines", u"x"), u"Erste\r\nZweite");
  // The default comes back both when the key is absent and when the whole section is.
  EXPECT_EQ(zrLocalizedString(u"Texts", u"Missing", u"Default"), u"Default");
  EXPECT_EQ(zrLocalizedString(u"No section", u"TwoLines", u"Default"), u"Default");
  // The message number is the key within [MSG]. There is no default to pass, so the unknown number
  // 8 gives an empty text.
  EXPECT_EQ(zrLocalizedMessage(7), u"Offen|Sichern");
  EXPECT_EQ(zrLocalizedMessage(8), u"");
  EXPECT_EQ(zrLocalizedMessagePart(7, 1), u"Sichern");

  EXPECT_EQ(lang->LangID(), 1031);
  // The identifier read from the file can be replaced at run time: 1049 takes over from 1031.
  lang->SetLangID(1049);
  EXPECT_EQ(lang->LangID(), 1049);

  TZRLLocalizationInfo info;
  EXPECT_TRUE(zrReadLanguageInfo(lang, info));
  EXPECT_EQ(info.Author, u"Ann");
  EXPECT_EQ(info.Name, u"Deutsch");
  EXPECT_EQ(info.VersionID, 3);
  // The same info record is passed again, still holding Ann, 1031 or its replacement, and 3. An
  // empty file must therefore clear the fields and still report success.
  TOwned<TZRLIniFile> bare = MakeOwned<TZRLIniFile>();
  EXPECT_TRUE(zrReadLanguageInfo(bare.get(), info));
  EXPECT_EQ(info.Author, u"");
  EXPECT_EQ(info.LangID, 0);
  EXPECT_EQ(info.VersionID, 0);
}

// The key OnlyEnglish exists in English.lng alone. German.lng lacks it and gets the English text,
// while Russian.lng counts as complete and lets the caller's default through, whatever the case of
// its name. The key Both shows that a file's own text wins over the English one.
TEST_F(Localization, EnglishFillsTheKeysOfOtherLanguagesButNotOfTheCompleteOnes) {
  WriteLanguage("English.lng", "[Texts]\r\nOnlyEnglish=English text\r\nBoth=English\r\n");
  struct TCase {
    const char* File;
    std::u16string_view OnlyEnglish;
  } cases[] = {
      {"German.lng", u"English text"},
      {"Russian.lng", u"(missing)"},
      {"RUSSIAN.LNG", u"(missing)"},
      {"English.lng", u"English text"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    // Skipping English.lng keeps the file written at the top, which a second write would replace.
    if (std::string(c.File) != "English.lng") WriteLanguage(c.File, "[Texts]\r\nBoth=Own\r\n");
    zrLocalization()->LoadFromFile(UTF8ToString(c.File));
    EXPECT_EQ(zrLocalizedString(u"Texts", u"OnlyEnglish", u"(missing)"), c.OnlyEnglish);
    EXPECT_EQ(zrLocalizedString(u"Texts", u"Both", u""), std::string(c.File) == "English.lng" ? u"English" : u"Own");
  }
}

TEST_F(Localization, ListenersAndFormsHearInTheirOrder) {
  MakeForms(3);
  IRef<IZRLLocalizationListener> first = MakeCounted<TListener1, IZRLLocalizationListener>(Log, "listener 1");
  IRef<IZRLLocalizationListener> second = MakeCounted<TListener2, IZRLLocalizationListener>(Log, "listener 2");
  IRef<IZRLLocalizationListener> third = MakeCounted<TListener3, IZRLLocalizationListener>(Log, "listener 3");
  TZRLLocalization::ListenerAdd(first);
  TZRLLocalization::ListenerAdd(second);
  TZRLLocalization::ListenerAdd(third);
  Load("English.lng", "[Texts]\r\nA=B\r\n");
  // Four phases, one after the other: LangLoaded, LangApplying, the window messages, and
  // LangChanged. Within the last phase the listeners hear in the order they were added. Listener 1
  // has the last call alone, so it appears once.
  EXPECT_EQ(Log, (TLog{"listener 2 loaded", "listener 3 applying", "form 1", "form 1", "form 2", "form 3",
                       "listener 1 changed", "listener 2 changed", "listener 3 changed"}));

  // A missing file empties the texts and tells nobody.
  Log.clear();
  TZRLLocalization::ListenerRemove(second.get());
  // The load of an absent file raises nothing here. It drops the texts loaded before, so key A
  // falls back to the default below.
  zrLocalization()->LoadFromFile(u"Missing.lng");
  EXPECT_TRUE(Log.empty());
  EXPECT_TRUE(zrLocalization()->IsEmpty());
  EXPECT_EQ(zrLocalizedString(u"Texts", u"A", u"default"), u"default");

  // Loading from a stream tells them too; the removed listener is not told.
  TBytesStream stream(TBytes{'[', 'T', ']', '\r', '\n', 'K', '=', 'V'});
  // The expected log is that of the file load without the two entries of listener 2: nine entries
  // become seven.
  zrLocalization()->LoadFromStream(&stream);
  EXPECT_EQ(Log, (TLog{"listener 3 applying", "form 1", "form 1", "form 2", "form 3", "listener 1 changed",
                       "listener 3 changed"}));
}

TEST_F(Localization, CodePageComesFromTheFile) {
  Load("Greek.lng", "[File]\r\nANSICP=1253\r\n");
  EXPECT_EQ(TAnsiCodePage::Instance().Value(), 1253u);
  // A file that names no code page sets 1252; the 1253 of the file before does not carry over.
  Load("Other.lng", "[File]\r\nName=Other\r\n");
  EXPECT_EQ(TAnsiCodePage::Instance().Value(), 1252u);

  // An unknown page keeps the one before; the language is loaded and announced all the same.
  Load("Greek.lng", "[File]\r\nANSICP=1253\r\n");
  // With 1253 loaded again just above, keeping the page can be told from falling back to 1252. The
  // forms are made after that load, so the log holds nothing but what Odd.lng causes.
  MakeForms(1);
  WriteLanguage("Odd.lng", "[File]\r\nANSICP=4242\r\n[Texts]\r\nA=Loaded\r\n");
  // The error comes out after the texts are in place and the windows told, so a caller that
  // catches it goes on with the new language.
  ExpectRaises<EEncodingError>([&] { zrLocalization()->LoadFromFile(u"Odd.lng"); },
                               u"The language file Odd.lng names the code page 4242, which is not known");
  EXPECT_EQ(TAnsiCodePage::Instance().Value(), 1253u);
  EXPECT_EQ(zrLocalizedString(u"Texts", u"A", u""), u"Loaded");
  EXPECT_EQ(Log, (TLog{"form 1", "form 1"}));
}

TEST_F(Localization, SectionFollowsTheOwnersUpToARoot) {
  TOwned<TComponent> holder = MakeOwned<TComponent>(nullptr);
  auto* form = Construct<TForm>(holder.get());
  form->SetName(u"Form1");
  auto* panel = Construct<TComponent>(form);
  panel->SetName(u"Panel1");
  // An owner without a name adds nothing to the path, not even an empty part between two dots.
  auto* unnamed = Construct<TComponent>(panel);
  auto* button = Construct<TButton>(unnamed);
  button->SetName(u"Button1");
  // Read upwards: Button1, the unnamed owner skipped, Panel1, then the form, which answers as a
  // root with Main Window. The name Form1 does not appear.
  EXPECT_EQ(zrLocalizationSection(button), u"Main Window.Panel1.Button1");
  EXPECT_EQ(zrLocalizationSection(form), u"Main Window");

  // The holder is no root. With a name it becomes the first part for components that have no root
  // above them, since the climb then runs to the topmost owner.
  holder->SetName(u"Holder");
  auto* plain = Construct<TComponent>(holder.get());
  plain->SetName(u"Plain");
  EXPECT_EQ(zrLocalizationSection(plain), u"Holder.Plain");
  EXPECT_EQ(zrLocalizationSection(holder.get()), u"Holder");
  EXPECT_EQ(zrLocalizationSection(nullptr), u"");
}

namespace {
// A form's worth of components: one of each kind the walk tells apart.
struct TFormFixture {
  // Members are initialized in the order of declaration, so Root has to stay first, and Panel and
  // Group ahead of the buttons they own. The other members are plain pointers to components that
  // have Root, directly or through an owner, as their owner.
  TOwned<TComponent> Root = MakeOwned<TComponent>(nullptr);
  TAction* Action = Named(Construct<TAction>(Root.get()), u"acOpen");
  TAction* UnlistedAction = Named(Construct<TAction>(Root.get()), u"acUnlisted");
  TButton* Button = Named(Construct<TButton>(Root.get()), u"btnOk");
  TButton* UnlistedButton = Named(Construct<TButton>(Root.get()), u"btnUnlisted");
  TButton* Linked = Named(Construct<TButton>(Root.get()), u"btnLinked");
  TMenuItem* Separator = Named(Construct<TMenuItem>(Root.get()), u"miLine");
  TMenuItem* MenuItem = Named(Construct<TMenuItem>(Root.get()), u"miSave");
  TLocalizingPanel* Panel = Named(Construct<TLocalizingPanel>(Root.get()), u"Panel1");
  // Owned by the panel instead of the root, so it shows whether the walk goes on inside a
  // component that localizes itself.
  TButton* InPanel = Named(Construct<TButton>(Panel), u"btnInside");
  TComponent* Group = Named(Construct<TComponent>(Root.get()), u"Group");
  TButton* InGroup = Named(Construct<TButton>(Group), u"btnDeep");

  TFormFixture() {
    // One common starting text lets a check tell three outcomes apart: translated, blanked, or
    // left as designed.
    for (TButton* b : {Button, UnlistedButton, Linked, InPanel, InGroup}) b->SetCaption(u"design");
    for (TAction* a : {Action, UnlistedAction}) {
      a->SetCaption(u"design");
      a->SetHint(u"design hint");
    }
    Separator->SetCaption(u"-");
    MenuItem->SetCaption(u"design");
    Linked->SetAction(Action);
  }
  // Returns the pointer it was given, so that a member initializer can construct and name a
  // component in one expression.
  template <class T>
  static T* Named(T* AComponent, const UnicodeString& AName) {
    AComponent->SetName(AName);
    return AComponent;
  }
};

// A plain name is the key of the caption, and the name with .h that of the hint. "Not taken" marks
// keys that exist but must be passed over, so finding that text in a component means the walk took
// one too many. acUnlisted and btnUnlisted have no key.
constexpr std::string_view kFormTexts =
    "[Form]\r\n"
    "acOpen=Open\r\nacOpen.h=\r\n"
    "btnOk=OK\r\nbtnOk.h=Closes\\nthe window\r\n"
    "btnLinked=Not taken\r\nmiLine=Not taken\r\nmiLine.h=Not taken\r\nmiSave=Save\r\n"
    "Panel1=Panel text\r\nbtnInside=Not taken\r\nbtnDeep=Deep\r\n";
}  // namespace

TEST_F(Localization, WalkSetsTextsByKindOfComponent) {
  Load("English.lng", kFormTexts);
  TFormFixture form;
  zrLocalizeComponent(u"Form", form.Root.get());

  EXPECT_EQ(form.Action->Caption(), u"Open");
  EXPECT_EQ(form.Action->Hint(), u"design hint");  // an empty hint text leaves the hint
  EXPECT_EQ(form.UnlistedAction->Caption(), u"");  // an action without a key is blanked
  EXPECT_EQ(form.UnlistedAction->Hint(), u"design hint");
  EXPECT_EQ(form.Button->Caption(), u"OK");
  EXPECT_EQ(form.Button->Hint(), u"Closes\r\nthe window");
  EXPECT_EQ(form.UnlistedButton->Caption(), u"design");  // any other component keeps its text
  EXPECT_EQ(form.Linked->Caption(), u"design");          // shows its action's texts
  // The separator has keys for both texts and takes neither: its caption "-" sets it apart from
  // miSave, which is of the same class.
  EXPECT_EQ(form.Separator->Caption(), u"-");
  EXPECT_EQ(form.Separator->Hint(), u"");
  EXPECT_EQ(form.MenuItem->Caption(), u"Save");
  EXPECT_EQ(form.InGroup->Caption(), u"Deep");  // the walk goes on with the same section

  // The localizable panel takes its own texts from the walk, then the rest is its own business.
  EXPECT_EQ(form.Panel->Caption(), u"Panel text");
  EXPECT_EQ(form.Panel->Section, u"Form.Panel1");
  // The key btnInside does exist in [Form], so the unchanged text proves that the walk stopped at
  // the panel.
  EXPECT_EQ(form.InPanel->Caption(), u"design");

  // Without a section the panel's has no leading dot.
  zrLocalizeComponent(u"", form.Panel);
  EXPECT_EQ(form.Panel->Section, u"Panel1");
}

TEST_F(Localization, WalkChangesNothingWithoutALanguage) {
  TFormFixture form;
  zrLocalizeComponent(u"Form", form.Root.get());
  // The telling check: with texts loaded, an action without a key is blanked, so an unchanged
  // caption means the walk did nothing.
  EXPECT_EQ(form.UnlistedAction->Caption(), u"design");
  EXPECT_EQ(form.Panel->Section, u"(not called)");

  // A file without content loads, but leaves no texts. The walk then has to behave as if no
  // language were loaded, or the captions of all actions would be blanked.
  Load("Empty.lng", "");
  zrLocalizeComponent(u"Form", form.Root.get());
  EXPECT_EQ(form.Action->Caption(), u"design");
  EXPECT_EQ(form.Panel->Section, u"(not called)");
}

TEST_F(Localization, StringsTakeTheKeysThereAre) {
  // Indexes count from zero, so i[1] replaces "two". i[3] is one past the last of three items and
  // must neither fail nor add an item; items 0 and 2 have no key and stay.
  Load("English.lng", "[List]\r\ni[1]=Second\\nitem\r\ni[3]=Beyond the list\r\n");
  TOwned<TZRLStringList> items = MakeOwned<TZRLStringList>();
  items->Add(u"one");
  items->Add(u"two");
  items->Add(u"three");
  zrLocalizeStrings(u"List", items.get());
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ(items->GetString(0), u"one");
  EXPECT_EQ(items->GetString(1), u"Second\r\nitem");
  EXPECT_EQ(items->GetString(2), u"three");
}

namespace {
// The text after @ names the source: section, > and key, or just a key of the same section. It is
// an array and not a pointer, because the entry below takes its size with sizeof.
constexpr char kLinks[] = "[Form]\r\nacSave=@Common>Save\r\nacOpen=@Open\r\nacGone=@Common>Gone\r\nbtnOk=@Open\r\n";
// One less than sizeof leaves out the terminating zero, so the resource holds the text alone.
const TResourceEntry kLinksEntry{u"RCDATA", u"LINKS", reinterpret_cast<const uint8_t*>(kLinks), sizeof kLinks - 1};
const TResourceEntry* const kLinksEntries[] = {&kLinksEntry};
const TResourceModule kLinksModule{kLinksEntries};

// Shared by both ways of passing the links. The default x must not come back for acGone: the link
// creates the key with an empty text. btnOk has a link to Open, but keeps Own because the language
// file already has that key.
void ExpectLinksExpanded() {
  EXPECT_EQ(zrLocalizedString(u"Form", u"acSave", u"x"), u"Save\r\nnow");  // from another section
  EXPECT_EQ(zrLocalizedString(u"Form", u"acOpen", u"x"), u"Open");         // from its own section
  EXPECT_EQ(zrLocalizedString(u"Form", u"acGone", u"x"), u"");             // the source is missing
  EXPECT_EQ(zrLocalizedString(u"Form", u"btnOk", u"x"), u"Own");           // present keys stay
}
}  // namespace

TEST_F(Localization, LinksFillMissingKeysFromOtherKeys) {
  constexpr std::string_view texts = "[Common]\r\nSave=Save\\nnow\r\n[Form]\r\nOpen=Open\r\nbtnOk=Own\r\n";
  Load("English.lng", texts);
  TOwned<TZRLIniFile> links = MakeOwned<TZRLIniFile>();
  links->LoadFromString(UTF8ToString(kLinks));
  zrLocalization()->ExpandLinks(links.get());
  ExpectLinksExpanded();

  // Loading again removes the keys that the first expansion added. Without this the second
  // expansion would find them present, and the checks would pass even if it did nothing.
  Load("English.lng", texts);
  zrLocalization()->ExpandLinks(&kLinksModule, u"LINKS", RT_RCDATA);
  ExpectLinksExpanded();
}

TEST_F(Localization, LanguageFilesAreListedInLogicalOrder) {
  // The names separate logical order from plain text order, which would put Lang10 before Lang2
  // and, by character code, lang1 after both. The upper-case extension counts, and Notes.txt does
  // not.
  for (const char* name : {"Lang10.lng", "Lang2.lng", "lang1.LNG", "Notes.txt"}) WriteLanguage(name, "");
  // A folder whose name ends in .lng must not be listed as a file.
  std::filesystem::create_directory(Folder.Path() / "Sub.lng");
  TOwned<TZRLStringList> files = MakeOwned<TZRLStringList>();
  zrEnumLanguageFiles(files.get());
  ASSERT_EQ(files->Count(), 3);
  EXPECT_EQ(files->GetString(0), Folder.File(u"lang1.LNG"));
  EXPECT_EQ(files->GetString(1), Folder.File(u"Lang2.lng"));
  EXPECT_EQ(files->GetString(2), Folder.File(u"Lang10.lng"));
}

// A plain TEST, because SetUp of the fixture would point the language folder elsewhere.
TEST(LocalizationFolder, IsTheProgramsLangsFolder) { EXPECT_EQ(zrLanguageFolder(), zrGetApplicationDir() + u"Langs/"); }
