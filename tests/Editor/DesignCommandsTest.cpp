// The design commands on the template's main view: property commands of every kind done, undone,
// redone and undone again, place-info merges, created views, file commands, view snapshots, the
// view saved through the history (its faults mended), a drag that becomes one step and the
// milestone: edits through commands saved and reopened.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Palette.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/FormatSettings.h"
#include "SkinDesktopFixture.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Skin.Controls.Equalizer.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"

namespace {
// A delete as a shortcut would run it while a drag is held: the view goes, and comes back on undo.
class TFreeViewCommand : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TFreeViewCommand, TKVXCustomModifyViewCommand)

 public:
  // The class is taken while the view still lives: Redo frees the view, and Undo needs the class
  // to create another of the same kind.
  TFreeViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AView)
      : TKVXCustomModifyViewCommand(ADesigner, AView), FClass(AView->ClassType()) {}
  void Redo() override {
    // A redo writes into the same stream as the first run, so the old snapshot has to go first.
    // The new one must be complete before the view is freed, as Undo has nothing else to rebuild
    // it from.
    FData->Clear();
    WriteViewSnapshot(View(), FData.get(), KVXSnapshotStructure, KVXStoreAll);
    Free(View());
  }
  void Undo() override {
    // The view is gone, so only its path is left to go by. The lookup with 1 gives the parent to
    // create in, and the path's last index is the place among the siblings that SetZOrder
    // restores.
    TKVXBaseControl* view = TKVXBaseControl::Create(FClass, FindViewByPath(FPath, 1), u"");
    view->SetZOrder(FPath.back());
    // Writing left the stream at its end. Reading has to start at the snapshot's first byte.
    FData->SetPosition(0);
    ReadViewSnapshot(view, FData.get());
  }

 private:
  TClass FClass;
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TFreeViewCommand)

class DesignCommands : public SkinDesktopFixture {
 protected:
  // The base class has to set up first, since the label is looked up by name in the view it loads.
  void SetUp() override {
    SkinDesktopFixture::SetUp();
    FLabel = ViewNamed<TKVXSkinnedLabel>(u"main.player.liveLyrics");
  }

  // The view's parent with every descendant, as bytes: what a step must give back exactly.
  std::string TreeOf(TKVXBaseControl* AView) {
    // AView must be alive and have a parent. Taking the parent rather than the view itself also
    // catches a changed order of siblings or a view added beside it.
    TMemoryStream stream;
    WriteViewSnapshot(AView->Parent(), &stream, KVXSnapshotStructure, KVXStoreAll);
    return Bytes(&stream);
  }
  void Select(TKVXBaseControl* AView) { FDesktop->SetSelectedObject(AView); }
  // The commands' run as the user gives it: do, then undo, redo and undo, comparing the view's
  // tree and the selection with the states before and after.
  void DoUndoRedoUndo(TKVXBaseControl* AView, const std::function<void()>& ADo,
                      const std::function<void()>& ACheckDone = {}) {
    // The command under test takes its view from the selection, so AView is selected before ADo
    // runs. AView must stay the same object throughout, as its pointer is used again after each
    // undo and redo.
    Select(AView);
    const std::string before = TreeOf(AView);
    ADo();
    if (ACheckDone) ACheckDone();
    const std::string after = TreeOf(AView);
    // Without a visible change the comparisons below would hold for a command that does nothing.
    EXPECT_TRUE(after != before);
    // The selection is cleared before the undo and again before the redo, so that finding AView
    // selected afterwards proves that the history step selected it.
    FDesktop->SetSelectedObject(nullptr);
    History()->Undo(1);
    std::string now = TreeOf(AView);
    EXPECT_TRUE(now == before) << "undone: " << FirstDifference(now, before);
    EXPECT_EQ(FDesktop->SelectedObject(), AView);
    FDesktop->SetSelectedObject(nullptr);
    History()->Redo(1);
    now = TreeOf(AView);
    EXPECT_TRUE(now == after) << "redone: " << FirstDifference(now, after);
    EXPECT_EQ(FDesktop->SelectedObject(), AView);
    if (ACheckDone) ACheckDone();
    // The second undo shows that the redo left the command able to go back again. Callers can rely
    // on the view standing in its first state when this returns.
    History()->Undo(1);
    now = TreeOf(AView);
    EXPECT_TRUE(now == before) << "undone again: " << FirstDifference(now, before);
  }
  void RunProperty(const char16_t* APath, const Variant& AValue) {
    // The command is built for whatever view is selected at this moment, so callers select first.
    // release() hands the command over to Run. A path that does not resolve raises out of here.
    FDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, APath, AValue).release());
  }

  // Borrowed from the loaded view tree. It dangles once a test frees the view, even if an undo
  // creates a label in the same place.
  TKVXSkinnedLabel* FLabel = nullptr;
};

// ---- Property commands ----

