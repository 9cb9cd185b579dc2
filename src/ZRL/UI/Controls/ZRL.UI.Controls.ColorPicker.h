#pragma once
// The colour picker: a compound control for one ARGB colour. From left to right a hue and
// saturation field (the gamut), a lightness slider, an alpha slider, and a column with a preview
// square, seven numeric fields (A, R, G, B, H, S, L on a 0..255 scale) and a hexadecimal field. All
// of them edit one colour object and follow its changes; a part the user is working with (pressed,
// or its edit focused) is never overwritten by the change it makes itself.
//
// The numeric and hexadecimal fields are child windows of the host (a spin edit and a text edit),
// placed over their cells; the host's painting leaves them out. Everything runs on the main thread.

#include <array>
#include <cstdint>
#include <functional>

#include "Platform/System/ColorTypes.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"

class TZRLColorPickerSubClass;
class TZRLEdit;
class TZRLSpinEdit;
class TZRLStyleSpinButton;

// The colour changed: the cells take their values from it again.
inline constexpr auto cpcColor = TZRLCompoundControlChange(4);

// ---- The colour ---------------------------------------------------------------------------------

// The edited colour, kept as alpha and HSL (each 0..1); the RGB forms are derived from them, so a
// hue survives while the colour is grey or black. OnChanged follows every effective change, once.
class TZRLColorPickerColorInfo : public TObject {
  ZRL_CLASS(TZRLColorPickerColorInfo, TObject)

 public:
  uint8_t Alpha() const noexcept { return FAlpha; }
  void SetAlpha(uint8_t AValue);
  // A value that differs (NaN always does) is stored and reported.
  float H() const noexcept { return FHue; }
  void SetH(float AValue);
  float L() const noexcept { return FLightness; }
  void SetL(float AValue);
  float S() const noexcept { return FSaturation; }
  void SetS(float AValue);

  // Alpha with the RGB of HSL(H, S, L). Setting an equal value does nothing; None and Default give
  // black (Default's alpha reads 255); any other colour takes its alpha and the HSL of its RGB.
  TAlphaColor AlphaColor() const;
  void SetAlphaColor(TAlphaColor AValue);
  // The RGB of HSL(H, S, L); setting it keeps Alpha.
  TColor Color() const;
  void SetColor(TColor AValue);
  // The bytes of Color; setting one recomputes HSL from RGB, so a grey loses its hue.
  uint8_t R() const;
  uint8_t G() const;
  uint8_t B() const;
  void SetR(uint8_t AValue);
  void SetG(uint8_t AValue);
  void SetB(uint8_t AValue);
  // R x 0.3 + G x 0.59 + B x 0.11.
  float GrayScale() const;

  TNotifyEvent OnChanged;

 private:
  void SetChannel(float& AField, float AValue);
  void Changed();

  uint8_t FAlpha = 0;
  float FHue = 0;
  float FLightness = 0;
  float FSaturation = 0;
};

enum TZRLColorPickerColorComponent : uint8_t { cpccA, cpccR, cpccG, cpccB, cpccH, cpccS, cpccL };
ZRL_DECLARE_TYPE_INFO(TZRLColorPickerColorComponent);
inline constexpr int32_t kColorPickerComponentCount = 7;

// ---- Options ------------------------------------------------------------------------------------

class TZRLColorPickerOptions : public TZRLCustomOptionsPersistent {
  ZRL_CLASS(TZRLColorPickerOptions, TZRLCustomOptionsPersistent)
  ZRL_PUBLISHED(TZRLColorPickerOptions)

 public:
  explicit TZRLColorPickerOptions(TZRLColorPickerSubClass* AOwner) : FOwner(AOwner) {}

  // Off: no alpha slider, no A field, a six-digit hex field, and Color reads opaque.
  bool AllowEditAlpha() const noexcept { return FAllowEditAlpha; }
  void SetAllowEditAlpha(bool AValue) { SetBooleanFieldValue(FAllowEditAlpha, AValue, {apcStruct}); }

