#pragma once
// The docking host: a dock site that lays its panels out in three columns (left and right of a
// given width, the centre taking the rest), panels stacked in a column with splitters between
// columns and between panels, each panel under a caption bar with a close button; a panel floats as
// an owned tool window and docks back where it was. The dock manager saves and loads the layout as
// INI text (the layout file, or memory for the default layout), refusing what it cannot trust.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Controls.h"
#include "Platform/System/Types.h"
#include "Pack/Pack.Styles.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

enum TDockColumn : uint8_t { dcLeft, dcCenter, dcRight };

class TDockSite;
class TDockFloatForm;
class TZRLCompoundControlSubClassDragWindow;

// Where a panel dragged by its caption docks when it is let go: a column and the place in it (the
// number of its shown panels above; the panel goes before the one at that place).
struct TDockZone {
  TDockColumn Column = dcCenter;
  int32_t Position = 0;

  bool operator==(const TDockZone&) const = default;
};

// One named panel. Its place in the site (Column, Index, Size) stays while it floats, so it docks
// back where it was. Size is the panel's share of its column's height in 96-DPI pixels.
class TDockPanel : public TZRLCustomControl {
  ZRL_CLASS(TDockPanel, TZRLCustomControl)
  ZRL_PUBLISHED(TDockPanel)

 public:
  explicit TDockPanel(TComponent* AOwner);
  ~TDockPanel() override;
  void AfterConstruction() override;
  // Leaves its site and lets its tool window go.
  void BeforeDestruction() override;

  TDockSite* Site() const noexcept { return FSite; }
  TDockColumn Column() const noexcept { return FColumn; }
  void SetColumn(TDockColumn AValue);
  int32_t Index() const noexcept { return FIndex; }
  void SetIndex(int32_t AValue);
  int32_t Size() const noexcept { return FSize; }
  void SetSize(int32_t AValue);
  bool ShowCaption() const noexcept { return FShowCaption; }
  void SetShowCaption(bool AValue);
  bool AllowFloating() const noexcept { return FAllowFloating; }
  void SetAllowFloating(bool AValue) noexcept { FAllowFloating = AValue; }
  bool Floating() const noexcept { return FFloatForm != nullptr; }
  // The tool window's rectangle on the screen while floating, else where it floated last (empty
  // before the first time).
  TRect FloatRect() const;
  // The tool window holding the panel while it floats.
  TDockFloatForm* FloatForm() const noexcept { return FFloatForm; }

  // Into an owned tool window at ARect (screen pixels); nothing when floating is not allowed or the
  // panel has no site. An empty ARect takes the panel's own place on the screen.
  void Float(const TRect& ARect);
  // Back into the site at its column and index.
  void Dock();

  TPackStyle* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TPackStyle* AValue) { FStyle->Assign(AValue); }

  // The caption bar and its close button, in the panel's client coordinates.
  TRect CaptionRect() const;
  TRect CloseButtonRect() const;

  // A drag of the caption runs (the pointer went past the threshold and the button is still down).
  bool CaptionDragging() const noexcept { return FDragging; }
  // Ends a caption drag without docking or floating: a floating panel's window goes back where it
  // was. Escape does it while a drag runs.
  void CancelCaptionDrag();

 protected:
  void AdjustClientRect(TRect& ARect) override;
  void Paint() override;
  void SetTargetDPI(int32_t AValue) override;
  void WndProc(TMessage& AMessage) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;

 private:
  friend class TDockSite;
  friend class TDockFloatForm;
  friend class TDockManager;

  int32_t CaptionHeight() const;
  void FloatFormClosed();
  void Changed();
  // The caption drag: it starts past the threshold (the site shows its zones, Escape is heard on
  // the forms involved), follows the pointer (a floating panel's window moves with it) and ends.
  void BeginCaptionDrag();
  void MoveCaptionDrag(const TPoint& AScreen);
  void EndCaptionDrag();
  // Where a docked panel let go outside the site floats: its caption under the pointer.
  void FloatAtDrop(const TPoint& AScreen);

  TOwned<TPackStyle> FStyle;
  TDockSite* FSite = nullptr;
  TDockFloatForm* FFloatForm = nullptr;  // owned by the site, free-notified
  TRect FFloatRect;
  TDockColumn FColumn = dcCenter;
  int32_t FIndex = 0;
  int32_t FSize = 200;
  bool FShowCaption = true;
  bool FAllowFloating = true;
  // A press on the caption: a drag that ends on a zone of the site docks the panel there; one that
  // ends outside the site floats a docked panel there.
  bool FCaptionPressed = false;
  bool FDragging = false;
  bool FClosePressed = false;
  TPoint FPressPoint;
  // While a caption drag runs: the floating window's place when it began, and the Escape handlers
  // installed on the forms involved.
  TRect FDragWindowStart;
  std::vector<std::pair<TZRLWeak<TCustomForm>, uint32_t>> FEscapeHandlers;
};

// The tool window a floating panel lives in. Closing it hides the panel; a double-click on the
// panel's caption bar docks it back.
class TDockFloatForm : public TZRLForm {
  ZRL_CLASS(TDockFloatForm, TZRLForm)

 public:
  explicit TDockFloatForm(TComponent* AOwner);
  TDockPanel* Panel() const noexcept { return FPanel; }

 protected:
  void DoClose(TCloseAction& AAction) override;

 private:
  friend class TDockPanel;
  TDockPanel* FPanel = nullptr;
};

// The site: the panels' three columns and the splitters between them.
class TDockSite : public TZRLCustomControl {
  ZRL_CLASS(TDockSite, TZRLCustomControl)
  ZRL_PUBLISHED(TDockSite)