TEST_F(DesignCommands, PropertiesOfEveryKindAreDoneUndoneAndRedone) {
  // Each row gives a property path, the value to set and a check of the typed result. Enumerations
  // and sets travel as text, such as "Ripple" or "Bold,Underline", and dots lead into nested
  // objects.
  const struct {
    const char16_t* Path;
    Variant Value;
    std::function<bool(TKVXSkinnedLabel*)> Done;
  } cases[] = {
      {u"TextSize", Variant(31), [](TKVXSkinnedLabel* L) { return L->TextSize() == 31; }},
      {u"Animation", Variant(u"Ripple"), [](TKVXSkinnedLabel* L) { return L->Animation() == TKVXAnimation::Ripple; }},
      {u"TypefaceStyle", Variant(u"Bold,Underline"),
       [](TKVXSkinnedLabel* L) {
         return L->TypefaceStyle() == TKVXFontStyles{TKVXFontStyle::Bold, TKVXFontStyle::Underline};
       }},
      {u"Description", Variant(u"Live lyrics line"),
       [](TKVXSkinnedLabel* L) { return L->Description() == u"Live lyrics line"; }},
      {u"Enabled", Variant(false), [](TKVXSkinnedLabel* L) { return !L->Enabled(); }},
      // An ARGB value from 0x80000000 up stays a colour of its own (a Cardinal).
      {u"TextColorDisabled.Value", Variant(static_cast<uint32_t>(0x80000000u)),
       [](TKVXSkinnedLabel* L) {
         // The type is checked as well as the number: the same 32 bits held as a signed integer
         // would read -2147483648.
         return L->TextColorDisabled()->Value().VarType() == varLongWord &&
                L->TextColorDisabled()->Value().AsCardinal() == 0x80000000u;
       }},
      {u"PlaceInfo.Margins.Left", Variant(7),
       [](TKVXSkinnedLabel* L) { return L->PlaceInfo()->Margins()->Left() == 7; }},
  };
  for (const auto& c : cases) {
    // Copying each char16_t into a char is enough for the trace, because the paths hold ASCII
    // letters and dots only.
    SCOPED_TRACE(std::string(c.Path, c.Path + std::char_traits<char16_t>::length(c.Path)));
    DoUndoRedoUndo(
        FLabel, [&] { RunProperty(c.Path, c.Value); }, [&] { EXPECT_TRUE(c.Done(FLabel)); });
  }
}

TEST_F(DesignCommands, AllOfARectangleOrSizeComesBackSideBySide) {
  // The sides differ, so "All" reads 0: an undo must give the sides back, not 0.
  FLabel->TextPadding()->SetValue(TRect(1, 2, 3, 4));
  // Setting "All" to 6 overwrites four different sides at once, so the command has to remember 1,
  // 2, 3 and 4 one by one. A single old value for "All" could not bring them back.
  DoUndoRedoUndo(
      FLabel, [&] { RunProperty(u"TextPadding.All", Variant(6)); },
      [&] { EXPECT_EQ(FLabel->TextPadding()->Value(), TRect(6, 6, 6, 6)); });
  EXPECT_EQ(FLabel->TextPadding()->Value(), TRect(1, 2, 3, 4));
  DoUndoRedoUndo(
      FLabel, [&] { RunProperty(u"PlaceInfo.Size.All", Variant(40)); },
      [&] { EXPECT_EQ(FLabel->PlaceInfo()->Size()->Value(), TSize(40, 40)); });
}

TEST_F(DesignCommands, AutoSizeGivesBackTheSizesItReplaced) {
  // The test needs a label of fixed size to start with. Otherwise switching AutoSize on would
  // change nothing and there would be no replaced size to give back.
  ASSERT_FALSE(FLabel->AutoSize());
  const TSize size = FLabel->PlaceInfo()->Size()->Value();
  DoUndoRedoUndo(
      FLabel, [&] { RunProperty(u"AutoSize", Variant(true)); },
      [&] {
        EXPECT_TRUE(FLabel->AutoSize());
        EXPECT_NE(FLabel->PlaceInfo()->Size()->Value(), size);
      });
  EXPECT_EQ(FLabel->PlaceInfo()->Size()->Value(), size);
  // And back: a label sized by its text, switched off.
  FLabel->SetAutoSize(true);
  // This size comes from the measured text. It is what the undo must return to after the width of
  // 300 has been set below.
  const TSize measured = FLabel->PlaceInfo()->Size()->Value();
  FDesktop->SaveView();
  DoUndoRedoUndo(
      FLabel,
      [&] {
        // The two property commands share one action, so the single Undo(1) in DoUndoRedoUndo
        // takes both back: the width of 300 goes, and AutoSize is on again with the measured size.
        History()->BeginAction(TWQBHistoryAction::StaticClass());
        RunProperty(u"AutoSize", Variant(false));
        RunProperty(u"PlaceInfo.Size.Width", Variant(300));
        History()->EndAction(false);
      },
      [&] { EXPECT_FALSE(FLabel->AutoSize()); });
  EXPECT_TRUE(FLabel->AutoSize());
  EXPECT_EQ(FLabel->PlaceInfo()->Size()->Value(), measured);
}

