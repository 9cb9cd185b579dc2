// The design commands on views, drawables, the skin's resources, themes and view switches, on the
// template's main view: every kind done, undone, redone and undone again against a dump of the
// tree, the selection and the skin; then what each kind must keep (order, selection, files) and the
// faults mended (moves into a later sibling, failed pastes, overlong IDs, the view switch's save).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Helper.h"
#include "Platform/System/Exceptions.h"
#include "ViewTreeFixture.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"

namespace {
// A picture of one colour (BGRA bytes of AColor's ARGB).
TOwned<TSmartPicture> Picture(int32_t AWidth, int32_t AHeight, uint32_t AColor) {
  // Straight alpha keeps the colour bytes as given: 0x800000FF stays full blue at half opacity,
  // where premultiplied storage would halve the blue as well.
  TDecodedImage image(AWidth, AHeight, TAlphaRepresentation::Straight, u"image/png");
  // A pixel takes four bytes, so pixel x starts 4 * x bytes into its row. 0xFF102030 lies there as
  // 30 20 10 FF.
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) std::memcpy(image.Row(y) + 4 * x, &AColor, 4);
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  // The pixels are moved, not copied, so image must not be used after this.
  picture->SetImage(std::move(image));
  return picture;
}

// The view switch as the main window makes it: the view shown is saved, the other one loaded.
class TSaveAndLoadViewCommand : public TKVXSwitchToViewCommand {
  ZRL_CLASS(TSaveAndLoadViewCommand, TKVXSwitchToViewCommand)

 public:
  // AShown points to the caller's string, which stands for the main window's record of the view
  // shown. The command stays in the history and uses the string again at undo and redo, so the
  // string has to live as long as that history is used. The layout is the desktop's at the time of
  // construction, so a switch changes the view and not the layout.
  TSaveAndLoadViewCommand(TKVXDesignDesktop* ADesktop, UnicodeString* AShown, const UnicodeString& AViewName)
      : TKVXSwitchToViewCommand(AViewName, ADesktop->ViewLayout()), FDesktop(ADesktop), FShown(AShown) {}

 protected:
  // The answer comes from the shared string, so it names the view that is shown when the command
  // runs, not when it was made. This is the view an undo has to return to.
  void GetCurrentView(UnicodeString& AViewName, TKVXViewLayout& AViewLayout) override {
    AViewName = *FShown;
    AViewLayout = FDesktop->ViewLayout();
  }
  void DoSwitchToView(const UnicodeString& AViewName, TKVXViewLayout AViewLayout) override {
    // Saving has to come first: LoadView replaces the view, and edits not yet written to the skin
    // would go with it.
    FDesktop->SaveView();
    // The shared name is set after the load, so a load that raises leaves it naming the old view.
    FDesktop->LoadView(AViewName, AViewLayout);
    *FShown = AViewName;
  }

 private:
  // Neither this pointer nor the next is owned by the command.
  TKVXDesignDesktop* FDesktop;
  UnicodeString* FShown;
};

// A view whose frame colour is a part of its own: the property has no setter.
class TFramedTestView : public TKVXSkinnedSimpleControl {
  ZRL_CLASS(TFramedTestView, TKVXSkinnedSimpleControl)
  ZRL_PUBLISHED(TFramedTestView)

 public:
  TFramedTestView(TKVXSkin* ASkin, TKVXActivityController* AController)
      : TKVXSkinnedSimpleControl(ASkin, AController), FFrame(MakeOwned<TKVXColor>(ASkin, TAlphaColor(0xFF000000))) {}

  // The view owns this object and hands out the same one throughout its life. A caller changes the
  // colour by assigning to the object, not by replacing it.
  TKVXColor* Frame() const noexcept { return FFrame.get(); }

 private:
  TOwned<TKVXColor> FFrame;
};

void TFramedTestView::PublishProperties(TClassPublisher<TFramedTestView>& P) {
  // Published with a getter alone, which forces a command to copy its drawable into the existing
  // object.
  P.Property(u"Frame", &TFramedTestView::Frame);
}
}  // namespace

ZRL_IMPLEMENT_CLASS(TSaveAndLoadViewCommand)
ZRL_IMPLEMENT_CLASS(TFramedTestView)

class ViewAndSkinCommands : public ViewTreeFixture {
 protected:
  void SetUp() override {
    // The base has to run first, since it provides the project that FSkin is taken from. FSkin is
    // a borrowed pointer.
    ViewTreeFixture::SetUp();
    FSkin = FProject->Skin();
  }

  template <class TCommand, class... TArgs>
  void RunNew(TArgs&&... AArgs) {
    // The command is built completely before it is released to Run, which takes it over as a raw
    // pointer. An error from the constructor and one from running both come out of this call, so
    // the tests that expect a refusal cover either.
    FDesktop->Run(MakeOwned<TCommand>(std::forward<TArgs>(AArgs)...).release());
  }

  // Whether AImage shows AExpected's pixels.
  static bool Shows(TSmartPicture* AImage, TSmartPicture* AExpected) {
    // The logo is of a class derived from TSmartPicture. Copying it into a plain picture first
    // makes the comparison one of like with like, so the pixels decide and not the class.
    TOwned<TSmartPicture> copy = MakeOwned<TSmartPicture>();
    copy->Assign(AImage);
    return copy->Equals(AExpected);
  }
  // The palette, details and themes as written, the active theme, the logo's and atlas's pixels.
  std::string SkinState() const {
    // The parts are written into one document and saved in binary form, so a single string stands
    // for the whole skin and two states can be compared with ==.
    TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
    TZRLXMLNode* root = document->Add("s");
    FSkin->Colors()->Save(root->Add("colors"));
    FSkin->Details()->Save(root->Add("details"));
    FSkin->Themes()->Save(root->Add("themes"));
    // The themes' own data need not tell which one is active, so the name is added; otherwise a
    // theme switch that was not undone could pass unseen.
    root->Add("active")->Attributes()->SetValue("name", FSkin->Theme()->Name);
    TMemoryStream stream;
    document->SaveToStream(&stream, TZRLXMLDocumentFormatSettings::Binary());
    std::string state = Bytes(&stream);
    for (const TKVXSmartImage* image : {FSkin->Logo(), FSkin->Texture()}) {
      // A picture adds its size and a hash of its pixels, as in "|4x2:" followed by the number,
      // which keeps the text short. An empty picture is hashed as empty text, so Row(0) is not
      // asked for. The hash reads ByteCount() bytes from the first row on, which relies on the
      // rows lying one after the other. Such hashes can be compared within one run of the program,
      // not between runs.
      const TDecodedImage& pixels = image->Image();
      state += "|" + std::to_string(pixels.Width()) + "x" + std::to_string(pixels.Height()) + ":" +
               std::to_string(std::hash<std::string_view>()(
                   pixels.Empty() ? std::string_view()
                                  : std::string_view(reinterpret_cast<const char*>(pixels.Row(0)), pixels.ByteCount())));
    }
    return state;
  }
  std::string State() const { return Tree() + "|" + Selection() + "|" + SkinState(); }