 protected:
  void DoAssign(TPersistent* ASource) override;
  // The picker makes its cells again and places its fields anew.
  void DoChanged(TZRLPersistentChanges AChanges) override;

 private:
  bool FAllowEditAlpha = true;
  TZRLColorPickerSubClass* FOwner;
};

// ---- Painter and controller ---------------------------------------------------------------------

class TZRLColorPickerSubClassPainter : public TZRLCompoundControlSubClassPersistent {
  ZRL_CLASS(TZRLColorPickerSubClassPainter, TZRLCompoundControlSubClassPersistent)

 public:
  using TZRLCompoundControlSubClassPersistent::TZRLCompoundControlSubClassPersistent;

  // The room a cell's frame takes on each side, in pixels at any DPI: the frame is two 1-pixel lines.
  static constexpr int32_t BorderSize = 2;
  // The sub-class style's double frame on all four sides.
  void DrawBorder(TCanvas* ACanvas, const TRect& R);
};

// A press on a cell that changes the colour sets the value at the pointer at once.
class TZRLColorPickerSubClassController : public TZRLCompoundControlSubClassController {
  ZRL_CLASS(TZRLColorPickerSubClassController, TZRLCompoundControlSubClassController)

 public:
  using TZRLCompoundControlSubClassController::TZRLCompoundControlSubClassController;

 protected:
  void ProcessMouseDown(TMouseButton AButton, TShiftState AShift) override;
};

// ---- Cells --------------------------------------------------------------------------------------

// A part of the picker that edits the colour; dragging it moves the value with the pointer.
class TZRLColorPickerSubClassColorModifierCell : public TZRLCompoundControlSubClassCustomViewInfo,
                                                 public virtual IZRLDraggableObject {
  ZRL_CLASS(TZRLColorPickerSubClassColorModifierCell, TZRLCompoundControlSubClassCustomViewInfo)

 public:
  explicit TZRLColorPickerSubClassColorModifierCell(TZRLColorPickerSubClass* ASubClass);

  // The user is working with it: it is the pressed object.
  virtual bool IsActive();
  // Shows the colour's current value.
  virtual void UpdateFromColor() = 0;
  // Sets the value at the point (host client coordinates); nothing here.
  virtual void DragMove(int32_t /*X*/, int32_t /*Y*/) {}
  // The size the cell asks for, scaled.
  virtual TSize MeasureSize() = 0;

  // IZRLDraggableObject: a drag that forwards every move to DragMove.
  TOwned<TZRLCompoundControlSubClassDragObject> CreateDragObject(TZRLHitTestInfo* AHitTestInfo) override;

  TZRLColorPickerSubClass* PickerSubClass() const noexcept { return FPickerSubClass; }
  TZRLColorPickerColorInfo* Color() const;
  // Set while the cell shows the colour, so that what it writes into its own controls is not taken
  // back as the user's change.
  bool IsUpdating() const noexcept { return FUpdateLockCount > 0; }

 protected:
  // With the colour bit, and not while active: UpdateFromColor under the update lock.
  void DoCalculate(TZRLCompoundControlChanges AChanges) override;
  void RunUpdateFromColor();
  int32_t Scaled(int32_t AValue) const;

 private:
  TZRLColorPickerSubClass* FPickerSubClass;
  int32_t FUpdateLockCount = 0;
};

// A cell that draws its content into a cached 32-bit picture, framed, with a cursor over it.
class TZRLColorPickerSubClassVisualColorModifierCell : public TZRLColorPickerSubClassColorModifierCell {
  ZRL_CLASS(TZRLColorPickerSubClassVisualColorModifierCell, TZRLColorPickerSubClassColorModifierCell)

 public:
  using TZRLColorPickerSubClassColorModifierCell::TZRLColorPickerSubClassColorModifierCell;
  ~TZRLColorPickerSubClassVisualColorModifierCell() override;