TEST_F(DesignCommands, FloatsTravelExactlyAndShowWithAPointUnderACommaLocale) {
  // Kept so that the settings can be put back at the end of the float checks. Under the comma
  // settings 1.5 would show as "1,5" if a command formatted its value for the user.
  const TFormatSettings user = UserFormatSettings();
  TFormatSettings comma = TFormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  SetUserFormatSettingsForTesting(comma);
  TKVXBaseControl* parent = FindParentContainer(FLabel);
  FDesktop->Run(MakeOwned<TKVXCreateViewCommand>(FDesktop, parent, TKVXComponentInfoSkinnedEqualizerDisplay::Class(),
                                                 TPoint(10, 10))
                    .release());
  // Running the create command leaves the new view selected, which is how the test gets hold of
  // it.
  auto* equalizer = As<TKVXSkinnedEqualizerDisplay>(FDesktop->SelectedObject());
  // 1.5 has an exact binary form and 0.1 has not. The second therefore shows that the value comes
  // back as the same double and that the name gives the short "0.1" without rounding digits.
  for (double value : {1.5, 0.1}) {
    SCOPED_TRACE(value);
    const double before = equalizer->ContentFrameSize();
    DoUndoRedoUndo(
        equalizer,
        [&] {
          // Built by hand rather than through RunProperty, so that the name can be read before Run
          // takes the command over.
          auto command = MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, u"ContentFrameSize", Variant(value));
          const UnicodeString text = value == 1.5 ? u"1.5" : u"0.1";
          EXPECT_EQ(command->Name(),
                    u"Change \"Custom.EqualizerDisplay.ContentFrameSize\" property value to \"" + text + u"\"")
              << std::string(command->Name().begin(), command->Name().end());
          FDesktop->Run(command.release());
        },
        [&] { EXPECT_EQ(equalizer->ContentFrameSize(), value); });
    EXPECT_EQ(equalizer->ContentFrameSize(), before);
  }
  // The comma settings must not outlast the checks that need them, or later formatting would
  // follow them too.
  SetUserFormatSettingsForTesting(user);
  // The colour shows as its decimal ARGB value.
  Select(FLabel);
  // This command is only built for its name and never run. 0x80000000 has to show as 2147483648;
  // read as a signed number it would be -2147483648.
  auto colour = MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, u"TextColorDisabled.Value",
                                                         Variant(static_cast<uint32_t>(0x80000000u)));
  EXPECT_EQ(colour->Name(),
            u"Change \"" + ViewDisplayName(FLabel) + u".TextColorDisabled.Value\" property value to \"2147483648\"");
}

TEST_F(DesignCommands, UnresolvedPathsRaiseWithThePath) {
  Select(FLabel);
  // Four ways to miss: an unknown property, an unknown part of a known one, a step into a plain
  // text value, and a path that stops at an object instead of a value. Each raises with the path
  // itself as the message.
  for (const char16_t* path : {u"NoSuchProperty", u"TextPadding.Middle", u"Description.Length", u"PlaceInfo"}) {
    try {
      RunProperty(path, Variant(1));
      ADD_FAILURE() << "no error";
    } catch (const EInvalidArgument& error) {
      EXPECT_EQ(error.Message(), path);
    }
  }
  // A view path that leads nowhere once its view went.
  auto command = MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, u"TextSize", Variant(20));
  // The path is put into words while the command is at hand, for comparison with the error message
  // below.
  const UnicodeString where = TKVXCustomModifyViewCommand::PathToText(command->Path());
  // The parent is fetched before the loop because the loop frees the label with all its siblings.
  // From then on FLabel must not be used in this test.
  TKVXBaseControl* parent = FLabel->Parent();
  while (parent->ControlCount() > 0) Free(parent->GetControl(parent->ControlCount() - 1));
  try {
    // Execute is called directly, not through the desktop, so the error comes from the command
    // looking up its view by the stored path.
    command->Execute();
    ADD_FAILURE() << "no error";
  } catch (const EInvalidArgument& error) {
    EXPECT_EQ(error.Message(), u"The view path \"" + where + u"\" leads to no view");
  }
  // Counts for the whole test: neither the four failed property runs nor the failed Execute has
  // left a step behind.
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

// Names are added from the weakest to the strongest, so each check shows the newer one winning:
// component name, then binder, then the view's name without its "id/custom:" prefix, then the
// description. The main view has none of these and falls back to its class name.
TEST(DesignCommandNames, ViewDisplayNameTakesTheFirstItHas) {
  // Declared before the views made with it, so that it is destroyed after them.
  TOwned<TKVXSkin> skin = MakeOwned<TKVXSkin>();
  TOwned<TKVXBaseControl> button = TKVXBaseControl::Create(TKVXSkinnedButton::StaticClass(), skin.get(), nullptr);
  EXPECT_EQ(ViewDisplayName(button.get()), u"Custom.Button");
  button->Bindings()->SetBinder(u"dialogs.player.action.next");
  EXPECT_EQ(ViewDisplayName(button.get()), u"dialogs.player.action.next");
  button->SetName(u"id/custom:next");
  EXPECT_EQ(ViewDisplayName(button.get()), u"next");
  button->SetDescription(u"Next track");
  EXPECT_EQ(ViewDisplayName(button.get()), u"Next track");
  TOwned<TKVXBaseControl> main = TKVXBaseControl::Create(TKVXMainView::StaticClass(), skin.get(), nullptr);
  EXPECT_EQ(ViewDisplayName(main.get()), u"TKVXMainView");
}

// ---- Place info ----

