// The docking host on the headless screen: five panels in three columns, the layout saved and
// loaded through a file and through memory, broken layout files, floating and docking back, the
// close button, the splitters, and docking by a caption dragged over the zones.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Pack/Pack.Docking.h"
#include "PackFixture.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Support/TempFolder.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"

namespace {

struct TPanelPlace {
  int32_t Column, Index, Size;
  bool Visible, Floating;
  bool operator==(const TPanelPlace&) const = default;
};

struct TLayoutSnapshot {
  int32_t LeftWidth, RightWidth;
  std::vector<TPanelPlace> Panels;
  bool operator==(const TLayoutSnapshot&) const = default;
};

std::ostream& operator<<(std::ostream& AOut, const TLayoutSnapshot& A) {
  AOut << "widths " << A.LeftWidth << "/" << A.RightWidth << ";";
  for (const TPanelPlace& p : A.Panels)
    AOut << " [" << p.Column << " " << p.Index << " " << p.Size << (p.Visible ? " shown" : " hidden")
         << (p.Floating ? " floating" : "") << "]";
  return AOut;
}

class Docking : public PackFixture {
 protected:
  void SetUp() override {
    PackFixture::SetUp();
    FSite = MakeOwned<TDockSite>(FForm).release();
    FSite->SetName(u"dsMain");
    FSite->SetParent(FForm);
    FSite->SetAlign(alClient);
    FManager = MakeOwned<TDockManager>(FForm).release();
    FManager->SetSite(FSite);
    struct TBuilt {
      const char16_t* Name;
      const char16_t* Caption;
      TDockColumn Column;
      int32_t Index, Size;
    };
    // The main window's panels, as its form builds them.
    for (const TBuilt& entry : {TBuilt{u"dpStructure", u"Structure", dcLeft, 0, 200},
                              TBuilt{u"dpObjectInspector", u"Object Inspector", dcLeft, 1, 300},
                              TBuilt{u"dpPreview", u"", dcCenter, 0, 400}, TBuilt{u"dpMagnifier", u"Magnifier", dcCenter, 1, 100},
                              TBuilt{u"dpHistory", u"History", dcRight, 0, 200}}) {
      auto* panel = MakeOwned<TDockPanel>(FForm).release();
      panel->SetName(entry.Name);
      panel->SetCaption(entry.Caption);
      panel->SetColumn(entry.Column);
      panel->SetIndex(entry.Index);
      panel->SetSize(entry.Size);
      panel->SetShowCaption(entry.Caption[0] != 0);
      FSite->AddPanel(panel);
    }
    Pump();
    FBuilt = Snapshot();
  }

  TDockPanel* Panel(std::u16string_view AName) { return FSite->FindPanel(AName); }

  TLayoutSnapshot Snapshot() {
    TLayoutSnapshot result{FSite->LeftWidth(), FSite->RightWidth(), {}};
    for (TDockPanel* panel : FSite->Panels())
      result.Panels.push_back({panel->Column(), panel->Index(), panel->Size(), panel->Visible(), panel->Floating()});
    return result;
  }

  void LoadText(const std::string& AText) {
    TOwned<TBytesStream> stream = MakeOwned<TBytesStream>(TBytes(AText.begin(), AText.end()));
    FManager->LoadLayoutFromStream(stream.get());
    Pump();
  }

  // A press on AFrom, the pointer moved to ATo in steps, a release there.
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    FClock.Advance(1000);  // no double-click with the press before
    FBackend->MovePointer(AFrom);
    FBackend->Press(TPointerButton::Left, AFrom);
    Pump();
    for (int32_t step = 1; step <= 4; ++step) {
      FBackend->MovePointer(TPoint(AFrom.X + (ATo.X - AFrom.X) * step / 4, AFrom.Y + (ATo.Y - AFrom.Y) * step / 4));
      Pump();
    }
    FBackend->Release(TPointerButton::Left, ATo);
    Pump();
  }
  void DoubleClick(const TPoint& AAt) {
    FClock.Advance(1000);
    FBackend->Click(AAt);
    FBackend->Click(AAt);
    Pump();
  }
  TPoint CaptionPoint(TDockPanel* APanel) {
    const TRect caption = APanel->CaptionRect();
    return APanel->ClientToScreen(TPoint(caption.Left + caption.Height(), caption.Top + caption.Height() / 2));
  }

