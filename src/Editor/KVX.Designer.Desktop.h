#pragma once
// The skin design desktop: the design desktop bound to the open skin project. It loads one screen
// of the player (a view) from the skin's view files for a view layout, draws it on a phone, tablet
// or car-unit frame, selects views by click, creates a palette entry's view where the user clicks,
// and writes the view back into the skin's files when it changed. Every edit is a design command run
// into the project's history (Run); the skinned views report their changes here (IKVXDesigner), and
// an undo or redo of many commands refreshes the desktop once.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "Editor/CustomDesignDesktop.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Devices.h"
#include "ThemeEditor/KVX.Skin.h"
#include "WQB/WQB.History.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

class TKVXComponentBar;
class TKVXDesignDesktop;
class TKVXSkinnedContainer;
class TKVXSkinnedPager;

// ---- Routines ------------------------------------------------------------------------------------

// AControl or its nearest ancestor that is a container; nullptr when there is none.
TKVXSkinnedContainer* FindParentContainer(TKVXBaseControl* AControl);
// Depth first, AControl first: the first pager of AControl's tree.
bool FindPager(TKVXBaseControl* AControl, TKVXSkinnedPager*& APager);
// AText without any "%" as an integer; 100 when it is no number.
int32_t ZoomFromText(std::u16string_view AText);
// "75%".
UnicodeString ZoomToText(int32_t AValue);
// Tablets for the two tablet layouts, the car unit for vlCarPC, else the phone; portrait for
// vlDefault and the two portrait layouts, else landscape.
void ViewLayoutToDevice(TKVXViewLayout ALayout, TKVXDeviceType& ADeviceType, TKVXScreenOrientation& AOrientation);
TKVXViewLayout DeviceToViewLayout(TKVXDeviceType ADeviceType, TKVXScreenOrientation AOrientation);

// ---- The style -----------------------------------------------------------------------------------

class TKVXDesignDesktopStyle : public TZRLStyleContent {
  ZRL_CLASS(TKVXDesignDesktopStyle, TZRLStyleContent)
  ZRL_PUBLISHED(TKVXDesignDesktopStyle)

 public:
  using TZRLStyleContent::TZRLStyleContent;

  // The device's frame; opaque dark grey (34, 34, 34) by default.
  TZRLResourceColor* ColorDeviceFrame() { return GetColor(10); }
  // A line round the device's screen, over the frame: none by default. At night the frame is black
  // like many a status bar, and the line keeps the screen's edge in sight.
  TZRLResourceColor* ColorDeviceScreenEdge() { return GetColor(11); }

 protected:
  void InitializeResources() override;
};

// ---- The content helpers -------------------------------------------------------------------------

// Placement of skinned views: a drag of the selection frame is one history action, each key press
// a step of its own (merged with the one before within a second on the same view).
class TKVXDesignDesktopContentAdapter : public TDesignDesktopContentAdapter {
  ZRL_CLASS(TKVXDesignDesktopContentAdapter, TDesignDesktopContentAdapter)

 public:
  explicit TKVXDesignDesktopContentAdapter(TKVXDesignDesktop* ADesktop) : FDesktop(ADesktop) {}

  // The offsets applied to a copy of the view's placement; a changed copy runs a place-info command.
  void AdjustSizes(TComponent* AComponent, TRect& AOffsets) override;
  bool GetChildBounds(TComponent* AComponent, TRect& ABounds) override;
  TComponent* GetParent(TComponent* AComponent) override;
  TZRLSelectionFrameElements GetSelectors(TComponent* AComponent) override;
  // Opens a history action; the state is a copy of the view's placement.
  bool PlacementChanging(TComponent* AComponent, TOwned<TObject>& AState) override;
  // Closes the action in every case: cancelled (the placement put back) when ACanceled, when the
  // view is gone, when the placement ended as it began, or when putting it back raised.
  void PlacementChanged(TComponent* AComponent, bool ACanceled, TObject* AState) override;

  // The place-info form: the offsets applied to APlaceInfo against the parent's rectangle, edges
  // never crossing; AOffsets receives what the placement really moved (anchors and percent
  // rounding included).
  static void AdjustSizes(TKVXPlaceInfo* APlaceInfo, const TRect& AParentBounds, TRect& AOffsets);

  TKVXDesignDesktop* Desktop() const noexcept { return FDesktop; }

 private:
  TKVXDesignDesktop* FDesktop;
};

// Measures and paints the loaded view on the device: the screen's background, the view, the status
// bar, the navigation bar with its three buttons, and the frame.
class TKVXDesignDesktopContentViewInfo : public TDesignDesktopContentViewInfo {
  ZRL_CLASS(TKVXDesignDesktopContentViewInfo, TDesignDesktopContentViewInfo)