  // Do, undo, redo, undo: the state after each step is the one before or after the command.
  void RoundTrip(const std::function<void()>& ADo) {
    // Steps from earlier in the test may be on the stack, so the check is for one more than before
    // and not for a count of 1.
    const int32_t steps = History()->UndoActionCount();
    const std::string before = State();
    ADo();
    ASSERT_EQ(History()->UndoActionCount(), steps + 1);
    const std::string after = State();
    // Without this a command that does nothing would pass, because its states before and after
    // would be equal and undo and redo would have nothing to prove.
    EXPECT_TRUE(after != before) << "the command changed nothing";
    History()->Undo(1);
    std::string now = State();
    EXPECT_TRUE(now == before) << "undone: " << FirstDifference(now, before);
    History()->Redo(1);
    now = State();
    EXPECT_TRUE(now == after) << "redone: " << FirstDifference(now, after);
    // The redo may have built its objects anew, so this second undo works on other objects than
    // the first one did. It also leaves the step on the redo side, where callers fetch it with
    // Redo(1) when they want to look at the result.
    History()->Undo(1);
    now = State();
    EXPECT_TRUE(now == before) << "undone again: " << FirstDifference(now, before);
  }
  // Undo actions are numbered from the oldest, so the newest has the index count - 1. At least one
  // action must be there.
  UnicodeString NewestCaption() const { return History()->GetUndoAction(History()->UndoActionCount() - 1)->Name(); }
  // A theme of the skin with a logo of its own, active: its logo file is written, its atlas and
  // palette fall back to the default theme's.
  void MakeThemeWithOwnLogo(std::u16string_view AName) {
    FSkin->Themes()->Add(AName);
    // Made active before the logo is assigned, because FSkin->Logo() belongs to the active theme;
    // in the other order the default theme's logo would be replaced.
    FSkin->SetTheme(FSkin->Themes()->Find(AName));
    FSkin->Logo()->Assign(Picture(3, 3, 0xFFFF0000).get());
    // Writes the logo out, which gives the theme a file that the tests can look for.
    FSkin->Flush();
  }
  // The "text_size" of the view with that ID in the schema the skin holds for the view's layout.
  std::string SchemaTextSize(std::u16string_view ASchema, std::u16string_view AViewID) const {
    // Reads the schema from the skin's files and not from the live view, so an edit shows here
    // once it has been saved.
    TKVXSkinFiler filer(FSkin, FDesktop->ViewLayout());
    TKVXViewLayout layout = vlDefault;
    TOwned<TZRLXMLDocument> schema = filer.LoadViewSchema(ASchema, layout);
    // Searches depth first. The lambda is held in a std::function so that it can call itself
    // through the captured name. An empty result stands for "not found", so a view without a text
    // size looks the same as a missing view.
    std::function<std::string(const TZRLXMLNode*)> find = [&](const TZRLXMLNode* ANode) -> std::string {
      if (ANode->Attributes()->GetValue("name") == AViewID) return Narrow(ANode->Attributes()->GetValue("text_size"));
      for (int32_t i = 0; i < ANode->Count(); ++i)
        if (std::string found = find(ANode->Nodes(i)); !found.empty()) return found;
      return {};
    };
    return find(schema->Nodes(0));
  }

  TKVXSkin* FSkin = nullptr;
};

// ---- Every kind ----