  // The cursor at the value, the picture dropped, a repaint.
  void UpdateFromColor() override;
  // Where the value sits, relative to ContentBounds' top-left.
  virtual TPoint CalculateCursorPosition() = 0;
  // The bounds less the frame.
  virtual TRect ContentBounds();
  // ContentBounds grown by the frame.
  TRect ContentFrameRect();
  void FlushCache();

  const TPoint& CursorPosition() const noexcept { return FCursorPosition; }
  // A change repaints the cell.
  void SetCursorPosition(const TPoint& AValue);
  // The cached picture of the content; nullptr until drawn.
  TZRLBitmapLayer* Cache() const noexcept { return FCache.get(); }

 protected:
  // The picture goes when the content's size changed or the cells were made again; then the value.
  void DoCalculate(TZRLCompoundControlChanges AChanges) override;
  // The frame, the cached content (made when missing), the cursor.
  void DoDraw(TCanvas* ACanvas) override;
  virtual void DrawContent(TCanvas* ACanvas);
  virtual void DrawCursor(TCanvas* /*ACanvas*/) {}
  virtual TColor GetCursorColor() { return clBlack; }
  // The content in a picture of AWidth x AHeight at (0, 0).
  virtual void PaintContent(TCanvas* ACanvas, int32_t AWidth, int32_t AHeight) = 0;

 private:
  TOwned<TZRLBitmapLayer> FCache;
  TPoint FCursorPosition;
};

// Hue across (0 at the left, 1 at the right edge), saturation up (1 at the top).
class TZRLColorPickerSubClassGamutCell : public TZRLColorPickerSubClassVisualColorModifierCell {
  ZRL_CLASS(TZRLColorPickerSubClassGamutCell, TZRLColorPickerSubClassVisualColorModifierCell)

 public:
  using TZRLColorPickerSubClassVisualColorModifierCell::TZRLColorPickerSubClassVisualColorModifierCell;

  // The point, held inside the content, sets H and S and moves the cursor there.
  void DragMove(int32_t X, int32_t Y) override;
  TSize MeasureSize() override;
  TPoint CalculateCursorPosition() override;
  // The cursor's four ticks, in content coordinates of the picker: left, right, top, bottom.
  std::array<TRect, 4> CursorTicks();

 protected:
  void DrawCursor(TCanvas* ACanvas) override;
  void PaintContent(TCanvas* ACanvas, int32_t AWidth, int32_t AHeight) override;
};

// A vertical slider whose value runs from the top, with an arrow at its right pointing at it.
class TZRLColorPickerSubClassSliderCell : public TZRLColorPickerSubClassVisualColorModifierCell {
  ZRL_CLASS(TZRLColorPickerSubClassSliderCell, TZRLColorPickerSubClassVisualColorModifierCell)

 public:
  using TZRLColorPickerSubClassVisualColorModifierCell::TZRLColorPickerSubClassVisualColorModifierCell;

  TSize MeasureSize() override;
  // The bounds less 2 on each side and 3 more at the top and the bottom, ending 4 left of the arrow.
  TRect ContentBounds() override;
  // 5 x 9 at the right edge, its top at the cell's top plus the cursor's Y.
  TRect GetArrowBounds();

 protected:
  void DrawCursor(TCanvas* ACanvas) override;
};

// Lightness: white at the top, the pure colour in the middle, black at the bottom.
class TZRLColorPickerSubClassLightnessSliderCell : public TZRLColorPickerSubClassSliderCell {
  ZRL_CLASS(TZRLColorPickerSubClassLightnessSliderCell, TZRLColorPickerSubClassSliderCell)

 public:
  using TZRLColorPickerSubClassSliderCell::TZRLColorPickerSubClassSliderCell;
  void DragMove(int32_t X, int32_t Y) override;
  TPoint CalculateCursorPosition() override;

 protected:
  void PaintContent(TCanvas* ACanvas, int32_t AWidth, int32_t AHeight) override;
};