TEST_F(DesignCommands, PlaceInfoCommandsMergeOnTheSameViewInAnActionOrWithinASecond) {
  TKVXBaseControl* other = FLabel->Parent()->GetControl(0);
  // With only one child the checks for another view's step would silently test the label against
  // itself.
  ASSERT_NE(other, FLabel);
  // Shifts the left and right edges by the same amount, which moves the view without resizing it.
  // The offsets are a named variable because AdjustSizes writes back what it really applied.
  auto move = [&](TKVXBaseControl* AView, int32_t ADX) {
    Select(AView);
    TRect offsets(ADX, 0, ADX, 0);
    ViewInfo()->ContentAdapter()->AdjustSizes(AView, offsets);
  };
  const int32_t left = FLabel->Bounds().Left;
  // Within a second of the newest step, on the same view: one step, its undo the first placement.
  move(FLabel, 3);
  Advance(400);
  move(FLabel, 3);
  Advance(999);
  move(FLabel, 3);
  // The moves came at 0, 400 and 1399 ms. The third is more than a second after the first but 999
  // ms after the second, so the second counts from the latest merge and not from the start of the
  // step.
  EXPECT_EQ(History()->UndoActionCount(), 1);
  EXPECT_EQ(FLabel->Bounds().Left, left + 9);
  EXPECT_EQ(History()->GetUndoAction(0)->Name(), u"Modify \"" + ViewDisplayName(FLabel) + u"\" place info");
  // A second later it is a step of its own; so is another view's.
  Advance(1000);
  // Exactly 1000 ms after the last move is already too late to merge.
  move(FLabel, 3);
  EXPECT_EQ(History()->UndoActionCount(), 2);
  // No time passes before this move, so only the different view keeps it from merging.
  move(other, 3);
  EXPECT_EQ(History()->UndoActionCount(), 3);
  // All three steps go, and the first undo step of the label takes back its whole 9 pixels, not
  // just the last 3.
  History()->Undo(3);
  EXPECT_EQ(FLabel->Bounds().Left, left);
  // Inside an open action, whatever the time: one command.
  History()->BeginAction(TWQBHistoryAction::StaticClass());
  move(FLabel, 2);
  Advance(5000);
  move(FLabel, 2);
  History()->EndAction(false);
  ASSERT_EQ(History()->UndoActionCount(), 1);
  // Five seconds lie between the two moves, so it is the open action and not the clock that makes
  // them one command.
  EXPECT_EQ(History()->GetUndoAction(0)->Commands()->Count(), 1);
  History()->Undo(1);
  EXPECT_EQ(FLabel->Bounds().Left, left);
}