 public:
  explicit TKVXDesignDesktopContentViewInfo(TKVXDesignDesktop* ADesktop) : FDesktop(ADesktop) {}

  // Black under the screen, the status bar and the system buttons, each 2 larger on every side.
  void DrawBackground(TGpGraphics* ACanvas) override;
  void DrawContent(TGpGraphics* ACanvas) override;
  // The status bar, the navigation bar, then the frame.
  void DrawDeviceFrame(TGpGraphics* ACanvas) override;
  TSize MeasureContentSize() override;
  // The black under the screen; with an opaque frame colour, the device whole but its corners.
  std::vector<TRect> OpaqueAreas() override;

  // The palette's "bottomBar" (opaque black without one), with its back, home and recent glyphs in
  // white on a bar whose grey level is below 129, else in black. Nothing without system buttons.
  void DrawNavigationBar(TGpGraphics* ACanvas);
  // The palette's "statusBar", opaque black without one.
  void DrawStatusBar(TGpGraphics* ACanvas);

  TKVXDevice* Device() const;
  TKVXBaseControl* View() const;

 protected:
  void DoCalculate(const TRect& R) override;
  TComponent* DoHitTest(const TPoint& P) override;
  TRect GetContentOffsets() override;
  bool GetIsReady() override { return View() != nullptr; }
  // The device's density over the skin's (1 without a view).
  float GetScalingFactor() override;

 private:
  TKVXDesignDesktop* FDesktop;
};

// ---- The desktop ---------------------------------------------------------------------------------

using TKVXDesignDesktopDeviceSkinChangeEvent = TMethod<void(TObject* Sender, TKVXDeviceSkin* ASkin)>;
using TKVXDesignDesktopViewEvent = TMethod<void(TObject* Sender, TKVXBaseControl* AView)>;