  TDockSite* FSite = nullptr;
  TDockManager* FManager = nullptr;
  TLayoutSnapshot FBuilt;
};

TPoint operator+(const TPoint& A, const TPoint& B) { return TPoint(A.X + B.X, A.Y + B.Y); }
TPoint operator-(const TPoint& A, const TPoint& B) { return TPoint(A.X - B.X, A.Y - B.Y); }

TEST_F(Docking, PlacesFivePanelsInThreeColumnsWithSplittersBetween) {
  ASSERT_EQ(FSite->ClientWidth(), 800);
  ASSERT_EQ(FSite->ClientHeight(), 600);
  // Left and right 220 wide, the centre the rest, 4-pixel splitters between.
  EXPECT_EQ(Panel(u"dpStructure")->BoundsRect(), TRect(0, 0, 220, 238));
  EXPECT_EQ(Panel(u"dpObjectInspector")->BoundsRect(), TRect(0, 242, 220, 600));
  EXPECT_EQ(Panel(u"dpPreview")->BoundsRect(), TRect(224, 0, 576, 476));
  EXPECT_EQ(Panel(u"dpMagnifier")->BoundsRect(), TRect(224, 480, 576, 600));
  EXPECT_EQ(Panel(u"dpHistory")->BoundsRect(), TRect(580, 0, 800, 600));
  EXPECT_EQ(FSite->Splitters().size(), 4u);
  // The preview shows no caption bar: its content starts under the frame.
  EXPECT_EQ(Panel(u"dpPreview")->CaptionRect().Height(), 0);
  EXPECT_EQ(Panel(u"dpHistory")->CaptionRect().Height(), 20);

  // A hidden side column gives its width to the centre.
  Panel(u"dpHistory")->SetVisible(false);
  Pump();
  EXPECT_EQ(Panel(u"dpPreview")->BoundsRect().Right, 800);
  EXPECT_EQ(FSite->Splitters().size(), 3u);
}

TEST_F(Docking, RoundTripsThroughAFileAndThroughMemoryWithHiddenAndFloatingPanels) {
  FSite->SetLeftWidth(260);
  Panel(u"dpHistory")->SetVisible(false);
  Panel(u"dpMagnifier")->SetSize(150);
  Panel(u"dpMagnifier")->Float(TRect(300, 200, 500, 350));
  Pump();
  const TLayoutSnapshot changed = Snapshot();
  ASSERT_NE(changed, FBuilt);
  const TRect floatRect = Panel(u"dpMagnifier")->FloatRect();

  TTempFolder folder;
  const UnicodeString file = folder.File(u"ThemeEditor.layout");
  ASSERT_TRUE(FManager->SaveLayoutToFile(file));
  const std::string text = FileContent(folder.Path() / "ThemeEditor.layout");
  EXPECT_NE(text.find("\xFF\xFE"), std::string::npos) << "saved as UTF-16 with its mark";
  TOwned<TMemoryStream> memory = MakeOwned<TMemoryStream>();
  FManager->SaveLayoutToStream(memory.get());

  // Back to the built layout, then each copy brings the change back.
  Panel(u"dpMagnifier")->Dock();
  Panel(u"dpHistory")->SetVisible(true);
  FSite->SetLeftWidth(220);
  Panel(u"dpMagnifier")->SetSize(100);
  Pump();
  ASSERT_EQ(Snapshot(), FBuilt);
  ASSERT_TRUE(FManager->LoadLayoutFromFile(file));
  Pump();
  EXPECT_EQ(Snapshot(), changed);
  EXPECT_FALSE(Panel(u"dpHistory")->Visible()) << "a hidden panel stays hidden";
  EXPECT_EQ(Panel(u"dpMagnifier")->FloatRect(), floatRect);

  Panel(u"dpMagnifier")->Dock();
  Panel(u"dpHistory")->SetVisible(true);
  Pump();
  memory->SetPosition(0);
  FManager->LoadLayoutFromStream(memory.get());
  Pump();
  EXPECT_EQ(Snapshot(), changed);

  // A file that is not there changes nothing and says so.
  EXPECT_FALSE(FManager->LoadLayoutFromFile(folder.File(u"missing.layout")));
  EXPECT_EQ(Snapshot(), changed);
}