// Offsets is what is asked for each edge and Applied what must be reported back. In the second row
// the view spans 10 to 60, so a right offset of -80 is cut to -50 and the width ends at 0. With
// the right anchor, a margin of 20 in a parent of 200 puts the view at 130 to 180, and a shift by
// 5 gives 135 to 185.
TEST_F(DesignCommands, AdjustSizesKeepsEdgesFromCrossingAndTellsWhatMoved) {
  const TRect parent(0, 0, 200, 100);
  const struct {
    const char* Name;
    TAnchors Anchors;
    TAnchors Percents;
    TRect Margins;
    TSize Size;
    TRect Offsets;
    TRect Applied;
    TRect Position;  // afterwards
  } cases[] = {
      {"move", {akLeft, akTop}, {}, {10, 10, 0, 0}, {50, 30}, {5, 5, 5, 5}, {5, 5, 5, 5}, {15, 15, 65, 45}},
      {"right edge past the left",
       {akLeft, akTop},
       {},
       {10, 10, 0, 0},
       {50, 30},
       {0, 0, -80, 0},
       {0, 0, -50, 0},
       {10, 10, 10, 40}},
      {"left edge past the right",
       {akLeft, akTop},
       {},
       {10, 10, 0, 0},
       {50, 30},
       {70, 0, 0, 0},
       {50, 0, 0, 0},
       {60, 10, 60, 40}},
      {"right anchor", {akRight, akTop}, {}, {0, 10, 20, 0}, {50, 30}, {5, 0, 5, 0}, {5, 0, 5, 0}, {135, 10, 185, 40}},
      {"stretched",
       {akLeft, akTop, akRight},
       {},
       {10, 10, 10, 0},
       {0, 30},
       {0, 0, -6, 0},
       {0, 0, -6, 0},
       {10, 10, 184, 40}},
      // 23 of 200 is 11.5 %, held as 12 %: 24 pixels, so the placement moved by 4.
      {"percent margin",
       {akLeft, akTop},
       {akLeft},
       {10, 10, 0, 0},
       {50, 30},
       {3, 0, 3, 0},
       {4, 0, 4, 0},
       {24, 10, 74, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The place info belongs to no view here. AdjustSizes works on it with the parent rectangle
    // alone, so the arithmetic is tested without a desktop.
    TOwned<TKVXPlaceInfo> place = MakeOwned<TKVXPlaceInfo>(TNotifyEvent());
    place->SetAnchors(c.Anchors);
    place->SetMarginsInPercents(c.Percents);
    place->Margins()->SetValue(c.Margins);
    place->Size()->SetValue(c.Size);
    // A copy, since the call overwrites its argument and the table is constant.
    TRect offsets = c.Offsets;
    TKVXDesignDesktopContentAdapter::AdjustSizes(place.get(), parent, offsets);
    EXPECT_EQ(offsets, c.Applied);
    EXPECT_EQ(place->CalculatePosition(parent), c.Position);
  }
}

TEST_F(DesignCommands, ACreatedViewIsUndoneWithItsSelection) {
  TKVXBaseControl* parent = FindParentContainer(FLabel);
  // The new view is appended, so this count is also the index at which it is found after the run
  // and after the redo.
  const int32_t count = parent->ControlCount();
  Select(FLabel);
  // TreeOf takes the parent of the view it is given, so any child will do to record the container
  // as it is before the new view.
  const std::string before = TreeOf(parent->GetControl(0));
  FDesktop->Run(
      MakeOwned<TKVXCreateViewCommand>(FDesktop, parent, TKVXComponentInfoSkinnedLabel::Class(), TPoint(12, 34))
          .release());
  ASSERT_EQ(parent->ControlCount(), count + 1);
  TKVXBaseControl* created = parent->GetControl(count);
  EXPECT_EQ(FDesktop->SelectedObject(), created);
  // The drop point (12, 34) becomes the left and top margins.
  EXPECT_EQ(created->PlaceInfo()->Margins()->Value(), TRect(12, 34, 0, 0));
  History()->Undo(1);
  EXPECT_EQ(parent->ControlCount(), count);
  // The undo selects the container, not the label that was selected before the command ran.
  EXPECT_EQ(FDesktop->SelectedObject(), parent);
  EXPECT_TRUE(TreeOf(parent->GetControl(0)) == before);
  History()->Redo(1);
  ASSERT_EQ(parent->ControlCount(), count + 1);
  EXPECT_TRUE(Is<TKVXSkinnedLabel>(parent->GetControl(count)));
  // The view is fetched by its index again: the undo removed the one that created points to, so
  // that pointer must not be used after it.
  EXPECT_EQ(FDesktop->SelectedObject(), parent->GetControl(count));
}

// ---- A drag of the frame ----

class DesignDrags : public DesignCommands {
 protected:
  // A client point of the selected view's frame element AElement.
  TPoint PointOf(TZRLSelectionFrameHitTestCode AElement) {
    // Lets pending layout and painting finish, so that the frame stands where the view is now.
    Pump();
    TDesignDesktopSelectionFrame* frame = ViewInfo()->Selection();
    const TRect area = frame->Element(AElement)->Bounds();
    // The bounds of an element can be shared with a neighbour, so each pixel is put to the hit
    // test until one answers with AElement itself. Right and bottom are exclusive.
    for (int32_t y = area.Top; y < area.Bottom; ++y)
      for (int32_t x = area.Left; x < area.Right; ++x)
        if (frame->CalculateHitTest(TPoint(x, y)) == AElement) return TPoint(x, y);
    // The failure does not stop the test; the caller goes on with a default point.
    ADD_FAILURE() << "no point of element " << static_cast<int>(AElement);
    return TPoint();
  }
  void MoveTo(const TPoint& AClient) {
    FBackend->MovePointer(ScreenOf(AClient));
    Pump();
  }
  // Presses the bottom-right corner and moves it by ASteps of 10 pixels to the right.
  TPoint StartDrag(int32_t ASteps) {
    Advance(1000);  // no double click with the drag before
    // At 100 percent a pointer step of 10 pixels is also 10 pixels in the view.
    FDesktop->SetZoom(100);
    FDesktop->SetSelectedObject(FLabel);
    // The viewport is reset first so that the label's position is measured without scrolling. The
    // second call then scrolls to bring its right edge to about x 300 and its top to y 100, where
    // the pointer can reach the corner.
    ViewInfo()->SetViewport(TPoint());
    const TRect r = ViewInfo()->ContentToControl(FLabel->Bounds());
    ViewInfo()->SetViewport(TPoint(r.Right - 300, r.Top - 100));
    // Looked up only after scrolling, since the point is in client coordinates and would be stale
    // otherwise.
    TPoint p = PointOf(sfeCornerRightBottom);
    FBackend->Press(TPointerButton::Left, ScreenOf(p));
    Pump();
    for (int32_t i = 0; i < ASteps; ++i) {
      p.X += 10;
      MoveTo(p);
    }
    // The button is still held. The caller has to release it, from this point or from wherever it
    // moves next.
    return p;
  }
};

TEST_F(DesignDrags, ADragIsOneStepAndEscapeOrNoChangeLeavesNone) {
  const TRect bounds = FLabel->Bounds();
  TPoint p = StartDrag(3);
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  ASSERT_EQ(History()->UndoActionCount(), 1);
  // The three moves of the drag have merged into one command inside the drag's action.
  EXPECT_EQ(History()->GetUndoAction(0)->Commands()->Count(), 1);
  EXPECT_GT(FLabel->Bounds().Right, bounds.Right);
  History()->Undo(1);
  EXPECT_EQ(FLabel->Bounds(), bounds);
  // Drops the undone step as well, so that the counts below start from an empty history.
  History()->Clear();

  // Escape: nothing kept, the placement back.
  p = StartDrag(3);
  EXPECT_NE(FLabel->Bounds(), bounds);
  FBackend->TypeKey(VK_ESCAPE);
  Pump();
  // The button comes up only after Escape has ended the drag. This late release must not record
  // anything.
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  EXPECT_EQ(FLabel->Bounds(), bounds);
  EXPECT_EQ(History()->UndoActionCount(), 0);

  // A drag that ends where it began changes nothing and keeps nothing.
  p = StartDrag(2);
  // Two steps of 10 pixels to the right are taken back by 20 to the left, so the pointer ends
  // where it was pressed.
  p.X -= 20;
  MoveTo(p);
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  EXPECT_EQ(FLabel->Bounds(), bounds);
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

// The main window marks the project modified on the desktop's OnModified: a drag taken back (Escape,
// or ending where it began) leaves the mark as it was before the drag, a kept one sets it.
TEST_F(DesignDrags, ADragTakenBackLeavesTheProjectsModifiedMarkAsItWas) {
  FDesktop->OnModified = TNotifyEvent::FromCallable([this](TObject*) { FProject->SetModified(true); });
  FProject->SetModified(false);
  TPoint p = StartDrag(3);
  // Makes sure that the moves do set the mark. If they never did, finding it unset after Escape
  // would prove nothing.
  ASSERT_TRUE(FProject->Modified()) << "the moves did not mark the project";
  FBackend->TypeKey(VK_ESCAPE);
  Pump();
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  EXPECT_FALSE(FProject->Modified()) << "a drag taken back with Escape left the project modified";

  p = StartDrag(2);
  p.X -= 20;
  MoveTo(p);
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  EXPECT_FALSE(FProject->Modified()) << "a drag ending where it began left the project modified";

  // Modified before the drag stays modified.
  FProject->SetModified(true);
  // The mark was set before the press, so restoring the earlier state means keeping it. Clearing
  // it on Escape would lose the knowledge of an older change.
  p = StartDrag(3);
  FBackend->TypeKey(VK_ESCAPE);
  Pump();
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  EXPECT_TRUE(FProject->Modified());

  FProject->SetModified(false);
  p = StartDrag(3);
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  EXPECT_TRUE(FProject->Modified()) << "a drag kept did not mark the project";
}

TEST_F(DesignDrags, AViewFreedMidDragEndsTheActionAndTheNextCommandIsAStepOfItsOwn) {
  const TRect bounds = FLabel->Bounds();
  // Taken while the label is in place. The undo creates a new object, so the path is the only way
  // to find it again.
  const TKVXViewPath path = TKVXCustomModifyViewCommand::GetPathToView(FLabel);
  TPoint p = StartDrag(2);
  ASSERT_NE(FLabel->Bounds(), bounds);
  // A shortcut's delete while the button is held.
  FDesktop->Run(MakeOwned<TFreeViewCommand>(FDesktop, FLabel).release());
  // Another move and the release arrive with the view already gone, so the drag has to notice that
  // instead of touching the freed label.
  p.X += 10;
  MoveTo(p);
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  // The drag was cancelled: the action undone, the view back where it was.
  EXPECT_EQ(History()->UndoActionCount(), 0);
  EXPECT_EQ(History()->CurrentAction(), nullptr);
  Select(FDesktop->View());
  TKVXBaseControl* back = Root();
  // Each entry of the path is a child index, so walking them down from the root leads to the label
  // that the undo put back.
  for (uint16_t index : path) back = back->GetControl(index);
  EXPECT_TRUE(Is<TKVXSkinnedLabel>(back));
  EXPECT_EQ(back->Bounds(), bounds);
  // The history takes steps again.
  Select(back);
  // If the drag's action were still open, this command and the next would disappear into it
  // instead of making two steps.
  RunProperty(u"TextSize", Variant(40));
  Select(back);
  RunProperty(u"Description", Variant(u"again"));
  EXPECT_EQ(History()->UndoActionCount(), 2);
}

// ---- Files and snapshots ----

TEST_F(DesignCommands, AFileCommandSwapsContentAndExistence) {
  TKVXSkinFiles* files = FProject->Skin()->Files();
  const struct {
    const char* Name;
    bool Exists;
  } cases[] = {{"missing", false}, {"existing", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString name = u"views\\probe.xml";
    // Clears what the round before left behind: its last redo put "new!" back into the file.
    files->Remove(name);
    if (c.Exists) files->New(name)->WriteBuffer("old", 3);
    // The command has to be built before the file is edited, as it records the content to return
    // to, or that there was no file.
    auto command = MakeOwned<TKVXModifyFileCommand>(files, name);
    EXPECT_EQ(command->Name(), u"Modify the \"views/probe.xml\" file");
    EXPECT_FALSE(command->FileDiffers());
    files->New(name)->WriteBuffer("new!", 4);
    EXPECT_TRUE(command->FileDiffers());
    // The edit is already in the file, so running the command only puts it in the history. The
    // swap happens on undo and on redo.
    History()->Run(command.release());
    EXPECT_EQ(FileContent(FProject->Skin(), name), "new!");  // running changes nothing
    History()->Undo(1);
    // An undo of a file that did not exist removes it again, rather than leaving an empty one.
    EXPECT_EQ(FileContent(FProject->Skin(), name), c.Exists ? "old" : "<missing>");
    History()->Redo(1);
    EXPECT_EQ(FileContent(FProject->Skin(), name), "new!");
    History()->Clear();
  }
}

// Each row names the property groups that must arrive at a fresh label. The colour and font
// option, for example, carries the text size and colour but leaves the target's own name and left
// margin alone.
TEST_F(DesignCommands, SnapshotsCarryTheGroupsTheirOptionsName) {
  FLabel->SetDescription(u"source");
  FLabel->SetTextSize(33);
  FLabel->TextColorDisabled()->SetValue(Variant(static_cast<uint32_t>(0x80112233u)));
  FLabel->PlaceInfo()->Margins()->SetLeft(77);
  const struct {
    uint8_t Options;
    bool Name;
    bool Size;  // "AllOther"... text size travels with the fonts
    bool Colour;
    bool Position;
  } cases[] = {
      {KVXStoreAll, true, true, true, true},
      {KVXStoreAllButName, false, true, true, true},
      {KVXStoreColorsFontsDrawables, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Options));
    TMemoryStream stream;
    WriteViewSnapshot(FLabel, &stream, KVXSnapshotProperties, c.Options);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    // Two bytes come before the data, the kind of snapshot and its options, followed by the four
    // letters "SXML". More than 6 bytes means that something follows this header.
    ASSERT_GT(stream.Size(), 6);
    EXPECT_EQ(bytes[0], KVXSnapshotProperties);
    EXPECT_EQ(bytes[1], c.Options);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 2, 4), "SXML");
    TOwned<TKVXBaseControl> target =
        TKVXBaseControl::Create(TKVXSkinnedLabel::StaticClass(), FProject->Skin(), nullptr);
    auto* label = static_cast<TKVXSkinnedLabel*>(target.get());
    // A name of its own lets the test tell a name left alone from one that was carried over.
    label->SetName(u"id/custom:target");
    stream.SetPosition(0);
    ReadViewSnapshot(label, &stream);
    // Comparing the match with the flag checks both directions: a group that is not named must not
    // come through either.
    EXPECT_EQ(label->Name() == FLabel->Name(), c.Name);
    EXPECT_EQ(label->TextSize() == 33, c.Size);
    EXPECT_EQ(label->TextColorDisabled()->Value().AsCardinal() == 0x80112233u, c.Colour);
    EXPECT_EQ(label->PlaceInfo()->Margins()->Left() == 77, c.Position);
  }
  // A structure snapshot replaces the children.
  TKVXBaseControl* container = FindParentContainer(FLabel);
  TMemoryStream structure;
  WriteViewSnapshot(container, &structure, KVXSnapshotStructure, KVXStoreAll);
  TOwned<TKVXBaseControl> copy =
      TKVXBaseControl::Create(TKVXSkinnedContainer::StaticClass(), FProject->Skin(), nullptr);
  // This child is not in the snapshot. It has to be gone after reading, which tells replacing the
  // children from adding to them.
  TKVXBaseControl::Create<TKVXSkinnedButton>(copy.get(), u"id/custom:goes");
  structure.SetPosition(0);
  ReadViewSnapshot(copy.get(), &structure);
  EXPECT_EQ(copy->ControlCount(), container->ControlCount());
  EXPECT_EQ(copy->GetControlByName(u"id/custom:goes"), nullptr);

  // A view that keeps pages in files of their own cannot be held: nothing is written.
  TKVXSkinnedPager* pager = nullptr;
  ASSERT_TRUE(FindPager(Root(), pager));
  TMemoryStream none;
  try {
    WriteViewSnapshot(pager, &none, KVXSnapshotStructure, KVXStoreAll);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& error) {
    EXPECT_EQ(error.Message(), u"Something goes wrong");
  }
  // The refusal has to come before the first byte, so that no half-written snapshot is left in the
  // stream.
  EXPECT_EQ(none.Size(), 0);
  // A snapshot without a view in it.
  TMemoryStream empty;
  // Only the two leading bytes, kind and options, with nothing after them to read a view from.
  empty.WriteBuffer("\x01\x7f", 2);
  empty.SetPosition(0);
  EXPECT_THROW(ReadViewSnapshot(copy.get(), &empty), EReadError);
}

// ---- Saving the view ----

TEST_F(DesignCommands, SaveViewWritesChangedFilesAsStepsAndNothingTwice) {
  TKVXSkin* skin = FProject->Skin();
  // The phone's pages go to files of the phone's own.
  const UnicodeString page = u"views\\phone\\portrait\\main_player.xml";
  const std::string schema = FileContent(skin, page);
  // Takes names and contents together, in sorted order, so that comparing two results shows a
  // changed, added or removed file alike.
  const auto filesOf = [skin] {
    std::vector<std::pair<UnicodeString, std::string>> files;
    for (const UnicodeString& name : skin->Files()->SortedNames()) files.emplace_back(name, FileContent(skin, name));
    return files;
  };
  auto files = filesOf();
  RecordEvents();
  FDesktop->SaveView();
  EXPECT_EQ(History()->UndoActionCount(), 0);
  // Saving an untouched view is silent: no step and no modified event.
  EXPECT_EQ(Count("modified"), 0);
  Select(FLabel);
  RunProperty(u"Description", Variant(u"saved edit"));
  FEvents.clear();
  // The file commands of the save gather in this action, which gives the step its name "Save
  // View".
  History()->BeginAction(MakeOwned<TKVXSaveChangesAction>().release());
  FDesktop->SaveView();
  History()->EndAction(false);
  EXPECT_EQ(Count("modified"), 1);
  // The edit and the save are separate steps, the older at index 0, so the save is looked up at
  // index 1.
  ASSERT_EQ(History()->UndoActionCount(), 2);
  EXPECT_EQ(History()->GetUndoAction(1)->Name(), u"Save View");
  // The page edited is the one file written: the other pages stay as the template holds them.
  std::vector<UnicodeString> written;
  for (TWQBHistoryCustomCommand* command : *History()->GetUndoAction(1)->Commands()) written.push_back(command->Name());
  EXPECT_EQ(written, std::vector<UnicodeString>{u"Modify the \"views/phone/portrait/main_player.xml\" file"});
  const std::string edited = FileContent(skin, page);
  EXPECT_NE(edited.find("saved edit"), std::string::npos);
  // The page is taken out of both lists, since it is meant to differ. What remains must be equal.
  std::erase_if(files, [&](const auto& AFile) { return AFile.first == page; });
  auto now = filesOf();
  std::erase_if(now, [&](const auto& AFile) { return AFile.first == page; });
  EXPECT_TRUE(now == files) << "a file beside the page changed";
  // Unchanged: nothing written, no step.
  FDesktop->SaveView();
  EXPECT_EQ(History()->UndoActionCount(), 2);

  // The save undone gives the files back while the desktop keeps its edit: the next save writes
  // it again, and the one after records nothing.
  History()->Undo(1);
  // Only the save is undone, not the edit, so file and desktop now disagree. The desktop has to
  // notice this although nothing was edited since the last save.
  EXPECT_EQ(FileContent(skin, page), schema);
  EXPECT_EQ(FLabel->Description(), u"saved edit");
  FDesktop->SaveView();
  EXPECT_EQ(FileContent(skin, page), edited);
  EXPECT_EQ(History()->UndoActionCount(), 2);
  FDesktop->SaveView();
  EXPECT_EQ(History()->UndoActionCount(), 2);

  // With a view and no project the project is asked for.
  FDesktop->SetProject(nullptr);
  try {
    FDesktop->SaveView();
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), u"Project was not set");
  }
  // Gives the fixture's project back to the desktop before the test ends.
  FDesktop->SetProject(FProject.get());
}