// Alpha: transparent at the top to opaque at the bottom, over the hatch.
class TZRLColorPickerSubClassAlphaSliderCell : public TZRLColorPickerSubClassSliderCell {
  ZRL_CLASS(TZRLColorPickerSubClassAlphaSliderCell, TZRLColorPickerSubClassSliderCell)

 public:
  using TZRLColorPickerSubClassSliderCell::TZRLColorPickerSubClassSliderCell;
  void DragMove(int32_t X, int32_t Y) override;
  TPoint CalculateCursorPosition() override;

 protected:
  void PaintContent(TCanvas* ACanvas, int32_t AWidth, int32_t AHeight) override;
};

// The colour over the hatch, framed.
class TZRLColorPickerSubClassPreviewCell : public TZRLColorPickerSubClassColorModifierCell {
  ZRL_CLASS(TZRLColorPickerSubClassPreviewCell, TZRLColorPickerSubClassColorModifierCell)

 public:
  using TZRLColorPickerSubClassColorModifierCell::TZRLColorPickerSubClassColorModifierCell;
  void UpdateFromColor() override { Invalidate(); }
  TSize MeasureSize() override;

 protected:
  void DoDraw(TCanvas* ACanvas) override;
};

// A caption with an edit window at the cell's right end. The window is the host's child and is kept
// by the sub-class under the cell's EditIndex, so that cells made again (a change of resources or of
// DPI) take the same window back: its focus and what is being typed survive.
class TZRLColorPickerSubClassCustomEditCell : public TZRLColorPickerSubClassColorModifierCell {
  ZRL_CLASS(TZRLColorPickerSubClassCustomEditCell, TZRLColorPickerSubClassColorModifierCell)

 public:
  explicit TZRLColorPickerSubClassCustomEditCell(TZRLColorPickerSubClass* ASubClass);
  ~TZRLColorPickerSubClassCustomEditCell() override;
  // Takes its edit window from the sub-class (made through CreateEdit the first time) and hears it.
  void AfterConstruction() override;
  // Stops hearing the window, which stays with the sub-class.
  void BeforeDestruction() override;

  // Pressed, or its edit has the focus.
  bool IsActive() override;
  // The edit's height; the caption, 6 and the edit's width across.
  TSize MeasureSize() override;
  virtual UnicodeString GetCaption() = 0;
  virtual int32_t GetEditWidth() = 0;
  // Which of the sub-class's edit windows is the cell's.
  virtual int32_t EditIndex() const = 0;

  TZRLCustomEdit* Edit() const noexcept { return FEdit; }
  // Where the edit sits (host client coordinates).
  TRect EditBounds();

 protected:
  // A new edit window, a child of the host.
  virtual TOwned<TZRLCustomEdit> CreateEdit() = 0;
  // Its events to this cell, or (nullptr) to nobody.
  virtual void ConnectEdit(TZRLColorPickerSubClassCustomEditCell* ACell) = 0;
  // The edit follows the cell.
  void DoCalculate(TZRLCompoundControlChanges AChanges) override;
  // The caption, left-aligned and centred vertically, with no background.
  void DoDraw(TCanvas* ACanvas) override;
  // The widest of the hexadecimal digits in the picker's font.
  int32_t WidestDigitWidth();

 private:
  TZRLCustomEdit* FEdit = nullptr;  // kept by the sub-class
};

class TZRLColorPickerSubClassCustomSpinEditCell : public TZRLColorPickerSubClassCustomEditCell {
  ZRL_CLASS(TZRLColorPickerSubClassCustomSpinEditCell, TZRLColorPickerSubClassCustomEditCell)

 public:
  using TZRLColorPickerSubClassCustomEditCell::TZRLColorPickerSubClassCustomEditCell;

  void UpdateFromColor() override;
  // Three digits, the two spin buttons and 8.
  int32_t GetEditWidth() override;
  // The component on the 0..255 scale.
  virtual int32_t GetValue() = 0;
  virtual void SetValue(int32_t AValue) = 0;