TEST_F(Docking, ResetsToTheDefaultLayoutKeptInMemory) {
  // What the main window keeps before it applies the stored layout, for "Reset windows placement".
  TOwned<TMemoryStream> defaults = MakeOwned<TMemoryStream>();
  FManager->SaveLayoutToStream(defaults.get());
  FSite->SetRightWidth(300);
  Panel(u"dpStructure")->SetVisible(false);
  Panel(u"dpObjectInspector")->SetIndex(-1);  // above the structure
  Panel(u"dpHistory")->Float({});
  Pump();
  ASSERT_NE(Snapshot(), FBuilt);
  defaults->SetPosition(0);
  FManager->LoadLayoutFromStream(defaults.get());
  Pump();
  EXPECT_EQ(Snapshot(), FBuilt);
  EXPECT_EQ(Panel(u"dpHistory")->Parent(), FSite);
}

TEST_F(Docking, ABrokenLayoutFileKeepsTheBuiltLayout) {
  static constexpr char kNotIni[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xFE[[[";
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const std::vector<TCase> cases = {
      {"empty file", ""},
      {"not INI at all", std::string(kNotIni, sizeof(kNotIni) - 1)},
      {"sections without keys", "[Layout]\n[dpHistory]\n[dpStructure]\n"},
      {"an unknown panel", "[dpNothing]\nColumn=0\nIndex=0\nSize=10\nVisible=0\n"},
      {"negative sizes", "[Layout]\nLeftWidth=-5\n[dpHistory]\nSize=-20\nIndex=-1\n"},
      {"sizes beyond 32767", "[Layout]\nRightWidth=40000\n[dpMagnifier]\nSize=32768\n"},
      {"a column index of 7", "[dpHistory]\nColumn=7\n"},
      {"not numbers", "[Layout]\nLeftWidth=wide\n[dpHistory]\nColumn=right\nSize=1e3\nVisible=yes\nFloating=maybe\n"},
      {"a float rectangle that is no rectangle", "[dpHistory]\nFloatRect=1,2,3\n[dpMagnifier]\nFloatRect=10,10,10,40\n"},
      {"another version", "[Layout]\nVersion=2\nLeftWidth=300\n[dpHistory]\nVisible=0\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadText(c.Text);
    EXPECT_EQ(Snapshot(), FBuilt);
  }
  // A refused value does not take the good ones of its section with it.
  LoadText("[dpHistory]\nColumn=7\nSize=150\nVisible=0\n");
  EXPECT_EQ(Panel(u"dpHistory")->Column(), dcRight);
  EXPECT_EQ(Panel(u"dpHistory")->Size(), 150);
  EXPECT_FALSE(Panel(u"dpHistory")->Visible());
}

TEST_F(Docking, FloatsWhenTheCaptionIsDraggedOutAndDocksBackWhereItWasOnADoubleClick) {
  TDockPanel* structure = Panel(u"dpStructure");
  const TRect docked = structure->BoundsRect();
  // Dragged within its own place, the panel stays.
  Drag(CaptionPoint(structure), CaptionPoint(structure) + TPoint(40, 10));
  ASSERT_FALSE(structure->Floating());
  EXPECT_EQ(structure->BoundsRect(), docked);
  // Out of the site: a tool window owned by the main form, its caption where the pointer let go.
  const TPoint out = ScreenRect(FSite).BottomRight() + TPoint(60, 40);
  Drag(CaptionPoint(structure), out);
  ASSERT_TRUE(structure->Floating());
  TDockFloatForm* window = structure->FloatForm();
  EXPECT_EQ(structure->Parent(), window);
  EXPECT_EQ(window->BorderStyle(), bsSizeToolWin);
  EXPECT_EQ(window->PopupParent(), FForm);
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->Caption(), u"Structure");
  EXPECT_TRUE(window->BoundsRect().Contains(out));
  // The inspector takes the whole left column meanwhile.
  EXPECT_EQ(Panel(u"dpObjectInspector")->BoundsRect(), TRect(0, 0, 220, 600));

  DoubleClick(CaptionPoint(structure));
  EXPECT_FALSE(structure->Floating());
  EXPECT_EQ(structure->Parent(), FSite);
  EXPECT_EQ(structure->Column(), dcLeft);
  EXPECT_EQ(structure->Index(), 0);
  EXPECT_EQ(structure->BoundsRect(), docked);
  // A double-click on the docked caption floats it again, where it floated last.
  const TRect lastFloat = structure->FloatRect();
  DoubleClick(CaptionPoint(structure));
  ASSERT_TRUE(structure->Floating());
  EXPECT_EQ(structure->FloatForm()->BoundsRect(), lastFloat);
}

TEST_F(Docking, ACaptionDraggedOverTheSiteShowsTheZonesAndDocksWhereItIsLetGo) {
  TDockPanel* structure = Panel(u"dpStructure");
  const TRect site = ScreenRect(FSite);
  // Each case: the panel's caption let go at a point of the site (floating first when asked).
  const struct {
    const char* Name;
    bool Floating;
    TPoint At;  // from the site's top-left corner
    TDockColumn Column;
    std::vector<std::u16string> ColumnOrder;
  } cases[] = {
      {"a floating panel onto the right column, below the history", true, {700, 500}, dcRight,
       {u"dpHistory", u"dpStructure"}},
      {"a floating panel onto the centre, above the preview", true, {400, 100}, dcCenter,
       {u"dpStructure", u"dpPreview", u"dpMagnifier"}},
      {"a docked panel onto the centre, between the preview and the magnifier", false, {400, 470}, dcCenter,
       {u"dpPreview", u"dpStructure", u"dpMagnifier"}},
      {"a docked panel onto its own column, below the inspector", false, {100, 590}, dcLeft,
       {u"dpObjectInspector", u"dpStructure"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadText("[dpStructure]\nColumn=0\nIndex=0\nFloating=0\n[dpObjectInspector]\nColumn=0\nIndex=1\n"
             "[dpPreview]\nColumn=1\nIndex=0\n[dpMagnifier]\nColumn=1\nIndex=1\n[dpHistory]\nColumn=2\nIndex=0\n");
    if (c.Floating) structure->Float(TRect(site.Right + 40, site.Top + 40, site.Right + 260, site.Top + 300));
    Pump();
    ASSERT_EQ(structure->Floating(), c.Floating);
    const TPoint drop = site.TopLeft() + c.At;
    Drag(CaptionPoint(structure), drop);
    EXPECT_FALSE(structure->Floating());
    EXPECT_EQ(structure->Parent(), FSite);
    EXPECT_EQ(structure->Column(), c.Column);
    std::vector<std::u16string> order;
    for (TDockPanel* panel : FSite->Panels())
      if (panel->Column() == c.Column) order.push_back(panel->Name());
    std::sort(order.begin(), order.end(), [this](const std::u16string& A, const std::u16string& B) {
      return Panel(A)->Index() < Panel(B)->Index();
    });
    EXPECT_EQ(order, c.ColumnOrder);
    EXPECT_TRUE(ScreenRect(structure).Contains(drop)) << "it lies where it was let go";
    EXPECT_FALSE(IsWindowVisible(FSite->ZoneWindow()->Handle())) << "the zones stay after the drop";
  }
}

TEST_F(Docking, TheZonesShowWhileACaptionIsDraggedAndEscapeCancels) {
  TDockPanel* history = Panel(u"dpHistory");
  const TRect site = ScreenRect(FSite);
  history->Float(TRect(site.Right + 40, site.Top + 40, site.Right + 260, site.Top + 300));
  Pump();
  TDockFloatForm* window = history->FloatForm();
  const TRect floated = window->BoundsRect();
  FClock.Advance(1000);
  const TPoint from = CaptionPoint(history);
  FBackend->MovePointer(from);
  FBackend->Press(TPointerButton::Left, from);
  Pump();
  // Past the threshold: the window follows the pointer and the zones show over the site, the
  // column under the pointer marked.
  const TPoint over = site.TopLeft() + TPoint(100, 300);
  FBackend->MovePointer(TPoint(from.X - 2, from.Y));
  Pump();
  EXPECT_FALSE(history->CaptionDragging()) << "a move within the threshold starts nothing";
  FBackend->MovePointer(over);
  Pump();
  ASSERT_TRUE(history->CaptionDragging());
  TZRLCompoundControlSubClassDragWindow* zones = FSite->ZoneWindow();
  ASSERT_NE(zones, nullptr);
  EXPECT_TRUE(IsWindowVisible(zones->Handle()));
  EXPECT_EQ(zones->BoundsRect(), site);
  EXPECT_EQ(window->BoundsRect().TopLeft(), floated.TopLeft() + (over - from));
  const auto marked = [this, zones](TDockColumn AColumn) {
    // The marked zone's frame is the wider one: five pixels at 96 DPI against two; magenta is left
    // out of the window.
    const TRect R = FSite->ZoneRect(AColumn);
    TBitmap* picture = zones->Bitmap();
    const std::vector<TRGBQuad> pixels = ReadBitmapPixels(picture->Handle(), picture->Width(), picture->Height());
    const TRGBQuad& at = pixels[static_cast<size_t>((R.Top + R.Height() / 2) * picture->Width() + R.Left + 3)];
    return !(at.rgbRed == 255 && at.rgbGreen == 0 && at.rgbBlue == 255);
  };
  EXPECT_TRUE(marked(dcLeft));
  EXPECT_FALSE(marked(dcCenter));
  EXPECT_FALSE(marked(dcRight));
  FBackend->MovePointer(site.TopLeft() + TPoint(400, 300));
  Pump();
  EXPECT_FALSE(marked(dcLeft));
  EXPECT_TRUE(marked(dcCenter));
  // Escape: the window goes back, the zones go, and the release docks nothing.
  FBackend->TypeKey(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(history->CaptionDragging());
  EXPECT_FALSE(IsWindowVisible(zones->Handle()));
  EXPECT_EQ(window->BoundsRect(), floated);
  FBackend->Release(TPointerButton::Left, site.TopLeft() + TPoint(400, 300));
  Pump();
  EXPECT_TRUE(history->Floating());
  EXPECT_EQ(history->FloatForm(), window);
  EXPECT_EQ(window->BoundsRect(), floated);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Docking, TheCloseButtonAndTheToolWindowsCloseHideThePanel) {
  TDockPanel* history = Panel(u"dpHistory");
  FBackend->Click(history->ClientToScreen(Centre(history->CloseButtonRect())));
  Pump();
  EXPECT_FALSE(history->Visible());
  EXPECT_EQ(Panel(u"dpPreview")->BoundsRect().Right, 800);

  history->SetVisible(true);
  history->Float(TRect(900, 100, 1100, 400));
  Pump();
  ASSERT_TRUE(history->FloatForm()->Visible());
  history->FloatForm()->Close();
  Pump();
  EXPECT_FALSE(history->Visible());
  EXPECT_TRUE(history->Floating()) << "it floats again when it shows";
  EXPECT_FALSE(history->FloatForm()->Visible());
  history->SetVisible(true);
  EXPECT_TRUE(history->FloatForm()->Visible());
}

TEST_F(Docking, ACaptionChangeShowsAtOnceDockedAndFloating) {
  TDockPanel* inspector = Panel(u"dpObjectInspector");
  inspector->SetCaption(u"Button1: TKVXSkinnedButton");
  EXPECT_EQ(inspector->Caption(), u"Button1: TKVXSkinnedButton");
  inspector->Float({});
  Pump();
  EXPECT_EQ(inspector->FloatForm()->Caption(), u"Button1: TKVXSkinnedButton");
  inspector->SetCaption(u"Object Inspector");
  EXPECT_EQ(inspector->FloatForm()->Caption(), u"Object Inspector");
}

TEST_F(Docking, DraggingSplittersChangesTheSavedWidthsAndSizes) {
  // The column splitter right of the left column, 40 pixels to the right.
  const TDockSite::TSplitter* leftColumn = nullptr;
  const TDockSite::TSplitter* leftRow = nullptr;
  for (const TDockSite::TSplitter& splitter : FSite->Splitters()) {
    if (!splitter.Above && splitter.Column == dcLeft) leftColumn = &splitter;
    if (splitter.Above == Panel(u"dpStructure")) leftRow = &splitter;
  }
  ASSERT_TRUE(leftColumn && leftRow);
  const TPoint rowAt = FSite->ClientToScreen(Centre(leftRow->Rect));
  Drag(FSite->ClientToScreen(Centre(leftColumn->Rect)), FSite->ClientToScreen(Centre(leftColumn->Rect)) + TPoint(40, 0));
  EXPECT_EQ(FSite->LeftWidth(), 260);
  EXPECT_EQ(Panel(u"dpStructure")->Width(), 260);

  // The splitter between structure and inspector, 62 pixels down: the two share their 596 pixels
  // anew, and the sizes saved are the heights shown.
  Drag(rowAt, rowAt + TPoint(0, 62));
  EXPECT_EQ(Panel(u"dpStructure")->Height(), 300);
  EXPECT_EQ(Panel(u"dpObjectInspector")->Height(), 296);
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  FManager->SaveLayout(ini.get());
  EXPECT_EQ(ini->ReadInteger(u"Layout", u"LeftWidth", 0), 260);
  EXPECT_EQ(ini->ReadInteger(u"dpStructure", u"Size", 0), 300);
  EXPECT_EQ(ini->ReadInteger(u"dpObjectInspector", u"Size", 0), 296);
  // The least a panel keeps: dragged past the bottom, the inspector still has 24 pixels.
  Drag(rowAt + TPoint(0, 62), rowAt + TPoint(0, 900));
  EXPECT_EQ(Panel(u"dpObjectInspector")->Height(), 24);
}

}  // namespace

TEST_F(Docking, TheColumnsScaleWithTheDPIAndTheCentreKeepsItsLeastWidth) {
  FForm->ScaleForPPI(144, nullptr);
  FForm->SetBounds(kFormOrigin.X, kFormOrigin.Y, 800, 600);
  Pump();
  // 330-pixel sides would leave the centre 128: they give way, each in its share, to keep it 300.
  EXPECT_EQ(FSite->LeftWidth(), 220) << "the saved widths stay in 96-DPI pixels";
  EXPECT_EQ(Panel(u"dpStructure")->BoundsRect(), TRect(0, 0, 244, Panel(u"dpStructure")->Height()));
  EXPECT_EQ(Panel(u"dpPreview")->Width(), 300);
  EXPECT_EQ(Panel(u"dpHistory")->BoundsRect().Right, 800);
  // With room to spare the sides take their scaled widths.
  FForm->SetBounds(kFormOrigin.X, kFormOrigin.Y, 1200, 600);
  Pump();
  EXPECT_EQ(Panel(u"dpStructure")->Width(), 330);
  EXPECT_EQ(Panel(u"dpHistory")->Width(), 330);
  EXPECT_EQ(Panel(u"dpPreview")->Width(), 1200 - 660 - 12);
  // A column's splitter dragged far into the centre stops at the centre's least width.
  const TDockSite::TSplitter* leftColumn = nullptr;
  for (const TDockSite::TSplitter& splitter : FSite->Splitters())
    if (!splitter.Above && splitter.Column == dcLeft) leftColumn = &splitter;
  ASSERT_TRUE(leftColumn);
  const TPoint at = FSite->ClientToScreen(Centre(leftColumn->Rect));
  Drag(at, at + TPoint(900, 0));
  EXPECT_EQ(Panel(u"dpPreview")->Width(), 300);
  for (TDockPanel* panel : FSite->Panels()) {
    const TRect r = panel->BoundsRect();
    EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= FSite->ClientWidth() && r.Bottom <= FSite->ClientHeight())
        << UTF8Encode(panel->Name());
  }
}