namespace {
// A history listener whose runs fail, as a write that raises would.
class TFailingRuns : public TInterfacedObject, public virtual IWQBHistoryRunListener {
  ZRL_CLASS(TFailingRuns, TInterfacedObject)
 public:
  // Raises before the command runs, so the save breaks off with no file written.
  void OnBeforeRun() override { throw EWriteError(u"The disk is full"); }
  void OnAfterRun() override {}
};
}  // namespace

// Listing the interface is what lets a query for it on this class succeed.
ZRL_IMPLEMENT_CLASS(TFailingRuns, IWQBHistoryRunListener)

TEST_F(DesignCommands, ASaveThatFailedIsWrittenByTheNextOne) {
  TKVXSkin* skin = FProject->Skin();
  const UnicodeString page = u"views\\phone\\portrait\\main_player.xml";
  const std::string schema = FileContent(skin, page);
  // Set on the label directly and not through a command, so the history stays empty and any step
  // counted below comes from a save.
  FLabel->SetDescription(u"unsaved");
  IRef<IWQBHistoryRunListener> failing = MakeCounted<TFailingRuns, IWQBHistoryRunListener>();
  History()->Listeners()->Add(failing);
  EXPECT_THROW(FDesktop->SaveView(), EWriteError);
  // The next save has to run without the failure, so the listener is removed as soon as it has
  // done its work.
  History()->Listeners()->Remove(failing.get());
  // Nothing was written, nothing is recorded: the view still counts as changed.
  EXPECT_EQ(FileContent(skin, page), schema);
  EXPECT_EQ(History()->UndoActionCount(), 0);
  FDesktop->SaveView();
  EXPECT_NE(FileContent(skin, page).find("unsaved"), std::string::npos);
  // The retry makes the one step. Had the failed save counted the view as saved, nothing would be
  // written here.
  EXPECT_EQ(History()->UndoActionCount(), 1);
}