class TKVXDesignDesktop : public TCustomDesignDesktop,
                          public virtual IKVXDesigner,
                          public virtual IWQBHistoryUndoRedoListener {
  ZRL_CLASS(TKVXDesignDesktop, TCustomDesignDesktop)
  ZRL_PUBLISHED(TKVXDesignDesktop)

 public:
  // The views' designer from now on; the frame shown; the first phone.
  explicit TKVXDesignDesktop(TComponent* AOwner);
  ~TKVXDesignDesktop() override;
  void AfterConstruction() override;
  // Unloads the view, leaves the project's history and stops being the views' designer.
  void BeforeDestruction() override;

  // The project's history runs ACommand (taking it over): one undoable step, or merged into the
  // newest. "Project was not set" without a project.
  void Run(TWQBHistoryCustomCommand* ACommand);
  // The project's history, for operations of several commands in one action; "Project was not set"
  // without a project.
  TWQBHistoryManager* History() const;

  // Unloads, then the screen AViewName (any case) of the skin for AViewLayout, prepared with sample
  // data. An unknown name leaves no view; a schema that fails to load leaves none either and raises
  // an error naming it. Then OnViewLoaded, OnViewChanged and a full refresh.
  void LoadView(std::u16string_view AViewName, TKVXViewLayout AViewLayout);
  // The selection and the view go; OnViewUnloaded, OnViewChanged and a full refresh (not while the
  // desktop goes).
  void UnloadView();
  // Writes the view into the skin's files when it changed since it was loaded or last saved: only
  // the files whose part of the view changed (or that changed under it, an undo), each file that
  // changes a step of the history. Nothing without a view; "Project was not set" with a view and
  // no project. OnModified when a file changed.
  void SaveView();
  // The MD5 of the files the view writes for ViewLayout (into an empty skin of its own).
  UnicodeString CalculateViewHash();

  // The standard elements of the screen that may still be added where the selected view is; an
  // empty map without a screen or a selected view.
  TOwned<TKVXElementMap> GetAvailableStandardElements();
  // The view modes the screen supports, by their texts in the language file, each with its mode as
  // the item's object.
  void PopulateViewModes(TZRLStringList* AList);
  void SelectViewMode(TKVXWindowViewMode AViewMode);
  // A note first when the default schema stood in for the layout's, then the screen's warnings.
  // EInvalidOperation "Impossible State" when another layout's schema stood in.
  void PopulateWarnings(const TZRLStringEnumProc& AProc);

  // "Zoom", then "Device", "ShowScreenButtons" and "ShowFrame".
  void ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection) override;
  void ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection) override;

  // The desktop is painted whole: what the views reported so far needs no repaint of its own.
  void ForgetInvalidArea();

  // ---- IKVXDesigner ----
  void Changed(TKVXBaseControl* AControl, uint8_t AChange) override;
  bool IsView(TKVXBaseControl* AControl) override { return AControl != nullptr && AControl == SelectedObject(); }

  // ---- IWQBHistoryUndoRedoListener ----
  void OnBeforeUndoRedo() override;
  void OnAfterUndoRedo() override;

  TKVXComponentBar* ComponentsBar() const noexcept { return FComponentsBar; }
  void SetComponentsBar(TKVXComponentBar* AValue);
  TKVXActivityController* Controller() const noexcept { return FController.get(); }
  TKVXDevice* Device() const noexcept { return FDevice.get(); }
  const UnicodeString& DeviceSkinName() const noexcept { return FDeviceSkinName; }
  // The description of that exact name when it suits the view layout's device type, else the first
  // of that type (the name then cleared); EInvalidOperation "TKVXDesignDesktop.SetDeviceSkinName"
  // when there is none. Then the device, OnDeviceSkinChanged and a full refresh.
  void SetDeviceSkinName(const UnicodeString& AValue);
  TKVXSkinProject* Project() const noexcept { return FProject; }
  // Leaves the old project's history and joins the new one's.
  void SetProject(TKVXSkinProject* AValue);
  bool ShowFrame() const noexcept { return FShowFrame; }
  void SetShowFrame(bool AValue);
  bool ShowScreenButtons() const noexcept { return FShowScreenButtons; }
  void SetShowScreenButtons(bool AValue);
  // The project's skin; "Project was not set" without a project.
  TKVXSkin* Skin() const;
  TKVXDesignDesktopStyle* Style() const { return static_cast<TKVXDesignDesktopStyle*>(inherited::Style()); }
  void SetStyle(TKVXDesignDesktopStyle* AValue) { inherited::SetStyle(AValue); }
  TKVXBaseControl* View() const noexcept { return FView.get(); }
  const UnicodeString& ViewHash() const noexcept { return FViewHash; }
  TKVXViewLayout ViewLayout() const noexcept { return FViewLayout; }
  TKVXViewLayout ViewRealLayout() const noexcept { return FViewRealLayout; }
  TKVXWindowInfoClass WindowInfo() const noexcept { return FWindowInfo; }

  TKVXDesignDesktopDeviceSkinChangeEvent OnDeviceSkinChanged;
  TNotifyEvent OnPlacementChanged;
  TNotifyEvent OnViewChanged;
  TNotifyEvent OnViewLoaded;
  TNotifyEvent OnViewUnloaded;
  TKVXDesignDesktopViewEvent OnVisibilityChanged;

 protected:
  TOwned<TDesignDesktopContentAdapter> CreateContentAdapter() override;
  TOwned<TDesignDesktopContentViewInfo> CreateContentViewInfo() override;
  TOwned<TZRLStyleContent> CreateStyle() override;
  // Then OnPlacementChanged.
  void DoSelectionChanged() override;
  // A palette entry chosen: a click on a view creates the entry's view in the nearest container.
  // Otherwise the view clicked is selected and pressed (IKVXMouseAction), with the mouse captured.
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  // A file the view writes: the hash of what the view wrote into it, and of what the skin's file
  // held, when the view was loaded or last saved (empty for no file).
  struct TViewFile {
    UnicodeString Written;
    UnicodeString Stored;
  };
  using TViewFiles = std::map<UnicodeString, TViewFile>;

  // The screen's view, with its hash; a failure leaves no view and raises EKVXSkinContentError
  // naming the schema.
  void LoadScreen(TKVXWindowInfoClass AInfo, TKVXSkinFiler* AFiler);
  // The view written for ViewLayout into an empty skin of its own.
  TOwned<TKVXSkin> WriteViewAside();
  // The files of a skin that holds the view written aside, with what the project's files hold now.
  TViewFiles ViewFilesOf(TKVXSkin* AWrittenAside) const;
  // Repaints what the view tree reported as changed (the old places of moved views too) and the
  // frame round AControl; the whole control without a view.
  void InvalidateViews(TKVXBaseControl* AControl);
  // The structure changed: the screen prepares the view again, a full refresh, OnPlacementChanged,
  // OnViewChanged and OnModified.
  void StructureChanged();

  int32_t FChangeLock = 0;
  TKVXComponentBar* FComponentsBar = nullptr;
  TOwned<TKVXActivityController> FController;
  TOwned<TKVXDevice> FDevice;
  UnicodeString FDeviceSkinName;
  // What the view tree's edits left to repaint, in content units.
  TOwned<TKVXInvalidArea> FInvalidArea;
  TKVXSkinProject* FProject = nullptr;
  bool FSelectedObjectPressed = false;
  bool FShowFrame = true;
  bool FShowScreenButtons = false;
  TOwned<TKVXBaseControl> FView;
  UnicodeString FViewHash;
  TViewFiles FViewFiles;
  TKVXViewLayout FViewLayout = vlDefault;
  TKVXViewLayout FViewRealLayout = vlDefault;
  TKVXWindowInfoClass FWindowInfo = nullptr;
};