  TZRLSpinEdit* SpinEdit() const;

 protected:
  TOwned<TZRLCustomEdit> CreateEdit() override;
  void ConnectEdit(TZRLColorPickerSubClassCustomEditCell* ACell) override;

 private:
  void EditChanged(TObject* Sender);
};

// One of A, R, G, B, H, S and L.
class TZRLColorPickerSubClassSpinEditCell : public TZRLColorPickerSubClassCustomSpinEditCell {
  ZRL_CLASS(TZRLColorPickerSubClassSpinEditCell, TZRLColorPickerSubClassCustomSpinEditCell)

 public:
  TZRLColorPickerSubClassSpinEditCell(TZRLColorPickerSubClass* ASubClass, TZRLColorPickerColorComponent AType);

  UnicodeString GetCaption() override;
  // A as it is; R, G and B as bytes; H, S and L as round(value x 255), halves to even.
  int32_t GetValue() override;
  // H, S and L take AValue / 255.
  void SetValue(int32_t AValue) override;

  TZRLColorPickerColorComponent ComponentType() const noexcept { return FType; }
  int32_t EditIndex() const override { return FType; }

 private:
  TZRLColorPickerColorComponent FType;
};

// "#" and the colour's hexadecimal digits: AARRGGBB with alpha editing, else RRGGBB.
class TZRLColorPickerSubClassHexCodeEditCell : public TZRLColorPickerSubClassCustomEditCell {
  ZRL_CLASS(TZRLColorPickerSubClassHexCodeEditCell, TZRLColorPickerSubClassCustomEditCell)

 public:
  using TZRLColorPickerSubClassCustomEditCell::TZRLColorPickerSubClassCustomEditCell;

  void UpdateFromColor() override;
  UnicodeString GetCaption() override { return u"#"; }
  // Eight digits and 12.
  int32_t GetEditWidth() override;

  TZRLEdit* HexEdit() const;
  // Control characters and hexadecimal digits pass; every other key is dropped.
  static bool IsAllowedKey(char16_t AKey) noexcept;
  int32_t EditIndex() const override { return kColorPickerComponentCount; }

 protected:
  TOwned<TZRLCustomEdit> CreateEdit() override;
  void ConnectEdit(TZRLColorPickerSubClassCustomEditCell* ACell) override;

 private:
  void EditChanged(TObject* Sender);
  void EditKeyPress(TObject* Sender, char16_t& AKey);
};

// ---- The layout ---------------------------------------------------------------------------------

// Gamut, lightness slider, alpha slider and the column (preview, the fields, the hex field), from
// left to right, an indent apart.
class TZRLColorPickerSubClassViewInfo : public TZRLCompoundControlSubClassContainerViewInfo {
  ZRL_CLASS(TZRLColorPickerSubClassViewInfo, TZRLCompoundControlSubClassContainerViewInfo)

 public:
  static constexpr int32_t kIndentBetweenElements = 6;

  explicit TZRLColorPickerSubClassViewInfo(TZRLColorPickerSubClass* ASubClass);
  // The cells are forgotten before they go: their edit windows' going lays the host out again.
  void BeforeDestruction() override;

  // The size the whole picker asks for; 0 x 0 while there are no cells.
  TSize MeasureSize();

  // The A cell and the alpha slider are nullptr without alpha editing.
  TZRLColorPickerSubClassSpinEditCell* Edits(TZRLColorPickerColorComponent AComponent) const noexcept {
    return FEdits[AComponent];
  }
  TZRLColorPickerSubClassGamutCell* Gamut() const noexcept { return FGamut; }
  TZRLColorPickerSubClassHexCodeEditCell* HexCode() const noexcept { return FHexCode; }
  TZRLColorPickerSubClassPreviewCell* Preview() const noexcept { return FPreview; }
  TZRLColorPickerSubClassLightnessSliderCell* Slider1() const noexcept { return FSlider1; }
  TZRLColorPickerSubClassAlphaSliderCell* Slider2() const noexcept { return FSlider2; }
  int32_t IndentBetweenElements() const noexcept { return FIndentBetweenElements; }