 public:
  explicit TDockSite(TComponent* AOwner);
  ~TDockSite() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The splitters' thickness and the least height of a panel, in 96-DPI pixels.
  static constexpr int32_t kSplitterSize = 4;
  static constexpr int32_t kMinPanelSize = 24;
  // The centre column's least width by default (96-DPI pixels).
  static constexpr int32_t kMinCenterWidth = 200;
  // What a layout may hold: sizes and places within the range X11 can show.
  static constexpr int32_t kMaxLayoutValue = 32767;

  // A panel joins the site (and shows in it unless it floats); it leaves when it goes.
  void AddPanel(TDockPanel* APanel);
  void RemovePanel(TDockPanel* APanel);
  const std::vector<TDockPanel*>& Panels() const noexcept { return FPanels; }
  TDockPanel* FindPanel(std::u16string_view AName) const;

  // The side columns' widths in 96-DPI pixels.
  int32_t LeftWidth() const noexcept { return FLeftWidth; }
  void SetLeftWidth(int32_t AValue);
  int32_t RightWidth() const noexcept { return FRightWidth; }
  void SetRightWidth(int32_t AValue);
  // The least width of the centre column while it holds a panel, in 96-DPI pixels: the side columns
  // give way first, each in its share. What the centre's content needs to show whole.
  int32_t CenterMinWidth() const noexcept { return FCenterMinWidth; }
  void SetCenterMinWidth(int32_t AValue);

  // Panel changes are laid out once, at the outermost end.
  void BeginLayout() noexcept { ++FLayoutLock; }
  void EndLayout();
  // Places every docked, visible panel; renumbers each column's indices from 0 in their order.
  void LayoutPanels();

  TPackStyle* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TPackStyle* AValue) { FStyle->Assign(AValue); }

  // The splitters as last laid out, in client coordinates.
  struct TSplitter {
    TRect Rect;
    TDockColumn Column;  // a column splitter: the side column it sizes
    TDockPanel* Above = nullptr;  // a row splitter: the panels it sits between
    TDockPanel* Below = nullptr;
  };
  const std::vector<TSplitter>& Splitters() const noexcept { return FSplitters; }

  // ---- Docking by a caption drag ----
  // The zone at AScreen for APanel, whose own place does not count; none outside the site. The
  // site is cut in three: each side column where it shows (a side without panels as wide as it
  // would be, at most a quarter of the site), the centre between.
  std::optional<TDockZone> ZoneAt(const TPoint& AScreen, const TDockPanel* APanel) const;
  // A column's zone in client coordinates.
  TRect ZoneRect(TDockColumn AColumn) const;
  // The zones drawn over the site (AHot's column marked), in a window that never takes the focus
  // and lets the pointer through; nullptr for AHot marks none.
  void ShowZones(const TDockZone* AHot);
  void HideZones();
  // The zones' window while it shows (nullptr before the first drag).
  TZRLCompoundControlSubClassDragWindow* ZoneWindow() const noexcept { return FZoneWindow.get(); }
  // APanel docked into AZone: its column and place there (a floating panel leaves its window).
  void DockAt(TDockPanel* APanel, const TDockZone& AZone);

 protected:
  void Paint() override;
  void Resize() override;
  void SetTargetDPI(int32_t AValue) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  TControlCursor GetCursor(const TPoint& P) override;

 private:
  // The docked, visible panels of AColumn, in index order.
  std::vector<TDockPanel*> ColumnPanels(TDockColumn AColumn) const;
  const TSplitter* SplitterAt(const TPoint& P) const;
  void DragSplitter(const TPoint& P);

  TOwned<TPackStyle> FStyle;
  std::vector<TDockPanel*> FPanels;
  std::vector<TSplitter> FSplitters;
  int32_t FLeftWidth = 220;
  int32_t FRightWidth = 220;
  int32_t FCenterMinWidth = kMinCenterWidth;
  int32_t FLayoutLock = 0;
  bool FLayoutPending = false;
  int32_t FDragSplitter = -1;
  TPoint FDragOffset;
  TOwned<TZRLCompoundControlSubClassDragWindow> FZoneWindow;
  std::optional<TDockColumn> FShownHotColumn;
  bool FZonesShown = false;
};

// The form's docking manager: the layout of a site's panels saved and loaded as INI.
//
//   [Layout]          Version=1, LeftWidth, RightWidth
//   [<panel name>]    Column (0 left, 1 centre, 2 right), Index, Size, Visible, Floating, FloatRect
//
// Sizes are 96-DPI pixels; FloatRect is "left,top,right,bottom" on the screen with its size at
// 96 DPI. Loading is forgiving: a missing, unknown, negative, too large (beyond 32767) or not
// numeric value keeps what the panel has, a section of no panel is ignored, and a file that cannot
// be read changes nothing.
class TDockManager : public TComponent {
  ZRL_CLASS(TDockManager, TComponent)

 public:
  explicit TDockManager(TComponent* AOwner);

  TDockSite* Site() const noexcept { return FSite; }
  void SetSite(TDockSite* AValue);

  void SaveLayout(TZRLIniFile* AIni) const;
  void LoadLayout(TZRLIniFile* AIni);
  // The safe save (a temporary file renamed over the old one); False when it failed.
  bool SaveLayoutToFile(const UnicodeString& AFileName) const;
  // False, with the layout as it was, when the file cannot be read.
  bool LoadLayoutFromFile(const UnicodeString& AFileName);
  void SaveLayoutToStream(TStream* AStream) const;
  // From the stream's position to its end.
  void LoadLayoutFromStream(TStream* AStream);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TDockSite* FSite = nullptr;
};