// ---- The milestone ----

TEST_F(DesignCommands, EditsThroughCommandsAreUndoneRedoneSavedAndReopened) {
  TTempFolder folder;
  // The reopened project builds its own tree, so the label there can only be found by name.
  const UnicodeString id = FLabel->Name();
  Select(FLabel);
  RunProperty(u"TextSize", Variant(29));
  Advance(2000);
  TRect offsets(4, 6, 4, 6);
  ViewInfo()->ContentAdapter()->AdjustSizes(FLabel, offsets);
  // Read after the move, as the values that both the redo and the saved file must give back.
  const TRect margins = FLabel->PlaceInfo()->Margins()->Value();
  ASSERT_EQ(History()->UndoActionCount(), 2);
  History()->Undo(2);
  EXPECT_NE(FLabel->TextSize(), 29);
  History()->Redo(2);
  EXPECT_EQ(FLabel->TextSize(), 29);
  EXPECT_EQ(FLabel->PlaceInfo()->Margins()->Value(), margins);

  History()->BeginAction(MakeOwned<TKVXSaveChangesAction>().release());
  FDesktop->SaveView();
  History()->EndAction(false);
  // The path leads to no program, so the save has to work without an optimizer.
  FProject->Skin()->Files()->SetOptimizer(u"/nonexistent/optipng");
  const UnicodeString saved = folder.File(u"edited.tvsk");
  FProject->Save(saved);

  TOwned<TKVXSkinProject> reopened = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
  reopened->Load(saved);
  // The same layout as the page that was edited. Another layout could load a file without the
  // changes.
  TKVXSkinFiler filer(reopened->Skin(), vlPhonePortrait);
  TKVXViewLayout layout = vlPhonePortrait;
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TOwned<TKVXBaseControl> tree = TKVXMainWindowInfo::Class()->LoadView(&filer, controller.get(), layout);
  auto* label = As<TKVXSkinnedLabel>(tree->GetControlByName(id));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->TextSize(), 29);
  EXPECT_EQ(label->PlaceInfo()->Margins()->Value(), margins);
  // The tree goes first, then the controller it was loaded with, then the project whose skin they
  // used.
  tree.Free();
  controller.Free();
  reopened.Free();
  // Makes the fixture's skin the active palette again, now that the second project and its skin
  // are gone.
  SetActiveColorPalette(FProject->Skin());
}