 protected:
  void DoCalculate(TZRLCompoundControlChanges AChanges) override;
  void CalculateSubCells(TZRLCompoundControlChanges AChanges) override;
  void RecreateSubCells() override;

 private:
  // The column of the preview and the fields.
  TSize MeasureColumn();
  int32_t Indent() const;

  std::array<TZRLColorPickerSubClassSpinEditCell*, kColorPickerComponentCount> FEdits{};
  TZRLColorPickerSubClassGamutCell* FGamut = nullptr;
  TZRLColorPickerSubClassHexCodeEditCell* FHexCode = nullptr;
  TZRLColorPickerSubClassPreviewCell* FPreview = nullptr;
  TZRLColorPickerSubClassLightnessSliderCell* FSlider1 = nullptr;
  TZRLColorPickerSubClassAlphaSliderCell* FSlider2 = nullptr;
  int32_t FIndentBetweenElements = kIndentBetweenElements;
};

// ---- The sub-class ------------------------------------------------------------------------------

class TZRLColorPickerSubClass : public TZRLCompoundControlSubClass {
  ZRL_CLASS(TZRLColorPickerSubClass, TZRLCompoundControlSubClass)
  ZRL_PUBLISHED(TZRLColorPickerSubClass)

 public:
  explicit TZRLColorPickerSubClass(TComponent* AOwner);
  ~TZRLColorPickerSubClass() override;
  // The colour, options, painter and styles, then the framework's parts.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The view info's measured size; always True, but while the sub-class goes.
  bool CalculateAutoSize(int32_t& AWidth, int32_t& AHeight) override;
  void SetTargetDPI(int32_t AValue) override;

  TZRLColorPickerColorInfo* Color() const noexcept { return FColor.get(); }
  TZRLColorPickerOptions* Options() const noexcept { return FOptions.get(); }
  void SetOptions(TZRLColorPickerOptions* AValue) { FOptions->Assign(AValue); }
  TZRLColorPickerSubClassPainter* Painter() const noexcept { return FPainter.get(); }
  TZRLStyleContent* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TZRLStyleContent* AValue) { FStyle->Assign(AValue); }
  TZRLStyleEdit* StyleEdit() const noexcept { return FStyleEdit.get(); }
  void SetStyleEdit(TZRLStyleEdit* AValue) { FStyleEdit->Assign(AValue); }
  TZRLStyleSpinButton* StyleEditButton() const noexcept { return FStyleEditButton.get(); }
  void SetStyleEditButton(TZRLStyleSpinButton* AValue);
  TZRLStyleHatch* StyleHatch() const noexcept { return FStyleHatch.get(); }
  void SetStyleHatch(TZRLStyleHatch* AValue) { FStyleHatch->Assign(AValue); }
  int32_t TargetDPI() const noexcept { return FTargetDPI; }
  TZRLColorPickerSubClassViewInfo* ViewInfo() const;
  // The host window (the edits' parent).
  TWinControl* HostControl() const;
  // The edit window kept under AIndex (the components, then the hex field); AMake makes it the
  // first time.
  TZRLCustomEdit* EditWindow(int32_t AIndex, const std::function<TOwned<TZRLCustomEdit>()>& AMake);
  TZRLCustomEdit* EditWindow(int32_t AIndex) const { return FEditWindows.at(static_cast<size_t>(AIndex)).get(); }

  // The colour object is the Sender.
  TNotifyEvent OnColorChanged;

 protected:
  TOwned<TZRLCompoundControlSubClassController> CreateController() override;
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override;
  // With the colour: cells made anew show it.
  TZRLCompoundControlChanges GetFullRefreshChanges() const override;

 private:
  friend class TZRLColorPickerOptions;
  void ColorChanged(TObject* Sender);
  // The cells are made again and the host sizes itself to them.
  void OptionsChanged();

  TOwned<TZRLColorPickerColorInfo> FColor;
  std::array<TOwned<TZRLCustomEdit>, kColorPickerComponentCount + 1> FEditWindows;
  TOwned<TZRLColorPickerOptions> FOptions;
  TOwned<TZRLColorPickerSubClassPainter> FPainter;
  TOwned<TZRLStyleContent> FStyle;
  TOwned<TZRLStyleEdit> FStyleEdit;
  TOwned<TZRLStyleSpinButton> FStyleEditButton;
  TOwned<TZRLStyleHatch> FStyleHatch;
  int32_t FTargetDPI = 96;
};