TEST_F(ViewAndSkinCommands, EveryCommandKindIsDoneUndoneRedoneAndUndoneAgain) {
  // The switch, coloration, purpose and delete cases below all need this second theme.
  FSkin->Themes()->Add(u"Night");
  // The default theme's palette as a switch reads it back from the files (the first read differs
  // from the loaded one in its binary form).
  FSkin->SetTheme(FSkin->Themes()->Find(u"Night"));
  FSkin->SetTheme(FSkin->Themes()->Find(u"Default"));
  UnicodeString shown = u"main";
  // The captions use the display name, so it is taken from the same helper; the bare ID would not
  // do for this label.
  const UnicodeString label = ViewDisplayName(V(u"main.player.liveLyrics"));
  const struct {
    const char* Kind;
    const char16_t* Selected;  // nullptr: nothing selected
    std::function<void()> Do;
    UnicodeString Caption;
  } cases[] = {
      {"drawable", u"main.player.top",
       [&] {
         // The colour is freed when this lambda ends, while the redo comes later. The round trip
         // therefore also shows that the command keeps data of its own and does not lean on the
         // object passed in.
         TOwned<TKVXColor> colour = MakeOwned<TKVXColor>(FSkin, TAlphaColor(0xFF102030));
         RunNew<TKVXModifyViewDrawablePropertyCommand>(FDesktop, u"Skin", colour.get());
       },
       u"Change \"main.player.top.Skin\" property value"},
      {"drawable list", u"dialogs.action.navigator",
       [&] {
         // The two entries differ in kind: one holds a colour value, the other the name of a
         // colour in the palette. Both have to come through the command's snapshot.
         TOwned<TKVXDrawableList> list = MakeOwned<TKVXDrawableList>(FSkin);
         list->Add(MakeOwned<TKVXColor>(FSkin, TAlphaColor(0xFF00FF00)));
         list->Add(MakeOwned<TKVXColor>(FSkin, u"accent"));
         RunNew<TKVXModifyViewDrawableListPropertyCommand>(FDesktop, u"Skins", list.get());
       },
       u"Change \"dialogs.action.navigator.Skins\" property value"},
      {"move", u"main.player.liveLyrics",
       [&] { RunNew<TKVXMoveViewCommand>(FDesktop, V(u"main.player.info"), 0); },
       u"Move \"" + label + u"\" to \"main.player.info.0\""},
      {"create special", u"main.player.top",
       [&] {
         RunNew<TKVXCreateSpecialViewCommand>(FDesktop, V(u"main.player.top"), TKVXSkinnedLabel::StaticClass(),
                                              UnicodeString(u"special"));
       },
       u"Create the \"special\" view"},
      {"clone", u"main.player.liveLyrics", [&] { RunNew<TKVXCloneViewCommand>(FDesktop); },
       u"Clone the \"" + label + u"\" view"},
      {"delete", u"main.player.liveLyrics",
       [&] { RunNew<TKVXDeleteViewCommand>(FDesktop, V(u"main.player.liveLyrics")); },
       u"Delete the \"" + label + u"\""},
      {"paste structure", u"main.player.top",
       [&] {
         TMemoryStream block;
         // Stored without the name, so the target keeps its ID and the caption's "main.player.top"
         // still holds after the paste.
         WriteViewSnapshot(V(u"main.player.info"), &block, KVXSnapshotStructure, KVXStoreAllButName);
         RunNew<TKVXPasteCommand>(FDesktop, &block);
       },
       u"Paste structure to \"main.player.top\""},
      {"paste attributes", u"main.player.lyrics",
       [&] {
         TMemoryStream block;
         WriteViewSnapshot(V(u"main.player.liveLyrics"), &block, KVXSnapshotProperties,
                           KVXStoreColorsFontsDrawables);
         RunNew<TKVXPasteCommand>(FDesktop, &block);
       },
       u"Paste attributes to \"" + ViewDisplayName(V(u"main.player.lyrics")) + u"\""},
      {"image", nullptr, [&] { RunNew<TKVXModifyImageCommand>(FSkin->Logo(), Picture(4, 2, 0xFF0000FF).get()); },
       u""},
      {"shared colour", nullptr,
       [&] {
         RunNew<TKVXAddSharedColorCommand>(FSkin->Colors(), UnicodeString(u"extra"),
                                           Variant(static_cast<uint32_t>(0xFF123456u)), 200);
       },
       u"Add the \"extra\" as shared color"},
      {"colours", nullptr,
       [&] {
         // The edit is made on a clone. The skin's palette must not change before the command
         // runs, or the state taken before the command would already be the new one.
         TOwned<TKVXSkinColorPalette> palette = FSkin->Colors()->Clone();
         palette->GetItem(u"accent")->SetValue(Variant(static_cast<uint32_t>(0xFF00FFFFu)));
         RunNew<TKVXModifyColorsCommand>(FSkin->Colors(), palette.get());
       },
       u""},
      {"skin details", nullptr,
       [&] {
         // Not made through RunNew, because the command's copy of the details has to be edited
         // between construction and running.
         TOwned<TKVXModifySkinDetails> command = MakeOwned<TKVXModifySkinDetails>(FSkin);
         command->Details()->SetAuthor(u"Someone else");
         command->Details()->SetVersion(7);
         FDesktop->Run(command.release());
       },
       u"Modify theme details"},
      {"switch theme", nullptr, [&] { RunNew<TKVXSwitchToThemeCommand>(FSkin, UnicodeString(u"Night")); },
       u"Switch to the \"Night\" theme"},
      {"add theme", nullptr, [&] { RunNew<TKVXAddThemeCommand>(FSkin, UnicodeString(u"Dusk")); },
       u"Add the \"Dusk\" theme based on the \"Default\" theme"},
      {"rename theme", nullptr, [&] { RunNew<TKVXChangeThemeNameCommand>(FSkin, UnicodeString(u"Plain")); },
       u"Rename theme to \"Plain\""},
      {"coloration mode", nullptr,
       [&] { RunNew<TKVXChangeThemeColorationModeCommand>(FSkin, uint8_t{2}, UnicodeString(u"Night")); },
       u"Change the \"Night\" theme coloration mode to \"modern\""},
      {"purpose", nullptr,
       [&] { RunNew<TKVXChangeThemePurposeCommand>(FSkin, ttNightMode, UnicodeString(u"Night")); },
       u"Set the \"Night\" theme as default for night mode"},
      {"view switch", nullptr, [&] { RunNew<TSaveAndLoadViewCommand>(FDesktop, &shown, UnicodeString(u"fileinfo")); },
       u"Switch to the \"fileinfo\" view"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    // Looked up by ID for each row, since undoing an earlier row may have put a new object in the
    // view's place.
    FDesktop->SetSelectedObject(c.Selected != nullptr ? V(c.Selected) : nullptr);
    RoundTrip(c.Do);
    if (!c.Caption.empty()) {
      // The round trip ends undone, so the step is redone to bring it onto the undo stack, where
      // its caption can be read, and then undone again for the next row. Rows with an empty
      // caption skip this.
      History()->Redo(1);
      EXPECT_EQ(NewestCaption(), c.Caption) << Narrow(NewestCaption());
      History()->Undo(1);
    }
  }
  // Only the active theme can go.
  SCOPED_TRACE("delete theme");
  // A direct switch, not a command, so it adds no step and the round trip starts with "Night"
  // active.
  FSkin->SetTheme(FSkin->Themes()->Find(u"Night"));
  FDesktop->SetSelectedObject(nullptr);
  RoundTrip([&] { RunNew<TKVXDeleteThemeCommand>(FSkin, UnicodeString(u"Night")); });
}

// ---- Views ----

TEST_F(ViewAndSkinCommands, ASubtreeDeletedChildFirstComesBackInOneStep) {
  // Three levels: top > (four buttons, inner > leaf).
  auto* inner = TKVXBaseControl::Create<TKVXSkinnedContainer>(V(u"main.player.top"), u"inner");
  TKVXBaseControl::Create<TKVXSkinnedLabel>(inner, u"leaf");
  Select(u"main.player.top");
  // The dump and the order of the page's children are both kept, the second to show that the bar
  // returns to its old place among its siblings.
  const std::string tree = Tree();
  const std::string order = Children(u"main_player");
  // The structure operations' order: every view after its children, each made and run in turn.
  std::vector<TKVXBaseControl*> postOrder;
  std::function<void(TKVXBaseControl*)> collect = [&](TKVXBaseControl* AView) {
    // Goes through the children from last to first and adds the view after them. Here that gives
    // leaf, inner, the four buttons from the last to the first, then the bar. A view goes after
    // whatever it contains, so no pointer in the list refers to a view already deleted with its
    // parent.
    for (int32_t i = AView->ControlCount() - 1; i >= 0; --i) collect(AView->GetControl(i));
    postOrder.push_back(AView);
  };
  collect(V(u"main.player.top"));
  // The action is built from the view before anything is deleted, because its caption needs the
  // view's name.
  History()->BeginAction(MakeOwned<TKVXDeleteViewAction>(V(u"main.player.top")).release());
  for (TKVXBaseControl* view : postOrder) RunNew<TKVXDeleteViewCommand>(FDesktop, view);
  History()->EndAction(false);
  ASSERT_EQ(History()->UndoActionCount(), 1);
  EXPECT_EQ(NewestCaption(), u"Delete the \"main.player.top\"");
  // The selection ends on the bar's next sibling on the page, not on one of the views deleted
  // along the way.
  EXPECT_EQ(SelectedID(), "main.player.albumArt");
  // The commands are undone in reverse, so the bar is back before its buttons and inner before
  // leaf, and each finds its parent.
  History()->Undo(1);
  EXPECT_TRUE(Tree() == tree) << FirstDifference(Tree(), tree);
  EXPECT_EQ(Children(u"main_player"), order);
  EXPECT_EQ(SelectedID(), "main.player.top");
  EXPECT_EQ(Children(u"inner"), "leaf");
  History()->Redo(1);
  EXPECT_EQ(Children(u"main_player").find("main.player.top"), std::string::npos);
  History()->Undo(1);
  EXPECT_TRUE(Tree() == tree);
}

TEST_F(ViewAndSkinCommands, ADeleteSelectsTheNextSiblingElseThePreviousElseTheParent) {
  // A container with a single child gives the case without siblings, where the selection has to
  // move up to the parent.
  auto* lonely = TKVXBaseControl::Create<TKVXSkinnedContainer>(V(u"main_player"), u"lonely");
  TKVXBaseControl::Create<TKVXSkinnedLabel>(lonely, u"only");
  const struct {
    const char16_t* Deleted;
    const char* Selected;
  } cases[] = {
      {u"dialogs.action.navigator", "dialogs.playlist.action.showPlaylistChooser"},  // the next one
      {u"dialogs.player.action.playingTrackMenu", "dialogs.player.action.share"},    // the last: the previous one
      {u"only", "lonely"},                                                           // the only child: the parent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Deleted));
    Select(c.Deleted);
    // Kept as text and not as a pointer, since the undo brings the view back as a new object.
    const std::string selected = Selection();
    RunNew<TKVXDeleteViewCommand>(FDesktop, V(c.Deleted));
    EXPECT_EQ(SelectedID(), c.Selected);
    History()->Undo(1);
    EXPECT_EQ(Selection(), selected);
  }
}

TEST_F(ViewAndSkinCommands, CloneAndSpecialCreateAppendToTheParent) {
  Select(u"main.player.liveLyrics");
  // The count before the command is also the index of the clone, because it is appended. The
  // position is needed: the clone has the original's ID, so a search by ID could find either.
  const int32_t count = V(u"main_player")->ControlCount();
  RunNew<TKVXCloneViewCommand>(FDesktop);
  TKVXBaseControl* page = V(u"main_player");
  ASSERT_EQ(page->ControlCount(), count + 1);
  TKVXBaseControl* clone = page->GetControl(count);
  EXPECT_EQ(FDesktop->SelectedObject(), clone);
  EXPECT_EQ(clone->ClassType(), TKVXSkinnedLabel::StaticClass());
  EXPECT_EQ(clone->Name(), u"main.player.liveLyrics");
  History()->Undo(1);
  EXPECT_EQ(page->ControlCount(), count);
  EXPECT_EQ(FDesktop->SelectedObject(), V(u"main.player.liveLyrics"));

  Select(u"main.player.info");
  RunNew<TKVXCreateSpecialViewCommand>(FDesktop, V(u"main.player.info"), TKVXSkinnedButton::StaticClass(),
                                       UnicodeString(u"dialogs.player.action.extra"));
  TKVXBaseControl* info = V(u"main.player.info");
  // The parent is looked up again after the command, and the new view is its last child.
  TKVXBaseControl* created = info->GetControl(info->ControlCount() - 1);
  EXPECT_EQ(created->ClassType(), TKVXSkinnedButton::StaticClass());
  EXPECT_EQ(created->Name(), u"dialogs.player.action.extra");
  EXPECT_EQ(FDesktop->SelectedObject(), created);
  History()->Undo(1);
  // Undo restores the selection from before the command, which was the parent.
  EXPECT_EQ(FDesktop->SelectedObject(), info);
  EXPECT_EQ(Children(u"main.player.info").find("extra"), std::string::npos);
}

TEST_F(ViewAndSkinCommands, PasteStructureReplacesTheChildrenPasteAttributesKeepsThem) {
  TMemoryStream block;
  // Stored with the name as well, unlike the structure paste in the test of every kind; that is
  // what changes the target's ID below.
  WriteViewSnapshot(V(u"main.player.playlists"), &block, KVXSnapshotStructure, KVXStoreAll);
  Select(u"main.player.top");
  RunNew<TKVXPasteCommand>(FDesktop, &block);
  // With every option the ID came too: the top bar is now a second "playlists" bar.
  TKVXBaseControl* pasted = V(u"main_player")->GetControl(0);
  // Reached by its place on the page, since the ID it had is gone and the new one belongs to two
  // views.
  EXPECT_EQ(pasted->Name(), u"main.player.playlists");
  EXPECT_EQ(pasted->ControlCount(), 2);
  EXPECT_EQ(pasted->GetControl(0)->Name(), u"dialogs.player.action.prevPlaylist");
  History()->Undo(1);
  EXPECT_EQ(Children(u"main.player.top"),
            "dialogs.action.navigator,dialogs.playlist.action.showPlaylistChooser,dialogs.player.action.share,"
            "dialogs.player.action.playingTrackMenu");

  // Attributes alone: the colours, fonts and drawables of the live lyrics, children and ID kept.
  block.Clear();
  // The block is now of the properties kind, from a view of another class. It carries no children
  // and, with these options, no ID.
  WriteViewSnapshot(V(u"main.player.liveLyrics"), &block, KVXSnapshotProperties, KVXStoreColorsFontsDrawables);
  Select(u"main.player.info");
  const std::string children = Children(u"main.player.info");
  RunNew<TKVXPasteCommand>(FDesktop, &block);
  EXPECT_EQ(Children(u"main.player.info"), children);
  // Finding the view under its old ID shows that the paste did not bring the label's ID along.
  EXPECT_NE(V(u"main.player.info"), nullptr);
}

TEST_F(ViewAndSkinCommands, MovesBeforeAfterAndIntoWithinAndAcrossParents) {
  // ZOrder is the index the view has after the move, counted without its old place. In the second
  // row the first button leaves, three remain, and index 2 puts it behind the second of them, so
  // it ends up third. The last row looks at the parent that was left, to see that the others
  // closed up in order.
  const struct {
    const char* Kind;
    const char16_t* Moved;
    const char16_t* Parent;
    int32_t ZOrder;
    const char16_t* Where;  // the parent whose children are checked
    const char* Children;
  } cases[] = {
      {"before, one parent", u"dialogs.player.action.share", u"main.player.top", 0, u"main.player.top",
       "dialogs.player.action.share,dialogs.action.navigator,dialogs.playlist.action.showPlaylistChooser,"
       "dialogs.player.action.playingTrackMenu"},
      {"after, one parent", u"dialogs.action.navigator", u"main.player.top", 2, u"main.player.top",
       "dialogs.playlist.action.showPlaylistChooser,dialogs.player.action.share,dialogs.action.navigator,"
       "dialogs.player.action.playingTrackMenu"},
      {"into, across parents", u"dialogs.action.navigator", u"main.player.playlists", 1, u"main.player.playlists",
       "dialogs.player.action.prevPlaylist,dialogs.action.navigator,dialogs.player.action.nextPlaylist"},
      {"out to the page", u"dialogs.player.action.favorite", u"main_player", 1, u"main.player.info",
       "dialogs.player.value.title,dialogs.player.value.description,main.player.trackInfo,"
       "dialogs.player.action.bookmark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    Select(c.Moved);
    RoundTrip([&] { RunNew<TKVXMoveViewCommand>(FDesktop, V(c.Parent), c.ZOrder); });
    // The round trip left the move undone; it is redone so that the order and the selection can be
    // checked, then undone for the next row.
    History()->Redo(1);
    EXPECT_EQ(Children(c.Where), c.Children);
    EXPECT_EQ(FDesktop->SelectedObject(), V(c.Moved));
    History()->Undo(1);
  }
  // A view cannot go into itself.
  Select(u"main.player.info");
  // The target is a child of the view being moved. Allowing it would cut the branch off from the
  // page and leave it hanging in itself.
  EXPECT_THROW(RunNew<TKVXMoveViewCommand>(FDesktop, V(u"dialogs.player.action.favorite"), 0), EInvalidOperation);
}

// Dragging a view into the container just below it: the parent's index changes with the move.
TEST_F(ViewAndSkinCommands, AMoveIntoALaterSiblingIsUndoneAndRedoneAgainAndAgain) {
  // The label stands before the container on the same page. If the container has index 3, it drops
  // to 2 as soon as the label leaves, so a position noted before the move leads to the wrong view
  // after it.
  Select(u"main.player.liveLyrics");
  const std::string before = Tree();
  // The container has five children, numbered 0 to 4, so 5 puts the label at the end.
  RunNew<TKVXMoveViewCommand>(FDesktop, V(u"main.player.info"), 5);
  const std::string after = Tree();
  EXPECT_EQ(V(u"main.player.liveLyrics")->Parent(), V(u"main.player.info"));
  // The second round starts from a tree that a redo made, so positions noted at the first run have
  // to fit that one too.
  for (int32_t round = 0; round < 2; ++round) {
    History()->Undo(1);
    EXPECT_TRUE(Tree() == before) << FirstDifference(Tree(), before);
    EXPECT_EQ(V(u"main.player.liveLyrics")->Parent(), V(u"main_player"));
    History()->Redo(1);
    EXPECT_TRUE(Tree() == after) << FirstDifference(Tree(), after);
    EXPECT_EQ(V(u"main.player.liveLyrics")->Parent(), V(u"main.player.info"));
    EXPECT_EQ(V(u"main.player.liveLyrics")->ZOrder(), 5);
  }
}

// A pasted block comes from outside the program: one that fails to load changes nothing.
TEST_F(ViewAndSkinCommands, APasteThatFailsLeavesTreeSelectionAndHistoryAsTheyWere) {
  // The first child is fine and the second has an unknown class, so the failure comes when the
  // paste has already begun to build views and has something to take back.
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  TZRLXMLNode* root = document->Add("v");
  root->Add("com.tavu.skinengine.controls.SkinnedLabel")->Attributes()->SetValue("name", u"fine");
  root->Add("com.example.NoSuchView");
  TMemoryStream block;
  // A block starts with one byte for the mode and one for the options; the document in binary form
  // follows.
  block.WriteLittleEndian<uint8_t>(KVXSnapshotStructure);
  block.WriteLittleEndian<uint8_t>(KVXStoreAll);
  document->SaveToStream(&block, TZRLXMLDocumentFormatSettings::Binary());
  Select(u"main.player.info");
  // Two edits and one undo leave a step on each side of the history. Running a command normally
  // drops what could be redone, so the redo step that survives below shows that the failed paste
  // did not get that far.
  RunNew<TKVXModifyViewPropertyCommand>(FDesktop, UnicodeString(u"Description"), Variant(u"x"));
  RunNew<TKVXModifyViewPropertyCommand>(FDesktop, UnicodeString(u"Description"), Variant(u"y"));
  History()->Undo(1);
  const std::string before = State();
  EXPECT_ANY_THROW(RunNew<TKVXPasteCommand>(FDesktop, &block));
  EXPECT_TRUE(State() == before) << FirstDifference(State(), before);
  EXPECT_EQ(History()->UndoActionCount(), 1);
  EXPECT_EQ(History()->RedoActionCount(), 1);
  // Too short to say its mode and options.
  TMemoryStream oneByte;
  // The mode can be read but the options byte is missing, so reading stops with an error before
  // any view is touched.
  oneByte.WriteLittleEndian<uint8_t>(1);
  EXPECT_THROW(RunNew<TKVXPasteCommand>(FDesktop, &oneByte), EReadError);
}

// A 16-bit count cannot say the length of a longer ID: the delete refuses before anything changes.
TEST_F(ViewAndSkinCommands, DeletingAViewWithAnOverlongIDRaisesAndTheViewStays) {
  // The ID has 10 + 70000 = 70010 characters, above the 65535 that 16 bits can hold. Cut to 16
  // bits the length would read 4474, and an undo could not bring the view back from that.
  TKVXBaseControl* view =
      TKVXBaseControl::Create<TKVXSkinnedLabel>(V(u"main_player"), u"id/custom:" + UnicodeString(70000, u'x'));
  FDesktop->SetSelectedObject(view);
  const std::string before = State();
  EXPECT_THROW(RunNew<TKVXDeleteViewCommand>(FDesktop, view), EWriteError);
  EXPECT_TRUE(State() == before);
  // The refused command has left no step, so there is nothing to undo that did not happen.
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

// ---- Drawables ----

TEST_F(ViewAndSkinCommands, DrawablesAreMadeAgainByClassNameOrRemoved) {
  Select(u"main.player.seekBar");
  auto* slider = As<TKVXSkinnedSlider>(V(u"main.player.seekBar"));
  // The slider has to start with a colour, so that the texture below really is a change of class
  // and the drawable must be made anew.
  ASSERT_TRUE(Is<TKVXColor>(slider->SkinProgress()));
  // Another class than the one it holds: a texture of the atlas.
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(FSkin);
  texture->Place()->SetValue(TRect(0, 0, 8, 8));
  RoundTrip([&] { RunNew<TKVXModifyViewDrawablePropertyCommand>(FDesktop, u"SkinProgress", texture.get()); });
  History()->Redo(1);
  // Fetched again, so the checks do not depend on the slider having stayed the same object through
  // the round trip.
  slider = As<TKVXSkinnedSlider>(V(u"main.player.seekBar"));
  ASSERT_TRUE(Is<TKVXTexture>(slider->SkinProgress()));
  EXPECT_TRUE(slider->SkinProgress()->Equals(texture.get()));
  // Equal but not the same object: the slider has its own copy, and the texture stays with this
  // test, which frees it.
  EXPECT_NE(slider->SkinProgress(), texture.get());
  // None: an empty snapshot.
  RunNew<TKVXModifyViewDrawablePropertyCommand>(FDesktop, u"SkinProgress", static_cast<TKVXDrawable*>(nullptr));
  EXPECT_EQ(slider->SkinProgress(), nullptr);
  History()->Undo(1);
  EXPECT_TRUE(slider->SkinProgress()->Equals(texture.get()));
  // Not a drawable property.
  for (const char16_t* path : {u"Vertical", u"Skins", u"NoSuchProperty"}) {
    // The paths are tried one at a time. The error's message is the path itself, so it tells which
    // property was refused.
    try {
      RunNew<TKVXModifyViewDrawablePropertyCommand>(FDesktop, path, texture.get());
      ADD_FAILURE() << "no error";
    } catch (const EInvalidArgument& error) {
      EXPECT_EQ(error.Message(), path);
    }
  }
  // The reverse mismatch: a property with a single drawable does not accept a list.
  EXPECT_THROW(
      RunNew<TKVXModifyViewDrawableListPropertyCommand>(FDesktop, u"SkinProgress", MakeOwned<TKVXDrawableList>(FSkin).get()),
      EInvalidArgument);
}

TEST_F(ViewAndSkinCommands, ADrawablePropertyWithoutASetterHasItsDrawableAssigned) {
  auto* view = TKVXBaseControl::Create<TFramedTestView>(V(u"main_player"), u"framed");
  // The pointer is kept to show below that the object stays the same and its content changes.
  TKVXColor* frame = view->Frame();
  FDesktop->SetSelectedObject(view);
  TOwned<TKVXColor> red = MakeOwned<TKVXColor>(FSkin, TAlphaColor(0xFFFF0000));
  RunNew<TKVXModifyViewDrawablePropertyCommand>(FDesktop, u"Frame", red.get());
  EXPECT_EQ(view->Frame(), frame);
  EXPECT_TRUE(frame->Equals(red.get()));
  History()->Undo(1);
  // Undo writes the starting black back into the same object, so the value is compared and not the
  // pointer.
  EXPECT_EQ(frame->Value()->Value().AsCardinal(), 0xFF000000u);
  History()->Redo(1);
  EXPECT_TRUE(frame->Equals(red.get()));
}

TEST_F(ViewAndSkinCommands, ADrawableOfAnUnknownOrForeignClassIsRefused) {
  TMemoryStream stream;
  // The class name comes first in the stream. Nothing needs to follow it here, since the reading
  // already fails at the name.
  zrStreamWriteString(&stream, u"TNoSuchDrawable");
  stream.SetPosition(0);
  EXPECT_ANY_THROW(TKVXModifyViewDrawablePropertyCommand::ReadDrawable(FSkin, &stream));
  stream.Clear();
  // This class exists but is a view and not a drawable, so it is found by name and then refused by
  // the cast.
  zrStreamWriteString(&stream, u"TKVXSkinnedLabel");
  stream.SetPosition(0);
  EXPECT_THROW(TKVXModifyViewDrawablePropertyCommand::ReadDrawable(FSkin, &stream), EInvalidCast);
}

// ---- Resources ----

TEST_F(ViewAndSkinCommands, PicturesColoursAndDetailsSwap) {
  // Pictures compare pixel for pixel.
  TOwned<TSmartPicture> logo = MakeOwned<TSmartPicture>();
  // A copy is taken because the logo object is changed in place; a pointer to it would show the
  // new picture.
  logo->Assign(FSkin->Logo());
  TOwned<TSmartPicture> blue = Picture(5, 4, 0x800000FF);
  RunNew<TKVXModifyImageCommand>(FSkin->Logo(), blue.get());
  EXPECT_TRUE(Shows(FSkin->Logo(), blue.get()));
  History()->Undo(1);
  EXPECT_TRUE(Shows(FSkin->Logo(), logo.get()));
  // No picture at all, and back.
  RunNew<TKVXModifyImageCommand>(FSkin->Logo(), static_cast<TGraphic*>(nullptr));
  EXPECT_TRUE(FSkin->Logo()->Empty());
  History()->Undo(1);
  EXPECT_TRUE(Shows(FSkin->Logo(), logo.get()));

  // The palette swapped whole; its size counts 16 for each colour held.
  TOwned<TKVXSkinColorPalette> two = MakeOwned<TKVXSkinColorPalette>();
  for (const char16_t* name : {u"one", u"two"}) {
    TOwned<TKVXSkinColor> colour = MakeOwned<TKVXSkinColor>();
    colour->SetValue(Variant(static_cast<uint32_t>(0xFF000000u)));
    two->Add(UnicodeString(name), colour.get());
    // Add takes a raw pointer and the palette owns the colour from then on. Releasing after the
    // call, not in it, means that a colour is still freed if Add raises.
    colour.release();
  }
  TOwned<TKVXModifyColorsCommand> colours = MakeOwned<TKVXModifyColorsCommand>(FSkin->Colors(), two.get());
  const int32_t held = FSkin->Colors()->Count();
  // Measured before the run, while the command still holds the palette of two colours.
  const int32_t sizeOfTwo = colours->GetSize();
  FDesktop->Run(colours.release());
  EXPECT_TRUE(FSkin->Colors()->Equals(two.get()));
  // The run swapped the palettes, so the command in the history now holds the skin's former
  // colours. With 10 colours in the skin the size grows by 16 * (10 - 2) = 128. Index 0 is right
  // because the earlier steps of this test have been undone.
  auto* command = static_cast<TKVXModifyColorsCommand*>(History()->GetUndoAction(0)->Commands()->GetItem(0));
  EXPECT_EQ(command->GetSize() - sizeOfTwo, 16 * (held - 2));
  History()->Undo(1);
  EXPECT_EQ(FSkin->Colors()->Count(), held);

  // A shared colour added, then taken away; a name held already is refused.
  RunNew<TKVXAddSharedColorCommand>(FSkin->Colors(), UnicodeString(u"extra"), Variant(u"accent"), 128);
  // The value given was the name of another colour, so it is kept as a reference and not as a
  // number.
  EXPECT_TRUE(FSkin->Colors()->GetItem(u"extra")->ValueIsReference());
  EXPECT_EQ(FSkin->Colors()->GetItem(u"extra")->Opacity(), 128);
  History()->Undo(1);
  EXPECT_FALSE(FSkin->Colors()->ContainsKey(u"extra"));
  EXPECT_THROW(RunNew<TKVXAddSharedColorCommand>(FSkin->Colors(), UnicodeString(u"accent"), Variant(1), 255),
               EInvalidOperation);

  // Details edited on the command's copy before it runs.
  const UnicodeString name = FSkin->Details()->Name();
  TOwned<TKVXModifySkinDetails> details = MakeOwned<TKVXModifySkinDetails>(FSkin);
  // This changes the command's copy; the skin keeps its old name until the command runs.
  details->Details()->SetName(u"Renamed skin");
  FDesktop->Run(details.release());
  EXPECT_EQ(FSkin->Details()->Name(), u"Renamed skin");
  History()->Undo(1);
  EXPECT_EQ(FSkin->Details()->Name(), name);
  History()->Redo(1);
  EXPECT_EQ(FSkin->Details()->Name(), u"Renamed skin");
}

// ---- Themes ----

TEST_F(ViewAndSkinCommands, AddedThemesAreActiveAndGoOnUndo) {
  RunNew<TKVXAddThemeCommand>(FSkin, UnicodeString(u"Dusk"));
  EXPECT_EQ(FSkin->Theme()->Name, u"Dusk");
  // The undo steps below come off in reverse: first this switch, which leads back to "Dusk", then
  // the adding of the theme, which leads back to "Default" and removes it.
  RunNew<TKVXSwitchToThemeCommand>(FSkin, UnicodeString(u"Default"));
  EXPECT_EQ(FSkin->Theme()->Name, u"Default");
  History()->Undo(1);
  EXPECT_EQ(FSkin->Theme()->Name, u"Dusk");
  History()->Undo(1);
  EXPECT_EQ(FSkin->Theme()->Name, u"Default");
  EXPECT_EQ(FSkin->Themes()->Find(u"Dusk"), nullptr);
  // A name that is taken.
  EXPECT_THROW(RunNew<TKVXAddThemeCommand>(FSkin, UnicodeString(u"default")), EInvalidOperation);
  // The name was refused though it differs from "Default" in case, and the refusal added nothing.
  EXPECT_EQ(FSkin->Themes()->Count(), 1);
}

// The theme comes back where it stood in the list, not at its end.
TEST_F(ViewAndSkinCommands, TheActiveThemeDeletedComesBackWithItsFilesInItsPlace) {
  MakeThemeWithOwnLogo(u"Night");
  // Added after "Night" so that the deleted theme stands in the middle of the list; as the last
  // one, a theme put back at the end would look right.
  FSkin->Themes()->Add(u"Evening");
  const auto names = [this] {
    std::vector<std::string> result;
    for (int32_t i = 0; i < FSkin->Themes()->Count(); ++i) result.push_back(Narrow(FSkin->Themes()->GetItem(i)->Name));
    return result;
  };
  const std::vector<std::string> order = names();
  ASSERT_EQ(order, (std::vector<std::string>{"Default", "Night", "Evening"}));
  const TKVXSkinTheme* night = FSkin->Themes()->Find(u"Night");
  // The file names are copied now, because the theme object that night points to goes with the
  // deletion.
  const UnicodeString logoFile = night->LogoFileName;
  const UnicodeString textureFile = night->TextureFileName;
  ASSERT_FALSE(logoFile.empty());
  const std::string logo = FileContent(FSkin, logoFile);
  // "<missing>" is what FileContent gives for a file that is not there. Without this check two
  // missing files would compare as equal later on.
  ASSERT_NE(logo, "<missing>");
  TOwned<TSmartPicture> logoPicture = MakeOwned<TSmartPicture>();
  logoPicture->Assign(FSkin->Logo());
  RunNew<TKVXDeleteThemeCommand>(FSkin, UnicodeString(u"Night"));
  EXPECT_EQ(NewestCaption(), u"Delete the \"Night\" theme");
  // A round starts with the theme deleted, and the redo at its end restores that state. The second
  // round shows that the command can still give the files back after it was redone.
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(FSkin->Themes()->Find(u"Night"), nullptr);
    EXPECT_EQ(FSkin->Theme()->Name, u"Default");
    EXPECT_EQ(FileContent(FSkin, logoFile), "<missing>");
    History()->Undo(1);
    ASSERT_NE(FSkin->Themes()->Find(u"Night"), nullptr);
    // The theme is active again, not just listed, as it was when it was deleted.
    EXPECT_EQ(FSkin->Theme(), FSkin->Themes()->Find(u"Night"));
    EXPECT_EQ(names(), order);
    EXPECT_EQ(FileContent(FSkin, logoFile), logo);
    EXPECT_TRUE(Shows(FSkin->Logo(), logoPicture.get()));
    // A file the theme named but did not have stays missing.
    if (!textureFile.empty()) {
      EXPECT_EQ(FileContent(FSkin, textureFile), "<missing>");
    }
    History()->Redo(1);
  }
  // Only the active theme.
  EXPECT_THROW(RunNew<TKVXDeleteThemeCommand>(FSkin, UnicodeString(u"Other")), EInvalidOperation);
}

TEST_F(ViewAndSkinCommands, RenameAndPurposeAreOneThemeSettingsStep) {
  FSkin->Themes()->Add(u"Night")->Purpose = ttNightMode;
  FSkin->Themes()->Add(u"Evening");
  FSkin->SetTheme(FSkin->Themes()->Find(u"Evening"));
  History()->BeginAction(TKVXEditThemeSettingsAction::StaticClass());
  // The order matters: the next command finds the theme by the new name that this one gives it.
  RunNew<TKVXChangeThemeNameCommand>(FSkin, UnicodeString(u"Midnight"));
  RunNew<TKVXChangeThemePurposeCommand>(FSkin, ttNightMode, UnicodeString(u"Midnight"));
  History()->EndAction(false);
  ASSERT_EQ(History()->UndoActionCount(), 1);
  EXPECT_EQ(NewestCaption(), u"Edit the theme settings");
  EXPECT_EQ(FSkin->Theme()->Name, u"Midnight");
  EXPECT_EQ(FSkin->Theme()->Purpose, ttNightMode);
  // A purpose belongs to one theme at a time, so giving it to "Midnight" took it from "Night". The
  // single undo below has to restore both themes.
  EXPECT_EQ(FSkin->Themes()->Find(u"Night")->Purpose, ttNone);
  History()->Undo(1);
  EXPECT_EQ(FSkin->Theme()->Name, u"Evening");
  EXPECT_EQ(FSkin->Theme()->Purpose, ttNone);
  EXPECT_EQ(FSkin->Themes()->Find(u"Night")->Purpose, ttNightMode);
  // A name another theme has, or one that is no folder name, is refused.
  EXPECT_THROW(RunNew<TKVXChangeThemeNameCommand>(FSkin, UnicodeString(u"night")), EInvalidOperation);
  // The slash is refused because the name has to serve as a folder name too.
  EXPECT_THROW(RunNew<TKVXChangeThemeNameCommand>(FSkin, UnicodeString(u"a/b")), EInvalidOperation);
  EXPECT_EQ(FSkin->Theme()->Name, u"Evening");
}

TEST_F(ViewAndSkinCommands, APurposeSkipsAMissingThemeAndGivesTheOtherItsPurposeBack) {
  FSkin->Themes()->Add(u"Night")->Purpose = ttNightMode;
  // No theme is called "Ghost", yet the command runs: it takes the purpose from "Night" and gives
  // it to nobody. The undo must still return it.
  RunNew<TKVXChangeThemePurposeCommand>(FSkin, ttNightMode, UnicodeString(u"Ghost"));
  EXPECT_EQ(FSkin->Themes()->Find(u"Night")->Purpose, ttNone);
  History()->Undo(1);
  EXPECT_EQ(FSkin->Themes()->Find(u"Night")->Purpose, ttNightMode);
  // The captions of the purposes and of the coloration modes.
  const struct {
    TKVXSkinThemePurpose Purpose;
    const char16_t* Caption;
  } purposes[] = {{ttDayMode, u"Set the \"Night\" theme as default for day mode"},
                  {ttNightMode, u"Set the \"Night\" theme as default for night mode"},
                  {ttNone, u"Set the \"Night\" theme as default for no mode"}};
  for (const auto& p : purposes)
    EXPECT_EQ(MakeOwned<TKVXChangeThemePurposeCommand>(FSkin, p.Purpose, UnicodeString(u"Night"))->Name(), p.Caption);
  // 255 is the value for "default" and lies apart from the modes numbered 0 to 2.
  const struct {
    uint8_t Mode;
    const char16_t* Text;
  } modes[] = {{255, u"default"}, {0, u"disabled"}, {1, u"accent"}, {2, u"modern"}};
  for (const auto& m : modes) EXPECT_EQ(TKVXChangeThemeColorationModeCommand::ModeText(m.Mode), m.Text);
}

// ---- The view switch and the saved view ----

TEST_F(ViewAndSkinCommands, AnEditSurvivesSwitchingAwayAndBack) {
  UnicodeString shown = u"main";
  FDesktop->SaveView();
  Select(u"main.player.liveLyrics");
  RunNew<TKVXModifyViewPropertyCommand>(FDesktop, UnicodeString(u"TextSize"), Variant(27));
  // The switch saves the main view with its new size before it loads the other one.
  RunNew<TSaveAndLoadViewCommand>(FDesktop, &shown, UnicodeString(u"fileinfo"));
  EXPECT_EQ(shown, u"fileinfo");
  // Undoing the switch loads the main view again from the saved schema. The label is therefore
  // read from that schema, and its 27 shows that the edit was stored.
  History()->Undo(1);
  EXPECT_EQ(shown, u"main");
  EXPECT_EQ(As<TKVXSkinnedLabel>(V(u"main.player.liveLyrics"))->TextSize(), 27);
  FDesktop->SaveView();
  EXPECT_EQ(SchemaTextSize(u"main_player", u"main.player.liveLyrics"), "27");
  // The switch is already undone, so this takes back the change of size and the redo sets it
  // again. The command has to find its label in the view that was loaded since it first ran.
  History()->Undo(1);
  History()->Redo(1);
  EXPECT_EQ(SchemaTextSize(u"main_player", u"main.player.liveLyrics"), "27");
  // Saved once more from the live view, so the 27 below comes from the redone edit and not from
  // the save before it.
  FDesktop->SaveView();
  EXPECT_EQ(SchemaTextSize(u"main_player", u"main.player.liveLyrics"), "27");
  EXPECT_EQ(As<TKVXSkinnedLabel>(V(u"main.player.liveLyrics"))->TextSize(), 27);
}