// ---- The control --------------------------------------------------------------------------------

class TZRLCustomColorPicker : public TZRLCompoundControl {
  ZRL_CLASS(TZRLCustomColorPicker, TZRLCompoundControl)

 public:
  // The room a framed side takes, in 96-DPI pixels.
  static constexpr int32_t kBorderSize = 2;

  // Framed on all four sides, focused by a click, sized to its content.
  explicit TZRLCustomColorPicker(TComponent* AOwner);
  ~TZRLCustomColorPicker() override;

  // The colour object's; without alpha editing a colour other than 0 reads opaque. Setting it takes
  // its alpha too, with or without alpha editing.
  TAlphaColor Color() const;
  void SetColor(TAlphaColor AValue);

  TZRLBorders Borders() const noexcept { return FBorders; }
  // A new set sizes the control again, places its fields and repaints.
  void SetBorders(TZRLBorders AValue);
  TZRLColorPickerOptions* Options() const noexcept { return SubClass()->Options(); }
  void SetOptions(TZRLColorPickerOptions* AValue) { SubClass()->SetOptions(AValue); }
  TZRLStyleContent* Style() const noexcept { return SubClass()->Style(); }
  void SetStyle(TZRLStyleContent* AValue) { SubClass()->SetStyle(AValue); }
  TZRLStyleEdit* StyleEdit() const noexcept { return SubClass()->StyleEdit(); }
  void SetStyleEdit(TZRLStyleEdit* AValue) { SubClass()->SetStyleEdit(AValue); }
  TZRLStyleSpinButton* StyleEditButton() const noexcept { return SubClass()->StyleEditButton(); }
  void SetStyleEditButton(TZRLStyleSpinButton* AValue) { SubClass()->SetStyleEditButton(AValue); }
  TZRLStyleHatch* StyleHatch() const noexcept { return SubClass()->StyleHatch(); }
  void SetStyleHatch(TZRLStyleHatch* AValue) { SubClass()->SetStyleHatch(AValue); }
  const TNotifyEvent& OnColorChanged() const noexcept { return SubClass()->OnColorChanged; }
  void SetOnColorChanged(const TNotifyEvent& AValue) { SubClass()->OnColorChanged = AValue; }
  TZRLColorPickerSubClass* SubClass() const noexcept {
    return static_cast<TZRLColorPickerSubClass*>(TZRLCompoundControl::SubClass());
  }
  TZRLColorPickerSubClassViewInfo* ViewInfo() const noexcept { return SubClass()->ViewInfo(); }

  // Without AutoSize the size is held at least at the measured one.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // Transparent; semi-transparent where the style's content colours are; else opaque.
  TZRLBackgroundStyle GetBackgroundStyle() override;

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override;
  void DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) override;
  // kBorderSize at the control's scale on the sides named in Borders.
  void GetContentOffset(TRect& R) const override;
  // The frame on the sides named in Borders, then the content.
  void Paint() override;

 private:
  TZRLBorders FBorders = zrAllBorders;
};

class TZRLColorPicker : public TZRLCustomColorPicker {
  ZRL_CLASS(TZRLColorPicker, TZRLCustomColorPicker)
  ZRL_PUBLISHED(TZRLColorPicker)

 public:
  using TZRLCustomColorPicker::TZRLCustomColorPicker;
};
