// The gallery: shows one named scene on the X display for the smoke tests, which screenshot and
// check it. Usage: gallery <scene> <ready file>. The ready file is written once the scene's first
// pictures are on the server; the program then serves its windows until it is ended, or for a
// minute at most.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Classes/Margins.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Math.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
#include "CompoundScene.h"
#include "DesktopScene.h"
#include "CombosScene.h"
#include "InspectorScene.h"
#include "ContainersScene.h"
#include "DialogsScene.h"
#include "PickersScene.h"
#include "DrawableScene.h"
#include "DockScene.h"
#include "MainWindowScene.h"
#include "DropDownsScene.h"
#include "SkinDesktopScene.h"
#include "TreeListEditingScene.h"
#include "TreeListScene.h"
#include "Editor/KVX.EditorLibrary.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ScreensShow.h"
#include "ThemeEditor/KVX.SkinModel.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/UI/Controls/SampleTextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Bevel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPalette.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.MagnifierGlass.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Memo.h"
#include "ZRL/UI/Controls/ZRL.UIControlsLibrary.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

// A top-level window of controls, and a graphic control filled with its colour.
class TGalleryForm : public TCustomControl {
  ZRL_CLASS(TGalleryForm, TCustomControl)
 public:
  using TCustomControl::TCustomControl;

 protected:
  // The base fills the parameters first, then the style is replaced as a whole, so child bits set
  // by the base do not survive. With the null parent this makes a top-level window.
  // WS_CLIPCHILDREN keeps the form's own painting off its child windows.
  void CreateParams(TCreateParams& AParams) override {
    inherited::CreateParams(AParams);
    AParams.Style = WS_CAPTION | WS_CLIPCHILDREN;
    AParams.WndParent = nullptr;
  }
};

// A graphic control has no window of its own: it paints onto its parent's surface, which lets the
// controls scene check alignment and drawing of both kinds side by side.
class TGalleryBox : public TGraphicControl {
  ZRL_CLASS(TGalleryBox, TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
};

// The base scene's bare control: a pointing hand over its left strip, its parent's cursor elsewhere.
class TGalleryStripCursor : public TZRLGraphicControl {
  ZRL_CLASS(TGalleryStripCursor, TZRLGraphicControl)
 public:
  using TZRLGraphicControl::TZRLGraphicControl;
  TControlCursor GetCursor(const TPoint& P) override { return P.X < BaseScene::HandStrip ? crHandPoint : crDefault; }
};

// A default button: paints its colour and takes Enter through CM_DIALOGCHAR, closing its form.
class TGalleryDefaultButton : public TCustomControl {
  ZRL_CLASS(TGalleryDefaultButton, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  // Looks at the message before the base does. 13 is Enter: setting the form's modal result ends
  // its ShowModal, and Result 1 marks the message as handled. Everything else goes on to the base.
  // The button must sit on a form, as the parent form is used without a test.
  void Dispatch(TMessage& AMessage) override {
    if (AMessage.Msg == CM_DIALOGCHAR && AMessage.WParam == 13) {
      GetParentForm(this)->SetModalResult(mrOk);
      AMessage.Result = 1;
      return;
    }
    inherited::Dispatch(AMessage);
  }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
};

// The images scene's grid: each picture of the list in its cell, enabled above, disabled below.
class TGalleryImages : public TCustomControl {
  ZRL_CLASS(TGalleryImages, TCustomControl)
 public:
  // The list is borrowed. In ShowImagesScene the same form owns both the list and this grid, so
  // neither outlives the form.
  TGalleryImages(TComponent* AOwner, TCustomImageList* AImages) : TCustomControl(AOwner), FImages(AImages) {}

 protected:
  void Paint() override {
    using namespace ImagesScene;
    Canvas()->Brush()->SetColor(FormColor);
    Canvas()->FillRect(ClientRect());
    for (int32_t i = 0; i < FImages->Count(); ++i)
      for (bool enabled : {true, false}) {
        const TRect cell = CellRect(i, enabled);
        Canvas()->Brush()->SetColor(CellColor);
        // Four strips one pixel thick, drawn inside the cell: right and bottom are exclusive, so
        // in a cell from 0 to 10 the right edge covers column 9.
        for (const TRect& edge : {TRect(cell.Left, cell.Top, cell.Right, cell.Top + 1),
                                  TRect(cell.Left, cell.Bottom - 1, cell.Right, cell.Bottom),
                                  TRect(cell.Left, cell.Top, cell.Left + 1, cell.Bottom),
                                  TRect(cell.Right - 1, cell.Top, cell.Right, cell.Bottom)})
          Canvas()->FillRect(edge);
        const TRect picture = PictureRect(i, enabled);
        FImages->Draw(Canvas(), picture.Left, picture.Top, i, enabled);
      }
  }

 private:
  TCustomImageList* FImages;
};

// The hints scene's controller: its owner's form is the scene's, its windows take the scene's colours.
class TGalleryHintController : public TZRLHintController {
  ZRL_CLASS(TGalleryHintController, TZRLHintController)
 public:
  // GetOwnerForm hands this out as it stands, so it is set before the pointer can reach the box.
  TCustomForm* Form = nullptr;

 protected:
  TCustomForm* GetOwnerForm() override { return Form; }
  // The base makes the window; its style is recoloured before ownership passes on, so the caller
  // gets it in the scene's colours from the start. Both content colours are white, which leaves a
  // flat background.
  TOwned<TZRLHintWindow> CreateHintWindow() override {
    TOwned<TZRLHintWindow> window = inherited::CreateHintWindow();
    TZRLStyleHint* style = window->Style();
    style->ColorBorder()->SetAsColor(HintsScene::BorderColor);
    style->ColorContent1()->SetAsColor(clWhite);
    style->ColorContent2()->SetAsColor(clWhite);
    style->ColorText()->SetAsColor(clBlack);
    return window;
  }
};

// The hints scene's control: a plain box whose controller follows the pointer over it.
class TGalleryHintBox : public TCustomControl {
  ZRL_CLASS(TGalleryHintBox, TCustomControl)
 public:
  // The controller is borrowed and used on each mouse move, so it must live for as long as input
  // reaches the box.
  TGalleryHintBox(TComponent* AOwner, TZRLHintController* AController)
      : TCustomControl(AOwner), FController(AController) {}

 protected:
  // Each move gives the controller the same text and the pointer's place in screen coordinates.
  // The box doesn't decide when the hint appears; that is left to the controller.
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override {
    inherited::MouseMove(AShift, X, Y);
    TZRLHintData data;
    data.Reset();
    data.Text = HintsScene::Text;
    FController->Update(this, ClientToScreen(TPoint(X, Y)), data);
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }

 private:
  TZRLHintController* FController;
};

// The drop scene's area: its left and right halves list the names dropped on each, in the look of
// the day or the night.
class TGalleryDropArea : public TCustomControl {
  ZRL_CLASS(TGalleryDropArea, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  // Indexed by side. The drop targets add to the lists and invalidate the area, and Paint reads
  // them.
  std::vector<UnicodeString> Names[2];  // left, right

  // The halves meet without a gap or overlap, and an odd pixel goes to the right: a width of 401
  // gives 0 to 200 and 200 to 401. Paint and the drop targets both use this, so what is drawn
  // matches what takes the drop.
  TRect Half(int32_t ASide) const {
    const TRect client = ClientRect();
    const int32_t middle = client.Width() / 2;
    return ASide == 0 ? TRect(0, 0, middle, client.Bottom) : TRect(middle, 0, client.Right, client.Bottom);
  }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(TZRLApplication::GetActualColor(clWhite, RGB(0x2A, 0x2A, 0x2A)));
    Canvas()->FillRect(ClientRect());
    const TRect right = Half(1);
    Canvas()->Brush()->SetColor(clGray);
    Canvas()->FillRect(TRect(right.Left, 0, right.Left + 1, right.Bottom));
    Canvas()->Font()->Assign(Font());
    // Set after Assign, which would overwrite the colour with the font's own.
    Canvas()->Font()->SetColor(TZRLApplication::GetActualColor(clBlack, clWhite));
    // The inset follows the control's DPI: 6 pixels at 96, 9 at 144.
    const int32_t inset = MulDiv(6, CurrentPPI(), 96);
    for (int32_t side : {0, 1}) {
      UnicodeString lines;
      for (const UnicodeString& name : Names[side]) lines += name + u"\n";
      TRect r = Half(side);
      r.Left += inset;
      r.Top += inset;
      r.Right -= inset;
      SetBkMode(Canvas()->Handle(), TRANSPARENT);
      // DT_NOPREFIX keeps an ampersand in a file name from being taken as an underline mark.
      DrawText(Canvas()->Handle(), lines, r, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
};

// One of the area's two targets: it claims its half, takes files with a hint and lists their names.
class TGalleryDropTarget : public TZRLDropTarget {
  ZRL_CLASS(TGalleryDropTarget, TZRLDropTarget)
 public:
  TGalleryDropTarget(TGalleryDropArea* AArea, int32_t ASide, std::string AReadyFile)
      : TZRLDropTarget(nullptr), FArea(AArea), FSide(ASide), FReadyFile(std::move(AReadyFile)) {
    OnOver = TZRLDropTargetOverEvent::FromCallable(
        [this](TObject*, TShiftState, const TPoint&, UnicodeString& AHint, bool& AAllow, TZRLDropAction& AAction) {
          // A drag without files is refused, though the action and the hint are filled in all the
          // same.
          AAllow = HasFiles();
          AAction = daCopy;
          AHint = FSide == 0 ? DropScene::LeftHint : DropScene::RightHint;
        });
    OnDrop = TZRLDropTargetDropEvent::FromCallable([this](TObject*, TShiftState, const TPoint&, TZRLDropAction) {
      TOwned<TZRLStringList> files;
      // A drop that yields no files changes nothing and writes no line.
      if (!GetFiles(files)) return;
      std::vector<UnicodeString>& names = FArea->Names[FSide];
      int32_t i = 0;
      // The limit counts names left by earlier drops too. With room for three, a drop of five adds
      // three names and then "and 2 more". With no room left, just the "more" line is added.
      for (; i < files->Count() && names.size() < DropScene::MostNamesShown; ++i)
        names.push_back(zrExtractFileName(files->GetString(i)));
      if (i < files->Count()) names.push_back(UTF8ToString("and " + std::to_string(files->Count() - i) + " more"));
      FArea->Invalidate();
      // The count is that of the whole drop, not of the names shown. Appending keeps the lines
      // already in the ready file.
      std::ofstream(FReadyFile, std::ios::app)
          << "dropped " << files->Count() << (FSide == 0 ? " left" : " right") << "\n";
    });
    // Comes last: GetTargetClientRect reads FArea and FSide, and both handlers are in place by the
    // time the target is attached.
    SetTarget(AArea);
  }

 protected:
  TRect GetTargetClientRect() override { return FArea->Half(FSide); }

 private:
  TGalleryDropArea* FArea;
  int32_t FSide;
  std::string FReadyFile;
};

// One line for each ZRL_CLASS above. A new class needs both, and this one at global scope, which
// is why the file closes its unnamed namespace before the later pair.
ZRL_IMPLEMENT_CLASS(TGalleryForm)
ZRL_IMPLEMENT_CLASS(TGalleryDropArea)
ZRL_IMPLEMENT_CLASS(TGalleryDropTarget)
ZRL_IMPLEMENT_CLASS(TGalleryHintController)
ZRL_IMPLEMENT_CLASS(TGalleryHintBox)
ZRL_IMPLEMENT_CLASS(TGalleryImages)
ZRL_IMPLEMENT_CLASS(TGalleryDefaultButton)
ZRL_IMPLEMENT_CLASS(TGalleryBox)
ZRL_IMPLEMENT_CLASS(TGalleryStripCursor)

namespace {

// Proc ends the loop on any WM_TIMER without looking at the id, so a window of the gallery's class
// can't carry a timer for another purpose.
constexpr uintptr_t LifetimeTimer = 1;

// How each window of a scene looks and which cursor it shows. Text goes in the caption's place, or
// from the top-left when Lines.
struct TLook {
  TColor Color = clBlack;
  std::u16string Text;
  // Null leaves WM_SETCURSOR to the default handling.
  HCURSOR Cursor = nullptr;
  bool Lines = false;
  // Draws over the colour.
  std::function<void(HDC)> Paint = {};
};

// Shows the scenes of the table in main's message loop. Some make bare windows through Make, which
// Proc paints from their looks. Others keep control forms in FForms and add one bare window just
// for the lifetime timer. What the windows draw from is held in members, since painting goes on
// after the Show method has returned.
class TGallery {
 public:
  // The window procedure holds this pointer, so the gallery has to stay at its address and live
  // for as long as its windows get messages.
  TGallery() {
    RegisterClass(u"Gallery", TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM W, LPARAM L) {
                    return Proc(AWnd, AMsg, W, L);
                  }));
  }

  // CreateWindowEx already sends messages to Proc before it returns the handle, when FLooks can't
  // have an entry. FPending answers those with the same look; then the look moves into the map
  // under its handle.
  HWND Make(uint32_t AStyle, const TRect& R, HWND AParent, TLook ALook) {
    FPending = ALook;
    const HWND wnd = CreateWindowEx(0, u"Gallery", u"", AStyle, R.Left, R.Top, R.Width(), R.Height(), AParent);
    FLooks[wnd] = std::move(ALook);
    return wnd;
  }

  // The same form twice, the second scaled to 144 DPI; the layout places every panel.
  void ShowControlsScene() {
    using namespace ControlsScene;
    FForms.push_back(MakeControlsForm());
    FForms.push_back(MakeControlsForm());
    TGalleryForm* scaled = FForms.back().get();
    // The scaling works on the finished form, so the second layout is derived from the first. Its
    // position is then taken from At144, its size from the scaling.
    scaled->ScaleForPPI(144);
    scaled->SetBounds(At144.Form.Left, At144.Form.Top, scaled->Width(), scaled->Height());
    for (const TOwned<TGalleryForm>& form : FForms) form->UpdateControlState();
    // The forms are not of the gallery's window class, so a timer on them would not reach Proc. A
    // bare window of that class carries it.
    SetTimer(CreateWindow(u"Gallery", u"", true), LifetimeTimer, LifetimeMilliseconds);
  }

  // Four pictures with transparent margins, drawn by the image list enabled and disabled.
  void ShowImagesScene() {
    using namespace ImagesScene;
    TOwned<TGalleryForm> form = MakeOwned<TGalleryForm>(nullptr);
    form->SetBoundsRect(Form);
    form->SetColor(FormColor);
    form->SetCaption(u"Gallery: images");
    auto* images = MakeOwned<TImageList>(form.get()).release();
    images->SetColorDepth(cd32Bit);
    images->SetSize(ImageSize, ImageSize);
    TOwned<TBitmap> strip = MakeOwned<TBitmap>();
    strip->SetPixelFormat(pf32bit);
    strip->SetAlphaFormat(afDefined);
    strip->SetSize(ImageSize * Count, ImageSize);
    // Starts as all zeros, fully transparent; the loops below fill each picture except for its
    // margin.
    std::vector<TRGBQuad> pixels(static_cast<size_t>(ImageSize) * Count * ImageSize);
    for (int32_t y = Margin; y < ImageSize - Margin; ++y)
      for (int32_t i = 0; i < Count; ++i)
        for (int32_t x = Margin; x < ImageSize - Margin; ++x) {
          // TColor keeps blue in its high byte and TRGBQuad begins with blue, so the shifts run
          // 16, 8, 0: pure red, 0x0000FF, becomes {0, 0, 255, 255}.
          const auto c = static_cast<uint32_t>(Colors[i]);
          pixels[static_cast<size_t>(y) * ImageSize * Count + i * ImageSize + x] =
              TRGBQuad{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255};
        }
    WriteBitmapPixels(strip->Handle(), ImageSize * Count, ImageSize, pixels.data());
    // The strip goes in as one bitmap; the list cuts it into pictures by the size set above, so
    // SetSize has to come first.
    images->Add(strip.get());
    auto* grid = MakeOwned<TGalleryImages>(form.get(), images).release();
    grid->SetAlign(alClient);
    grid->SetParent(form.get());
    form->UpdateControlState();
    FForms.push_back(std::move(form));
    SetTimer(CreateWindow(u"Gallery", u"", true), LifetimeTimer, LifetimeMilliseconds);
  }

  void ShowWindowsScene() {
    using namespace WindowsScene;
    const HWND form = Make(WS_CAPTION | WS_VISIBLE, Form, nullptr, {FormColor, u"Gallery: windows", nullptr});
    // The look's text is painted inside the window by Proc; this sets the title, which is a
    // separate text.
    SetWindowText(form, u"Gallery");
    Make(WS_CHILD | WS_VISIBLE, LeftChild, form, {LeftColor, u"", LoadCursor(IDC_HAND)});
    Make(WS_CHILD | WS_VISIBLE, RightChild, form,
         {RightColor, u"", CreateCursor(OwnCursorSize, OwnCursorSize, OwnCursorHotSpot, OwnCursorPixels())});
    Make(WS_POPUP | WS_VISIBLE, Popup, form, {PopupColor, u"", nullptr});
    // Made without WS_VISIBLE, so that the region is in place before the window first shows. It is
    // then shown without being activated.
    const HWND shaped = Make(WS_POPUP, ShapedPopup, form, {ShapedColor, u"", nullptr});
    HRGN shape = CreateRectRgn(0, 0, ShapedPopup.Width(), ShapedPopup.Height());
    // The shape is the whole popup less a square at its top-left corner. CombineRgn copies what it
    // needs, so the cut can be deleted right after.
    HRGN cut = CreateRectRgn(0, 0, ShapedCut, ShapedCut);
    CombineRgn(shape, shape, cut, RGN_DIFF);
    DeleteObject(cut);
    SetWindowRgn(shaped, shape, false);  // the window owns the region from here
    ShowWindow(shaped, SW_SHOWNOACTIVATE);
    SetTimer(form, LifetimeTimer, LifetimeMilliseconds);
  }

  // The same resources in two rows, made for 96 and for 144 DPI.
  void ShowResourcesScene() {
    using namespace ResourcesScene;
    for (const TRow& row : Rows) {
      TOwned<TZRLResourceColor> color = MakeOwned<TZRLResourceColor>(nullptr);
      color->SetValue(TAlphaColor{SwatchColor});
      color->SetOpacity(SwatchOpacity);
      TOwned<TZRLResourceFont> font = MakeOwned<TZRLResourceFont>(nullptr);
      font->SetName(u"DejaVu Sans");
      font->SetColor(TAlphaColor{0xFF000000});
      TOwned<TZRLResourceTexture> texture = MakeOwned<TZRLResourceTexture>(nullptr);
      TOwned<TZRLSkinImageSetItem> picture = MakeOwned<TZRLSkinImageSetItem>(96);
      // The pixels hold two squares, one above the other: the first is blue, the second green, as
      // TRGBQuad begins with blue. With a vertical layout of two frames, frame 0 is the blue one,
      // and that is the frame drawn.
      std::vector<TRGBQuad> pixels(TextureSide * TextureSide * 2, TRGBQuad{0, 200, 0, 255});
      std::fill_n(pixels.begin(), TextureSide * TextureSide, TRGBQuad{255, 0, 0, 255});
      picture->LoadFromBits(pixels.data(), TextureSide, TextureSide * 2);
      picture->SetLayout(ilVertical);
      picture->SetFrameCount(2);
      texture->ImageSet()->Add(std::move(picture));
      for (TZRLResource* resource : {static_cast<TZRLResource*>(color.get()), static_cast<TZRLResource*>(font.get()),
                                     static_cast<TZRLResource*>(texture.get())})
        resource->SetTargetDPI(row.DPI);
      // The order colour, font, texture is what the painting counts on: row i has its three at 3i,
      // 3i + 1 and 3i + 2, so row 1 uses 3, 4 and 5.
      FResources.push_back(std::move(color));
      FResources.push_back(std::move(font));
      FResources.push_back(std::move(texture));
    }
    auto paint = [this](HDC DC) {
      TOwned<TCanvas> canvas = MakeOwned<TCanvas>();
      canvas->SetHandle(DC);
      for (size_t i = 0; i < std::size(Rows); ++i) {
        const TRow& row = Rows[i];
        canvas->Font()->SetName(u"DejaVu Sans");
        // A negative height asks for the character height. The division drops the fraction: at 144
        // DPI, -1584 / 96 gives -16.
        canvas->Font()->SetHeight(-11 * row.DPI / 96);
        canvas->Font()->SetColor(clBlack);
        FResources[i * 3]->DrawPreview(canvas.get(), row.Color);
        FResources[i * 3 + 1]->DrawPreview(canvas.get(), row.Font);
        auto* texture = static_cast<TZRLResourceTexture*>(FResources[i * 3 + 2].get());
        texture->DrawPreview(canvas.get(), row.TextureText);
        // The frame's size already follows the row's DPI, so the texture is drawn at that size
        // without stretching.
        const TSize frame = texture->FrameSize();
        texture->Draw(
            DC, TRect(row.TextureAt.X, row.TextureAt.Y, row.TextureAt.X + frame.cx, row.TextureAt.Y + frame.cy), 0);
      }
      // The device context belongs to Proc's BeginPaint, so the canvas lets it go before being
      // destroyed.
      canvas->SetHandle(nullptr);
    };
    const HWND form = Make(WS_CAPTION | WS_VISIBLE, Form, nullptr, {FormColor, u"", nullptr, false, paint});
    SetWindowText(form, u"Gallery: resources");
    SetTimer(form, LifetimeTimer, LifetimeMilliseconds);
  }

  // The built-in skins' textures frame by frame, a window per skin and DPI.
  void ShowSkinsScene(const std::string& AReadyFile) {
    using namespace SkinsScene;
    std::ofstream cells(AReadyFile + ".cells");
    // Day in one row of windows, night in the row below.
    TPoint at = FirstWindow;
    // Any one of the windows will do for the timer; this ends up as the last one made.
    HWND any = nullptr;
    for (bool dark : {false, true}) {
      int32_t rowBottom = at.Y;
      TOwned<TZRLResourceCollection> skin = MakeOwned<TZRLResourceCollection>(nullptr);
      skin->LoadFromResource(HInstance(), dark ? u"ZRLDEFAULTSKIN_DARK" : u"ZRLDEFAULTSKIN");
      for (int32_t dpi : DPIs) {
        // Each texture's own copy, at the window's DPI; the frames placed in columns.
        std::vector<std::pair<TZRLResourceTexture*, TRect>> frames;
        const int32_t columnHeight = ColumnHeight * dpi / 96;
        int32_t x = Border, y = Border, columnRight = Border;
        skin->Items()->EnumResources(TZRLResourceTexture::StaticClass(), [&](TZRLResourceCollectionItem* AItem) {
          auto* source = static_cast<TZRLResourceTexture*>(AItem->Resource());
          // The skin is freed at the end of its pass while the windows paint later, hence the
          // copies, which FResources keeps for the gallery's life.
          TOwned<TZRLResourceTexture> texture = MakeOwned<TZRLResourceTexture>(nullptr);
          texture->Assign(source->ImageSet());
          texture->SetScalable(source->Scalable());
          texture->SetTargetDPI(dpi);
          const TSize frame = texture->FrameSize();
          // A texture without pictures or with an empty frame has no cell. Returning false lets
          // the enumeration go on, here as at the end.
          if (texture->Empty() || frame.cx <= 0 || frame.cy <= 0) return false;
          // Rounded up: with four frames a row, five frames take (5 + 3) / 4 = 2 rows.
          const int32_t rows = (texture->FrameCount() + FramesPerRow - 1) / FramesPerRow;
          const int32_t height = rows * (frame.cy + Gap);
          // A texture that doesn't fit below the last one starts a new column. The first test
          // keeps one taller than the column at the top of its own column instead of moving on
          // again. columnRight is the furthest edge used so far, so the new column clears all
          // earlier ones.
          if (y > Border && y + height > columnHeight) {
            x = columnRight + Gap;
            y = Border;
          }
          for (int32_t i = 0; i < texture->FrameCount(); ++i) {
            const TPoint p(x + i % FramesPerRow * (frame.cx + Gap), y + i / FramesPerRow * (frame.cy + Gap));
            frames.emplace_back(texture.get(), TRect(p.X, p.Y, p.X + frame.cx, p.Y + frame.cy));
            columnRight = std::max(columnRight, p.X + frame.cx);
          }
          y += height + Gap;
          FResources.push_back(std::move(texture));
          return false;
        });
        int32_t bottom = 0;
        for (const auto& [texture, r] : frames) bottom = std::max(bottom, r.Bottom);
        const TRect bounds(at.X, at.Y, at.X + columnRight + Border, at.Y + bottom + Border);
        auto* background = static_cast<TZRLResourceColor*>(
            skin->Items()->GetResource(u"Common.Colors.Background1", TZRLResourceColor::StaticClass()));
        const TColor color = TAlphaColorHelper::ToColor(background->GetValue());
        // The list is copied into the closure; its texture pointers stay good through FResources.
        // A texture's rectangles stand in frame order, so counting per texture gives each its
        // frame number. The counter is local and starts from 0 again at every painting.
        auto paint = [frames](HDC DC) {
          std::map<TZRLResourceTexture*, int32_t> next;
          for (const auto& [texture, r] : frames) texture->Draw(DC, r, next[texture]++);
        };
        any = Make(WS_POPUP | WS_VISIBLE, bounds, nullptr, {color, u"", nullptr, false, paint});
        cells << "window " << dark << " " << dpi << " " << bounds.Left << " " << bounds.Top << " " << bounds.Right
              << " " << bounds.Bottom << "\n";
        // A frame may hold the background's colour itself (a menu separator is the rows' colour, and
        // by day rows and windows are both white): count those of its pixels, drawn over another
        // colour, so that only they may show the background inside the cell.
        std::map<TZRLResourceTexture*, int32_t> index;
        for (const auto& [texture, r] : frames) {
          TZRLBitmapLayer layer(r.Width(), r.Height());
          // The fill must differ from the colour being counted, so lime stands in when the
          // background itself is fuchsia. Pixels that the frame leaves open then never count as
          // its own.
          zrFillRect(layer.Handle(), layer.ClientRect(), color == clFuchsia ? clLime : clFuchsia);
          texture->Draw(layer.Handle(), layer.ClientRect(), index[texture]++);
          const TRGBQuad* pixels = layer.Colors();
          const int32_t own = static_cast<int32_t>(std::count_if(pixels, pixels + layer.ColorCount(), [color](const TRGBQuad& Q) {
            return RGB(Q.rgbRed, Q.rgbGreen, Q.rgbBlue) == ColorToRGB(color);
          }));
          // The window is a popup without a frame, so adding its corner turns a cell's place into
          // screen coordinates.
          cells << "cell " << r.Left + at.X << " " << r.Top + at.Y << " " << r.Right + at.X << " " << r.Bottom + at.Y
                << " " << own << "\n";
        }
        at.X = bounds.Right + WindowGap;
        rowBottom = std::max(rowBottom, bounds.Bottom);
      }
      // The next skin's row starts below the tallest window of this one, back at the left edge.
      at = TPoint(FirstWindow.X, rowBottom + WindowGap);
    }
    SetTimer(any, LifetimeTimer, LifetimeMilliseconds);
  }

  // The picture controls in the day and the night skin, at 96 and at 144 DPI.
  void ShowPicturesScene(const std::string& AReadyFile) {
    using namespace PicturesScene;
    // The picture the selectors show: four quadrants.
    FPicture = MakeOwned<TZRLBitmapLayer>(Picture.cx, Picture.cy);
    const int32_t halfWidth = Picture.cx / 2, halfHeight = Picture.cy / 2;
    for (int32_t i = 0; i < 4; ++i) {
      // The column is i % 2 and the row i / 2, so picture part 2 is the lower left one.
      const TRect quadrant(i % 2 * halfWidth, i / 2 * halfHeight, (i % 2 + 1) * halfWidth, (i / 2 + 1) * halfHeight);
      zrFillRect(FPicture->Handle(), quadrant, Quadrants[i]);
    }
    std::ofstream places(AReadyFile + ".pictures");
    // Turns a rectangle in a control's client area into screen coordinates. Only the corner is
    // converted, since the size is the same in both.
    const auto rect = [](TControl* AControl, const TRect& R) {
      const TPoint topLeft = AControl->ClientToScreen(R.TopLeft());
      std::ostringstream text;
      text << topLeft.X << " " << topLeft.Y << " " << topLeft.X + R.Width() << " " << topLeft.Y + R.Height();
      return text.str();
    };
    const auto argb = [](TAlphaColor AColor) { return UTF8Encode(TAlphaColorHelper::ToString(AColor)); };
    for (const TWindow& window : Windows) {
      FCollections.push_back(MakeOwned<TZRLResourceCollection>(nullptr));
      // This pointer stays valid when FCollections grows, because the vector moves the owners and
      // not the collections.
      TZRLResourceCollection* skin = FCollections.back().get();
      skin->LoadFromResource(HInstance(), window.Dark ? u"ZRLDEFAULTSKIN_DARK" : u"ZRLDEFAULTSKIN");
      TOwned<TGalleryForm> form = MakeOwned<TGalleryForm>(nullptr);
      form->SetBounds(window.At.X, window.At.Y, Client.cx, Client.cy);
      auto* background = static_cast<TZRLResourceColor*>(
          skin->Items()->GetResource(u"Common.Colors.Background1", TZRLResourceColor::StaticClass()));
      form->SetColor(TAlphaColorHelper::ToColor(background->GetValue()));
      // Returns the control with its own type, so that making and placing fit in one expression
      // and the result still has its class's methods.
      const auto place = [&form, skin](auto* AControl, const TRect& R) {
        AControl->SetParent(form.get());
        AControl->SetBoundsRect(R);
        AControl->SetResourceCollection(skin);
        return AControl;
      };
      auto* selector = place(MakeOwned<TZRLSubImageSelector>(form.get()).release(), Selector);
      selector->SetImageSize(Picture);
      selector->SetImageCrop(Crop);
      // The selector draws no picture itself but asks for it here, so FPicture has to outlive the
      // forms.
      selector->OnPaint = TZRLSubImageSelectorPaintEvent::FromCallable(
          [this](TObject*, TCanvas* ACanvas, const TRect& R) { FPicture->DrawCopy(ACanvas->Handle(), R, false); });
      auto* office = place(MakeOwned<TZRLColorPalette>(form.get()).release(), OfficePalette);
      auto* classic = MakeOwned<TZRLColorPalette>(form.get()).release();
      classic->OptionsView()->SetStyle(cpsClassic);
      classic->Items()->Populate(cpsClassic);
      place(classic, ClassicPalette);
      auto* bevel = place(MakeOwned<TZRLBevel>(form.get()).release(), Bevel);
      auto* square = MakeOwned<TGalleryBox>(form.get()).release();
      square->SetParent(form.get());
      square->SetBoundsRect(Square);
      square->SetColor(SquareColor);
      auto* magnifier = place(MakeOwned<TZRLMagnifierGlass>(form.get()).release(), Magnifier);
      magnifier->SetZoom(Zoom);
      FMagnifiers.push_back(magnifier);
      magnifier->OnUpdate = TNotifyEvent::FromCallable([this, AReadyFile](TObject*) { MagnifierUpdated(AReadyFile); });
      // Scaled after all the controls are placed, so the whole layout grows together. The places
      // written below are therefore those after scaling.
      if (window.Dpi != 96) {
        form->ScaleForPPI(window.Dpi);
        form->SetBounds(window.At.X, window.At.Y, form->Width(), form->Height());
      }
      form->UpdateControlState();

      places << "window " << window.Dark << " " << window.Dpi << " " << rect(form.get(), form->ClientRect()) << "\n";
      places << "selector " << rect(selector, selector->DisplayImageRect()) << " "
             << rect(selector, selector->Selection()->Bounds()) << "\n";
      for (TZRLColorPalette* palette : {office, classic})
        for (const TOwned<TZRLColorPaletteItemViewInfo>& cell : palette->ViewInfo()->Cells())
          places << "cell " << rect(palette, cell->Bounds()) << " " << argb(cell->Color()) << "\n";
      places << "bevel " << rect(bevel, bevel->ClientRect()) << " " << argb(bevel->Style()->ColorBorder1()->GetValue())
             << " " << argb(bevel->Style()->ColorBorder2()->GetValue()) << "\n";
      places << "magnifier " << rect(magnifier, magnifier->ClientRect()) << " "
             << magnifier->GetScaleFactor()->Apply(Zoom) << " "
             << argb(magnifier->Style()->ColorGridLine()->GetValue()) << "\n";
      places << "square " << rect(square, square->ClientRect()) << "\n";
      // True in the first pass only, as a form joins FForms at the end of its pass. So one
      // selector, the first window's, gives the handle to drag and reports its crops.
      if (FForms.empty()) {
        const TRect frame = selector->Selection()->Bounds();
        // Three pixels in from the frame's lower right corner: with edges at 100 and 80 the point
        // is (97, 77), on the part that the test drags.
        const TPoint handle = selector->ClientToScreen(TPoint(frame.Right - 3, frame.Bottom - 3));
        places << "handle " << handle.X << " " << handle.Y << "\n";
        // The file name is captured by value, since the event fires after this method has
        // returned. Every change appends a line, so one drag may write several.
        selector->OnChanged = TNotifyEvent::FromCallable([selector, AReadyFile](TObject*) {
          const TRect crop = selector->ImageCrop();
          std::ofstream(AReadyFile, std::ios::app)
              << "crop " << crop.Left << " " << crop.Top << " " << crop.Right << " " << crop.Bottom << "\n";
        });
      }
      FForms.push_back(std::move(form));
    }
    SetTimer(CreateWindow(u"Gallery", u"", true), LifetimeTimer, LifetimeMilliseconds);
  }

  // Reported once every magnifier has painted the red under the pointer twice, so that the last
  // picture of each is on the server.
  void MagnifierUpdated(const std::string& AReadyFile) {
    // At 2 the line has been written and further updates are ignored. Until then a single
    // magnifier on another colour sets the count back to 0, so two updates in a row have to find
    // all of them on the red.
    if (FMagnifiedRed > 1) return;
    for (TZRLMagnifierGlass* magnifier : FMagnifiers)
      if (magnifier->ColorAtPoint() != PicturesScene::SquareColor) {
        FMagnifiedRed = 0;
        return;
      }
    if (++FMagnifiedRed < 2) return;
    if (Backend) Backend->Sync();
    std::ofstream(AReadyFile, std::ios::app) << "magnified red\n";
  }

  // Borrowed; main sets it before the scene is shown.
  TX11Backend* Backend = nullptr;

  // A window per device and DPI, each showing the six screens in their frames.
  void ShowScreensScene() {
    using namespace ScreensScene;
    FScreens = std::make_unique<TScreensShow>();
    // Kept in a member because the paint closures below refer to its elements. The vector must not
    // change once the windows exist.
    FScreensLayout = Layout();
    size_t first = 0;
    HWND any = nullptr;
    for (const TWindow& window : FScreensLayout) {
      FScreens->Load(window);
      any = Make(WS_POPUP | WS_VISIBLE, window.Bounds, nullptr,
                 {DesktopColor, u"", nullptr, false,
                  [this, &window, first](HDC ADC) { FScreens->Paint(ADC, window, first); }});
      // Counts the frames over all windows, so each window knows where its own begin: with six to
      // a window the starts are 0, 6, 12 and so on.
      first += window.Frames.size();
    }
    SetTimer(any, LifetimeTimer, LifetimeMilliseconds);
  }

 private:
  // Builds the 96-DPI layout that ShowControlsScene uses twice. The top and left panels take their
  // edges, and the client panel gets what they leave; it holds a bottom panel, a box aligned right
  // and a box with no alignment, which stays at its own place.
  static TOwned<TGalleryForm> MakeControlsForm() {
    using namespace ControlsScene;
    TOwned<TGalleryForm> form = MakeOwned<TGalleryForm>(nullptr);
    form->SetBoundsRect(At96.Form);
    form->SetColor(FormColor);
    form->SetCaption(u"Gallery: controls");
    auto place = [](TControl* AControl, TWinControl* AParent, TAlign AAlign, const TRect& R, TColor AColor,
                         int32_t AMargins) {
      AControl->SetBoundsRect(R);
      // Margins and alignment are set before the parent, so the control joins its parent with all
      // that its layout depends on. A margin of 0 turns margins off altogether.
      AControl->Margins()->SetBounds(AMargins, AMargins, AMargins, AMargins);
      AControl->SetAlignWithMargins(AMargins > 0);
      AControl->SetColor(AColor);
      AControl->SetAlign(AAlign);
      AControl->SetParent(AParent);
    };
    auto panel = [&](TWinControl* AParent, TAlign AAlign, const TRect& R, TColor AColor, int32_t AMargins) {
      TCustomControl* control = MakeOwned<TCustomControl>(form.get()).release();
      place(control, AParent, AAlign, R, AColor, AMargins);
      return control;
    };
    auto box = [&](TWinControl* AParent, TAlign AAlign, const TRect& R, TColor AColor) {
      place(MakeOwned<TGalleryBox>(form.get()).release(), AParent, AAlign, R, AColor, 0);
    };
    panel(form.get(), alTop, {0, 0, 100, 40}, TopColor, 4);
    panel(form.get(), alLeft, {0, 0, 80, 100}, LeftColor, 3);
    TCustomControl* client = panel(form.get(), alClient, {0, 0, 100, 100}, ClientColor, 3);
    panel(client, alBottom, {0, 0, 100, 30}, BottomColor, 5);
    box(client, alRight, {0, 0, 20, 100}, RightBoxColor);
    box(client, alNone, {10, 10, 60, 50}, BoxColor);
    return form;
  }

  LRESULT Proc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
    const auto found = FLooks.find(AWnd);
    // A window that is not in the map is either still being created inside Make or a bare timer
    // window; both get the pending look. The reference avoids copying the text and the closure at
    // each message.
    const TLook& look = found == FLooks.end() ? FPending : found->second;
    switch (AMsg) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as painted and has to be paired with EndPaint; without it the
        // system would go on sending WM_PAINT. The painting goes from back to front: colour, then
        // the look's own drawing, then text.
        HDC dc = BeginPaint(AWnd, paint);
        TRect client;
        GetClientRect(AWnd, client);
        HBRUSH brush = CreateSolidBrush(look.Color);
        FillRect(dc, client, brush);
        DeleteObject(brush);
        if (look.Paint) look.Paint(dc);
        if (!look.Text.empty() && look.Lines) {
          TRect lines = client;
          lines.Left += 6;
          lines.Top += 6;
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, clBlack);
          DrawText(dc, look.Text, lines, DT_LEFT | DT_TOP);
        } else if (!look.Text.empty()) {
          TRect caption = WindowsScene::Caption;
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, clBlack);
          DrawText(dc, look.Text, caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        EndPaint(AWnd, paint);
        return 0;
      }
      case WM_SETCURSOR:
        if (look.Cursor) {
          SetCursor(look.Cursor);
          // Returning 1 says that the cursor has been set, so no further handling replaces it.
          return 1;
        }
        return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
      case WM_TIMER:
        PostQuitMessage(0);
        return 0;
      case WM_CLOSE:
        // Closing ends the loop and leaves the window standing; main then tears everything down in
        // its usual order.
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    }
  }

  std::map<HWND, TLook> FLooks;
  // The look of the window being made, for messages that arrive before its handle is known. It
  // keeps the last one afterwards.
  TLook FPending;
  std::vector<ScreensScene::TWindow> FScreensLayout;
  // Freed before the skin model ends, with the gallery.
  std::unique_ptr<TScreensShow> FScreens;
  // The pictures scene's skins and picture: freed after the forms that use them.
  std::vector<TOwned<TZRLResourceCollection>> FCollections;
  TOwned<TZRLBitmapLayer> FPicture;
  // Borrowed from the forms that own the magnifiers.
  std::vector<TZRLMagnifierGlass*> FMagnifiers;
  // How many updates in a row found every magnifier on the red; see MagnifierUpdated.
  int32_t FMagnifiedRed = 0;
  std::vector<TOwned<TGalleryForm>> FForms;
  std::vector<TOwned<TZRLResource>> FResources;
};

}  // namespace

namespace {

// The modal scene runs the application's loops: the ready file once the dialog's modal loop is idle
// with everything on the server, the result file once it has closed.
void RunModalScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace ModalScene;
  auto application = MakeOwned<TApplication>(nullptr);
  TForm* owner = application->CreateForm<TForm>();
  owner->SetBoundsRect(Owner);
  owner->SetColor(OwnerColor);
  owner->SetCaption(u"Gallery: owner");
  // Counts the presses that reach the owner. The result file gives the number, so the test can
  // tell whether clicks got past the open dialog.
  int32_t ownerPresses = 0;
  owner->OnMouseDown =
      TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++ownerPresses; });
  owner->Show();
  auto* dialog = MakeOwned<TForm>(owner).release();
  dialog->SetBorderStyle(bsDialog);
  dialog->SetPosition(poOwnerFormCenter);
  dialog->SetBounds(0, 0, DialogSize.cx, DialogSize.cy);
  dialog->SetColor(DialogColor);
  dialog->SetCaption(u"Gallery: dialog");
  auto* button = MakeOwned<TGalleryDefaultButton>(dialog).release();
  button->SetParent(dialog);
  button->SetBoundsRect(Button);
  button->SetColor(ButtonColor);
  button->SetTabStop(true);
  bool ready = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    // Idle turns before the dialog is modal are passed over, so "presented" means that the dialog
    // is ready for input.
    if (ready || !dialog->Modal()) return;
    ready = true;
    ABackend.Sync();
    std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
  });
  // Returns when the dialog closes, with mrOk if the default button took Enter. The count of
  // presses is read after this, when it is final.
  const TModalResult result = dialog->ShowModal();
  std::ofstream(AReadyFile + ".result") << "result " << result << " presses " << ownerPresses << "\n";
  // Both handlers refer to locals that are destroyed before the application, so they are cleared
  // first.
  application->OnIdle = {};
  owner->OnMouseDown = {};
}

// Runs the application's loop until the gallery is ended: "presented" in the ready file once the
// forms are idle on the server, then "hint shown" once AHint answers a window that is there.
void RunUntilEnded(TApplication* AApplication, TX11Backend& ABackend, const std::string& AReadyFile,
                   const std::function<THintWindow*()>& AHint) {
  bool presented = false;
  bool reported = false;
  AApplication->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (!presented) {
      presented = true;
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      // The hint is looked for from the next turn on, so "presented" is written before any "hint
      // shown".
      return;
    }
    // Asked anew at each turn, since the window may not exist yet. The tests run from null to
    // handle to visibility, so that a window without a handle is not asked for one.
    THintWindow* window = AHint();
    if (reported || !window || !window->HandleAllocated() || !IsWindowVisible(window->Handle())) return;
    reported = true;
    ABackend.Sync();
    std::ofstream(AReadyFile, std::ios::app) << "hint shown\n";
  });
  AApplication->Run();
  // The handler refers to this function's locals and parameters and must not stay behind.
  AApplication->OnIdle = {};
}

// The hints scene runs the application's loop: "presented" in the ready file once the form is idle
// on the server, then "hint shown" once the pointer rested on the control and the hint is there.
void RunHintsScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace HintsScene;
  auto application = MakeOwned<TApplication>(nullptr);
  TForm* form = application->CreateForm<TForm>();
  form->SetBoundsRect(Form);
  form->SetColor(FormColor);
  form->SetCaption(u"Gallery: hints");
  TOwned<TGalleryHintController> controller = MakeOwned<TGalleryHintController>();
  // Set before the form is shown, so that the controller knows its owner form when the first mouse
  // move arrives.
  controller->Form = form;
  auto* box = MakeOwned<TGalleryHintBox>(form, controller.get()).release();
  box->SetParent(form);
  box->SetBoundsRect(Control);
  box->SetColor(ControlColor);
  form->Show();
  // The closure asks the controller each time, because its window is made when a hint is needed.
  RunUntilEnded(application.get(), ABackend, AReadyFile, [&] { return controller->HintWindow(); });
  controller.Free();
}

// The base scene: the application's own hint, which the bare control's base puts in the skinned
// hint window.
void RunBaseScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace BaseScene;
  auto application = MakeOwned<TApplication>(nullptr);
  // Hints are switched on for the application here and for the bare control below; with either one
  // off, none would show.
  application->SetShowHint(true);
  TForm* form = application->CreateForm<TForm>();
  form->SetBoundsRect(Form);
  form->SetCaption(u"Gallery: base");
  auto* gradient = MakeOwned<TZRLContainer>(form).release();
  gradient->SetParent(form);
  gradient->SetAlign(alClient);
  // Without borders the gradient reaches the form's edges.
  gradient->SetBorders({});
  gradient->Style()->ColorContent1()->SetAsColor(GradientTop);
  gradient->Style()->ColorContent2()->SetAsColor(GradientBottom);
  auto* panel = MakeOwned<TZRLContainer>(form).release();
  panel->SetParent(gradient);
  panel->SetBoundsRect(Panel);
  panel->Style()->ColorBorder1()->SetAsColor(OuterBorder);
  panel->Style()->ColorBorder2()->SetAsColor(InnerBorder);
  // The two content colours get the same value and opacity, so the panel is one even tint and the
  // gradient behind it shows through.
  for (TZRLResourceColor* content : {panel->Style()->ColorContent1(), panel->Style()->ColorContent2()}) {
    content->SetAsColor(ContentColor);
    content->SetOpacity(ContentOpacity);
  }
  auto* bare = MakeOwned<TGalleryStripCursor>(form).release();
  bare->SetParent(panel);
  bare->SetBoundsRect(Bare);
  bare->SetHint(Text);
  bare->SetShowHint(true);
  // Laid out in 96-DPI pixels, scaled to the screen's DPI as every scene is; the form stays where
  // the scene puts it.
  form->ScaleForPPI(application->Screen()->PixelsPerInch());
  form->SetBounds(Form.Left, Form.Top, form->Width(), form->Height());
  form->Show();
  RunUntilEnded(application.get(), ABackend, AReadyFile, [&] { return application->HintWindow(); });
}

// ---- The forms scene ----

// A strip of an image list's pictures, side by side; the list is a published property, so the form
// replaces it by its DPI and the night mode.
class TGalleryPictureStrip : public TGraphicControl {
  ZRL_CLASS(TGalleryPictureStrip, TGraphicControl)
  ZRL_PUBLISHED(TGalleryPictureStrip)
 public:
  using TGraphicControl::TGraphicControl;
  TCustomImageList* Images() const noexcept { return FImages; }
  // The list is borrowed and may be null, which makes Paint draw nothing and FirstPicture answer
  // an empty rectangle. The repaint is needed because the form can change the list while the strip
  // is on show.
  void SetImages(TCustomImageList* AValue) {
    FImages = AValue;
    Invalidate();
  }
  // The first picture's place in the control.
  TRect FirstPicture() const { return FImages ? TRect(0, 0, FImages->Width(), FImages->Height()) : TRect(); }

 protected:
  void Paint() override {
    if (!FImages) return;
    // The pictures stand half a width apart: at 16 pixels they start at 0, 24 and 48.
    for (int32_t i = 0; i < FImages->Count(); ++i)
      FImages->Draw(Canvas(), i * (FImages->Width() + FImages->Width() / 2), 0, i);
  }

 private:
  TCustomImageList* FImages = nullptr;
};

// Publishing the getter and setter under this name is what lets the form reach the list without
// knowing the class; the setter then repaints the strip.
void TGalleryPictureStrip::PublishProperties(TClassPublisher<TGalleryPictureStrip>& P) {
  P.Property(u"Images", &TGalleryPictureStrip::Images, &TGalleryPictureStrip::SetImages);
}

// The popup of the bar's drop label: a framed container filling it, with recent projects under a
// separator heading.
class TGalleryRecentPopup : public TZRLCustomPopupForm {
  ZRL_CLASS(TGalleryRecentPopup, TZRLCustomPopupForm)
 public:
  using TZRLCustomPopupForm::TZRLCustomPopupForm;
  // The cast holds because GetControlClass below names this very class; change the two together.
  TZRLContainer* Frame() const { return static_cast<TZRLContainer*>(Control()); }

 protected:
  TZRLControlClass GetControlClass() override { return TZRLContainer::StaticClass(); }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TGalleryPictureStrip)
ZRL_IMPLEMENT_CLASS(TGalleryRecentPopup)

namespace {

// AColor's picture of ASize pixels: a rounded tile with a light mark, so each list's pictures look
// alike and differ from every other list's.
void AddPictures(TZRLImageList* AList, TColor AColor, int32_t ASize) {
  // Set first, since the list cuts the strip added at the end into pictures of this size.
  AList->SetSize(ASize);
  const TRGBQuad fill{static_cast<uint8_t>(GetBValue(AColor)), static_cast<uint8_t>(GetGValue(AColor)),
                      static_cast<uint8_t>(GetRValue(AColor)), 255};
  const int32_t width = ASize * FormsScene::PictureCount;
  std::vector<TRGBQuad> pixels(static_cast<size_t>(width) * ASize, TRGBQuad{0, 0, 0, 0});
  // Both divisions drop the fraction. At 16 pixels the corner is 3 and the inset 5, so the mark
  // covers rows 5 to 10. It starts at column 5 and ends at column 6 for the first picture and at
  // column 11 for the fourth.
  const int32_t corner = ASize / 5, inset = ASize / 3;
  for (int32_t i = 0; i < FormsScene::PictureCount; ++i)
    for (int32_t y = 0; y < ASize; ++y)
      for (int32_t x = 0; x < ASize; ++x) {
        // Distances to the nearer edge, so one test serves all four corners. With a corner of 3,
        // the six pixels of each corner whose distances add up to less than 3 stay clear.
        const int32_t dx = std::min(x, ASize - 1 - x), dy = std::min(y, ASize - 1 - y);
        if (dx + dy < corner) continue;  // the rounded corners stay transparent
        // The mark: a bar that grows with the picture's index, white.
        const bool mark = y >= inset && y < ASize - inset && x >= inset && x < inset + (ASize - 2 * inset) * (i + 1) / 4 + 1;
        pixels[static_cast<size_t>(y) * width + i * ASize + x] = mark ? TRGBQuad{255, 255, 255, 255} : fill;
      }
  TOwned<TBitmap> strip = MakeOwned<TBitmap>();
  strip->SetPixelFormat(pf32bit);
  strip->SetAlphaFormat(afDefined);
  strip->SetSize(width, ASize);
  WriteBitmapPixels(strip->Handle(), width, ASize, pixels.data());
  AList->AddBitmap(strip.get());
}

// Measures from the control's client origin with its whole width and height. The overload below
// does the same for a rectangle inside the control.
TRect ScreenRect(TControl* AControl) {
  const TPoint p = AControl->ClientToScreen(TPoint(0, 0));
  return TRect(p.X, p.Y, p.X + AControl->Width(), p.Y + AControl->Height());
}

TRect ScreenRect(TControl* AControl, const TRect& R) {
  const TPoint p = AControl->ClientToScreen(TPoint(R.Left, R.Top));
  return TRect(p.X, p.Y, p.X + R.Width(), p.Y + R.Height());
}

// The dialog's captions and texts, by section: one for each dialog.
constexpr const char* FormsSceneLanguage =
    "[FormsDialog96]\nCaption=Export settings (96 DPI)\nlblTitle=Export\nlblShadow=Shadowed heading\n"
    "lblSection=Pictures\nlblLink=Skins on the web\nlblNote=The pictures follow the DPI and the night mode.\n"
    "[FormsDialog144]\nCaption=Export settings (144 DPI)\nlblTitle=Export\nlblShadow=Shadowed heading\n"
    "lblSection=Pictures\nlblLink=Skins on the web\nlblNote=The pictures follow the DPI and the night mode.\n";

// The parts of a dialog that RunFormsScene measures and watches later. They are borrowed: the form
// owns the controls and the application owns the form.
struct TFormsSceneDialog {
  TZRLLocalizableForm* Form = nullptr;
  TZRLLabel* Section = nullptr;
  TZRLLabel* Link = nullptr;
  TGalleryPictureStrip* Strip = nullptr;
};

// A dialog built at 96 DPI and scaled to ADPI: its texts come from the language file.
TFormsSceneDialog MakeFormsSceneDialog(TApplication* AApplication, const UnicodeString& AName, TPoint AAt,
                                       int32_t ADPI, TZRLImageList* AImages) {
  using namespace FormsScene;
  TFormsSceneDialog dialog;
  dialog.Form = MakeOwned<TZRLLocalizableForm>(AApplication).release();
  TZRLLocalizableForm* form = dialog.Form;
  // The name selects the section of the language text, as FormsDialog96 does, and each label's
  // name selects its line there. A name changed here has to be changed in FormsSceneLanguage as
  // well.
  form->SetName(AName);
  form->SetBorderStyle(bsDialog);
  form->SetBounds(AAt.X, AAt.Y, DialogSize.cx, DialogSize.cy);
  const auto label = [form](const UnicodeString& AName, const TRect& R) {
    auto* result = MakeOwned<TZRLLabel>(form).release();
    result->SetName(AName);
    result->SetParent(form);
    result->SetBoundsRect(R);
    return result;
  };
  TZRLLabel* title = label(u"lblTitle", TRect(16, 12, 364, 44));
  title->Font()->SetHeight(-20);
  title->Font()->SetStyle({fsBold});
  title->Style()->SetEffect(sleContour);
  title->Style()->SetEffectSize(1);
  TZRLLabel* shadow = label(u"lblShadow", TRect(16, 52, 364, 76));
  shadow->Font()->SetHeight(-14);
  shadow->Style()->SetEffect(sleShadow);
  shadow->Style()->SetEffectSize(2);
  dialog.Section = label(u"lblSection", TRect(16, 90, 364, 110));
  dialog.Section->Style()->SetShowLine(true);
  dialog.Strip = MakeOwned<TGalleryPictureStrip>(form).release();
  dialog.Strip->SetParent(form);
  dialog.Strip->SetBounds(24, 118, 120, 16);
  dialog.Strip->SetImages(AImages);
  TZRLLabel* note = label(u"lblNote", TRect(16, 150, 364, 200));
  note->Style()->SetWordWrap(true);
  note->SetAlignmentVert(taAlignTop);
  dialog.Link = label(u"lblLink", TRect(16, 214, 364, 234));
  dialog.Link->SetURL(LinkURL);
  // Comes after all the labels exist and have names, as that is how they get their texts, and
  // before Show, so that the form does not appear without them.
  form->Localize();
  form->Show();
  // Scaled once shown (showing scales it to the screen's DPI); a shown form grows about its centre,
  // so it is put back at its corner.
  if (ADPI != 96) {
    form->ScaleForPPI(ADPI, nullptr);
    form->SetBounds(AAt.X, AAt.Y, form->Width(), form->Height());
  }
  // The strip is as tall as the pictures the form chose.
  dialog.Strip->SetHeight(dialog.Strip->Images()->Height());
  return dialog;
}

// The forms scene runs the application's loop: "presented" once everything is on the server, "night
// shown" after F2 switched to night mode and the forms painted again, "link hovered" once the
// pointer rests on the 96-DPI dialog's link.
void RunFormsScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace FormsScene;
  auto application = MakeOwned<TApplication>(nullptr);
  // Copied into a string to get its bytes. The texts have to be loaded before the dialogs are
  // made, because each dialog is localized while it is being built.
  const std::string language = FormsSceneLanguage;
  TBytesStream languageStream(TBytes(language.begin(), language.end()));
  zrLocalization()->LoadFromStream(&languageStream);

  // The image lists, owned by one module as a data module would hold them.
  TOwned<TComponent> module = MakeOwned<TComponent>(nullptr);
  const auto list = [&](const UnicodeString& AName, TColor AColor, int32_t ASize) {
    auto* result = MakeOwned<TZRLImageList>(module.get()).release();
    result->SetName(AName);
    AddPictures(result, AColor, ASize);
    return result;
  };
  // The dialogs are given this list alone; the other three follow its name, with Dark for the
  // night and 150 for the larger pictures, which at 3 / 2 of the size suit 144 DPI. The names are
  // therefore part of how the form finds them.
  TZRLImageList* dayList = list(u"ilScene", DayPicture, PictureSize);
  list(u"ilSceneDark", NightPicture, PictureSize);
  list(u"ilScene150", DayPicture150, PictureSize * 3 / 2);
  list(u"ilSceneDark150", NightPicture150, PictureSize * 3 / 2);

  const TFormsSceneDialog dialog96 = MakeFormsSceneDialog(application.get(), u"FormsDialog96", Dialog96, 96, dayList);
  const TFormsSceneDialog dialog144 =
      MakeFormsSceneDialog(application.get(), u"FormsDialog144", Dialog144, 144, dayList);

  auto* bar = MakeOwned<TZRLForm>(application.get()).release();
  bar->SetName(u"FormsBar");
  bar->SetBorderStyle(bsNone);
  bar->SetBoundsRect(Bar);
  auto* barFrame = MakeOwned<TZRLContainer>(bar).release();
  barFrame->SetParent(bar);
  barFrame->SetAlign(alClient);
  auto* drop = MakeOwned<TZRLLabel>(bar).release();
  drop->SetParent(barFrame);
  drop->SetBounds(10, 6, 200, 24);
  drop->SetCaption(u"Recent projects \u25BE");
  bar->Show();

  auto* popup = MakeOwned<TGalleryRecentPopup>(bar).release();
  popup->SetBounds(0, 0, PopupSize.cx, PopupSize.cy);
  popup->Constraints()->SetMinWidth(PopupSize.cx);
  auto* heading = MakeOwned<TZRLLabel>(popup).release();
  heading->SetParent(popup->Frame());
  heading->SetBounds(10, 6, PopupSize.cx - 20, 20);
  heading->SetCaption(u"Recent projects");
  heading->Style()->SetShowLine(true);
  // The rows are 24 pixels high and 28 apart, so the three files start at 30, 58 and 86, below the
  // heading.
  int32_t top = 30;
  for (const char16_t* file : {u"Midnight.tvsk", u"Car unit.tvsk", u"Daylight.tvsk"}) {
    auto* item = MakeOwned<TZRLLabel>(popup).release();
    item->SetParent(popup->Frame());
    item->SetBounds(18, top, PopupSize.cx - 28, 24);
    item->SetCaption(file);
    top += 28;
  }
  bool night = false;
  popup->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, uint16_t& AKey, TShiftState) {
    if (AKey != VK_F1 + 1) return;  // F2
    // Clearing the key marks it as used. The flag is set before the switch, and the idle handler
    // reports it once the messages that the switch caused, repainting among them, have been dealt
    // with.
    AKey = 0;
    night = true;
    TZRLApplication::SetNightMode(nmAlwaysDark);
  });
  popup->PopupUnderControl(drop, taLeftJustify);

  {
    // Written after the popup has been placed and the dialogs scaled, so the rectangles are the
    // final ones, and before the loop starts, so the file is there when "presented" is.
    std::ofstream cells(AReadyFile + ".cells");
    const auto write = [&](const char* AWhat, const TRect& R) {
      cells << AWhat << " " << R.Left << " " << R.Top << " " << R.Right << " " << R.Bottom << "\n";
    };
    write("dialog96", ScreenRect(dialog96.Form));
    write("dialog144", ScreenRect(dialog144.Form));
    write("bar", ScreenRect(bar));
    write("control", ScreenRect(drop));
    write("popup", ScreenRect(popup));
    // Gives the same four places for both dialogs, with the DPI as suffix, such as line96 and
    // line144.
    for (const auto& [dialog, dpi] : {std::pair{&dialog96, "96"}, std::pair{&dialog144, "144"}}) {
      const std::string suffix = dpi;
      write(("line" + suffix).c_str(), ScreenRect(dialog->Section, dialog->Section->LineRect()));
      write(("text" + suffix).c_str(), ScreenRect(dialog->Section, dialog->Section->TextRect()));
      write(("link" + suffix).c_str(), ScreenRect(dialog->Link, dialog->Link->TextRect()));
      write(("picture" + suffix).c_str(), ScreenRect(dialog->Strip, dialog->Strip->FirstPicture()));
    }
  }

  bool presented = false, nightReported = false, hoverReported = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    const auto report = SceneReporter(ABackend, AReadyFile);
    if (!presented) {
      presented = true;
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
    }
    // The first turn doesn't return early in this scene, so all three checks run in each turn; a
    // flag of its own keeps each report to one line.
    if (night && !nightReported) {
      nightReported = true;
      report("night shown");
    }
    if (dialog96.Link->MouseInControl() && !hoverReported) {
      hoverReported = true;
      report("link hovered");
    }
  });
  RunForLifetime(application.get());
  // The night mode belongs to the framework and not to this application object, so the scene puts
  // it back to following the desktop.
  TZRLApplication::SetNightMode(nmFollowDesktop);
}

// The drop scene: the form laid out at 96 DPI and scaled to the display's, its area shared by two
// drop targets; "hint shown" once a drag's hint is on the server.
void RunDropScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace DropScene;
  auto application = MakeOwned<TApplication>(nullptr);
  TForm* form = application->CreateForm<TForm>();
  form->SetBoundsRect(Form);
  form->SetCaption(u"Gallery: drop");
  form->SetColor(TZRLApplication::GetActualColor(clSilver, RGB(0x40, 0x40, 0x40)));
  auto* area = MakeOwned<TGalleryDropArea>(form).release();
  area->SetParent(form);
  area->SetBoundsRect(Area);
  // The area stops following its parent's font before it gets its own. The height set then is
  // scaled along with the form.
  area->SetParentFont(false);
  area->Font()->SetName(u"Segoe UI");
  area->Font()->SetHeight(-12);  // at 96 DPI, scaled with the form
  form->ScaleForPPI(ScreenDPI());
  form->SetBounds(Form.Left, Form.Top, form->Width(), form->Height());
  std::vector<TOwned<TGalleryDropTarget>> targets;
  // Both targets watch the same area and differ in the half they claim, so the side of a drop is
  // settled by which target gets it.
  for (int32_t side : {0, 1}) targets.push_back(MakeOwned<TGalleryDropTarget>(area, side, AReadyFile));
  form->Show();
  const TRect client = area->ClientRect();
  const TPoint topLeft = area->ClientToScreen(client.TopLeft());
  std::ofstream(AReadyFile + ".area") << "area " << topLeft.X << " " << topLeft.Y << " " << topLeft.X + client.Width()
                                      << " " << topLeft.Y + client.Height() << "\n";
  RunUntilEnded(application.get(), ABackend, AReadyFile, [area]() -> THintWindow* {
    // There may be no hook for the area yet, so the null is passed on as "no hint window" and
    // asked again in the next turn.
    TZRLDropTargetHook* hook = TZRLDropTargetHookManager::Find(area);
    return hook ? hook->HintWindow() : nullptr;
  });
  // The targets point at the area, so they go while the form and its area still exist.
  targets.clear();
}

// The buttons scene: a form per skin and DPI, run by the application's loop, reporting what the
// smoke test's input did to it.
void RunButtonsScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace ButtonsScene;
  auto application = MakeOwned<TApplication>(nullptr);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  struct TSceneForm {
    TForm* Form;
    TZRLSimpleButton* Plain;
    TZRLScrollBar* Horz;
    bool Hovered;
  };
  std::vector<TSceneForm> forms;
  const auto report = SceneReporter(ABackend, AReadyFile);
  // The callback runs within this call, once for each form, so forms is complete when it returns.
  // The skins come back as owners and are kept until the loop has ended, since the controls draw
  // from them.
  skins = ShowSkinnedForms(
      application.get(), {false, true}, Form, u"Gallery: buttons", FormAt, [&](const TSkinnedForm& AForm) {
        TForm* form = AForm.Form;
        TZRLResourceCollection* skin = AForm.Skin;
        const int32_t index = static_cast<int32_t>(AForm.Index);
        // The idle handler uses Plain and Horz without a null test, so the table of places has to
        // keep controls with those names.
        TSceneForm scene{form, nullptr, nullptr, false};
        for (const TControlPlace& place : Places) {
          const std::string name = place.Name;
          // Each control of the form in the skin of its row, named after its place; its bounds come
          // last, once its kind says how thick it is.
          const auto make = [&]<class T>() {
            auto* control = MakeOwned<T>(form).release();
            control->SetName(UTF8ToString(name));
            control->SetResourceCollection(skin);
            control->SetParent(form);
            // The name serves as the caption too, except for the button named Arrow, which reads
            // "Menu".
            control->SetCaption(name == "Arrow" ? u"Menu" : UTF8ToString(name));
            return control;
          };
          if (name == "Horz" || name == "Vert") {
            auto* bar = make.template operator()<TZRLScrollBar>();
            bar->SetKind(name == "Horz" ? sbHorizontal : sbVertical);
            bar->SetBoundsRect(place.Bounds);
            bar->SetScrollParams(0, BarMax, 0, BarPage);
            if (name == "Horz") {
              scene.Horz = bar;
              bar->OnScroll =
                  TScrollEvent::FromCallable([&, bar, index](TObject*, TScrollCode ACode, int32_t& APosition) {
                    // Dragging raises many scroll events; only the closing one is reported, when
                    // position and thumb have settled. The bar and the index are captured by value
                    // because they are locals of a callback that has returned by then.
                    if (ACode == scEndScroll)
                      report("scrolled " + std::to_string(index) + " " + std::to_string(APosition) + " " +
                             ScreenRectText(bar, bar->ViewInfo()->Thumbnail()->Bounds()));
                  });
            }
          } else if (name == "Checked" || name == "Unchecked" || name == "Grayed") {
            auto* box = make.template operator()<TZRLCheckBox>();
            box->SetBoundsRect(place.Bounds);
            // Allowed before the state is set, so that the grayed state is a valid one for the box
            // that gets it.
            box->SetAllowGrayed(name == "Grayed");
            box->SetState(name == "Checked" ? cbChecked : name == "Grayed" ? cbGrayed : cbUnchecked);
            if (name == "Unchecked")
              box->OnClick = TNotifyEvent::FromCallable([&, box, index](TObject*) {
                report("checked " + std::to_string(index) + " " + std::to_string(static_cast<int32_t>(box->State())));
              });
          } else if (name == "First" || name == "Second") {
            auto* radio = make.template operator()<TZRLRadioBox>();
            radio->SetBoundsRect(place.Bounds);
            radio->SetChecked(name == "First");
          } else {
            auto* button = make.template operator()<TZRLButton>();
            button->SetBoundsRect(place.Bounds);
            // The name decides the kind: Arrow opens a menu as a whole, Split has a separate arrow
            // part, and the rest are ordinary buttons.
            button->SetKind(name == "Arrow" ? sbkDropDown : name == "Split" ? sbkDropDownButton : sbkNormal);
            button->SetDefault(name == "Default");
            if (name == "Plain") scene.Plain = button;
          }
        }
        forms.push_back(scene);
      });
  bool presented = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (!presented) {
      presented = true;
      std::ofstream cells(AReadyFile + ".cells");
      for (size_t i = 0; i < forms.size(); ++i) {
        TForm* form = forms[i].Form;
        // The forms come by skin and then by DPI: index 3 is a night form, as 3 >= 2, at DPIs[1].
        // This holds for two skins and two DPIs; more of either would need another rule, here and
        // in the scenes that use the same line.
        cells << FormPlaceLine(i, i >= 2, DPIs[i % 2], form, WholeRect(form));
        for (int32_t c = 0; c < form->ControlCount(); ++c) {
          TControl* control = form->Controls(c);
          // Controls without a name are none of the scene's places and are left out.
          if (control->Name().empty()) continue;
          cells << "control " << i << " " << UTF8Encode(control->Name()) << " "
                << ScreenRectText(control, TRect(0, 0, control->Width(), control->Height())) << "\n";
        }
        cells << "control " << i << " Thumb " << ScreenRectText(forms[i].Horz, forms[i].Horz->ViewInfo()->Thumbnail()->Bounds())
              << "\n";
      }
      cells.close();
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      return;
    }
    for (size_t i = 0; i < forms.size(); ++i) {
      TSceneForm& scene = forms[i];
      // One report for each form: the flag stays set after the pointer leaves, so a second hover
      // adds no line.
      if (scene.Hovered || scene.Plain->ViewInfo()->State() != absHover) continue;
      scene.Hovered = true;
      report("hovered " + std::to_string(i));
    }
  });
  RunForLifetime(application.get());
  // The skins go first: the controls let them go.
  skins.clear();
}

// The memo scene: a form per skin and DPI, run by the application's loop; what the smoke test's
// typing and wheel do is reported as it happens.
void RunMemoScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace MemoScene;
  auto application = MakeOwned<TApplication>(nullptr);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  // Runs parallel to forms, and later to tops: the same index means the same form in all three.
  std::vector<TZRLMemo*> memos;
  std::vector<TForm*> forms;
  static constexpr const char16_t* kNotes[] = {
      u"The view \"main\" was given the new layout names.",
      u"A colour of the palette now refers to the theme's accent.",
      u"The texture atlas was packed again; nothing of it was lost.",
      u"Two bindings that named the old track fields were renamed.",
  };
  UnicodeString text;
  for (int32_t i = 0; i < LineCount; ++i)
    text += (i ? u"\r\n" : u"") + UTF8ToString(std::to_string(i + 1) + ". ") + kNotes[i % std::size(kNotes)];
  skins = ShowSkinnedForms(application.get(), {false, true}, Form, u"Gallery: memo", FormAt,
                           [&](const TSkinnedForm& AForm) {
                             TForm* form = AForm.Form;
                             TZRLResourceCollection* skin = AForm.Skin;
                             auto* memo = MakeOwned<TZRLMemo>(form).release();
                             memo->SetResourceCollection(skin);
                             memo->SetParent(form);
                             memo->SetBoundsRect(Bounds);
                             memo->SetScrollBars(ssVertical);
                             memo->SetText(text);
                             // The memo has the focus when its form is activated, so the test can
                             // type without clicking first.
                             form->SetActiveControl(memo);
                             memos.push_back(memo);
                             forms.push_back(form);
                           });
  const auto thumbOf = [](TZRLMemo* AMemo) {
    TZRLScrollBar* bar = AMemo->ScrollBarVert();
    return ScreenRectText(bar, bar->ViewInfo()->Thumbnail()->Bounds());
  };
  bool presented = false;
  // The top line last reported for each memo, 0 being the start. Sized here because memos is
  // filled by the call above.
  std::vector<int32_t> tops(memos.size(), 0);
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (!presented) {
      presented = true;
      std::ofstream cells(AReadyFile + ".cells");
      for (size_t i = 0; i < memos.size(); ++i) {
        TForm* form = forms[i];
        TZRLMemo* memo = memos[i];
        TZRLInnerMemo* inner = memo->InnerMemo();
        cells << FormPlaceLine(i, i >= 2, DPIs[i % 2], form, WholeRect(form));
        cells << "control " << i << " Memo " << ScreenRectText(memo, TRect(0, 0, memo->Width(), memo->Height())) << "\n";
        cells << "control " << i << " Inner " << ScreenRectText(inner, TRect(0, 0, inner->Width(), inner->Height()))
              << "\n";
        cells << "control " << i << " Thumb " << thumbOf(memo) << "\n";
        // The start of the line of text on the row ClickRow, or of the one it continues.
        const int32_t height = inner->LineHeight();
        // Aims at the middle of the row, so that rounding can't pick a neighbour: for row 3 of 20
        // pixels that is y = 70.
        inner->SetSelStart(inner->PointToPosition(TPoint(0, ClickRow * height + height / 2)));
        // The caret's X is its column in the line of text, so taking it off the position leads to
        // the line's first character, even when the row clicked is a wrapped continuation further
        // down.
        const TPoint start = inner->PositionToPoint(inner->SelStart() - inner->CaretPos().X);
        // Puts the caret back to the start, so that measuring leaves no trace in what the test
        // sees.
        inner->SetSelStart(0);
        const TPoint click = inner->ClientToScreen(TPoint(start.X + 1, start.Y + height / 2));
        cells << "click " << i << " " << click.X << " " << click.Y << "\n";
        cells << "colors " << i << " " << RgbText(memo->Style()->GetContentColor(true)) << " "
              << RgbText(memo->Style()->GetTextColor(true)) << "\n";
      }
      cells.close();
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      return;
    }
    for (size_t i = 0; i < memos.size(); ++i) {
      TZRLInnerMemo* inner = memos[i]->InnerMemo();
      // Whatever moved the view, typing or wheel, shows as a new top line. Turns without a change
      // write nothing.
      if (inner->TopLine() == tops[i]) continue;
      tops[i] = inner->TopLine();
      // The line typed: the one above the caret's after Enter (short: it shows on one line).
      const int32_t typed = std::max(0, inner->CaretPos().Y - 1);
      const int32_t top = (inner->VisualLineOf(inner->SelStart()) - 1 - inner->TopLine()) * inner->LineHeight();
      ABackend.Sync();
      std::ofstream(AReadyFile, std::ios::app)
          << "scrolled " << i << " " << tops[i] << " " << thumbOf(memos[i]) << " "
          << ScreenRectText(inner, TRect(0, top, inner->Width(), top + inner->LineHeight())) << " "
          << UTF8Encode(inner->Lines()->Get(typed)) << "\n";
    }
  });
  RunForLifetime(application.get());
  // The skins go first: the controls let them go.
  skins.clear();
}

// The edits scene: a form per skin and DPI, run by the application's loop.
void RunEditsScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace EditsScene;
  auto application = MakeOwned<TApplication>(nullptr);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  // The edits of each form by place name. The map is ordered by name, so the lines in the cells
  // file come in that order and not in the table's.
  std::vector<std::map<std::string, TSampleTextEdit*>> forms;
  std::vector<TForm*> formsShown;
  skins = ShowSkinnedForms(application.get(), {false, true}, Form, u"Gallery: edits", FormAt,
                           [&](const TSkinnedForm& AForm) {
                             TForm* form = AForm.Form;
                             TZRLResourceCollection* skin = AForm.Skin;
                             // The focus rests here, so that every edit shows itself unfocused.
                             auto* sink = MakeOwned<TCustomControl>(form).release();
                             sink->SetParent(form);
                             sink->SetBounds(0, 0, 1, 1);
                             sink->SetTabStop(true);
                             form->SetActiveControl(sink);
                             std::map<std::string, TSampleTextEdit*> edits;
                             for (const TEditPlace& place : Places) {
                               auto* edit = MakeOwned<TSampleTextEdit>(form).release();
                               edit->SetName(UTF8ToString(place.Name));
                               edit->SetResourceCollection(skin);
                               edit->SetParent(form);
                               edit->SetBoundsRect(place.Bounds);
                               edits[place.Name] = edit;
                             }
                             // Indexing a map adds a null entry for an unknown name, so Text,
                             // Hint, Password and Buttons have to stay in the table of places.
                             TZRLInnerEdit* text = edits["Text"]->Inner();
                             text->SetText(Text);
                             // Keeps the selection visible although the edit doesn't have the
                             // focus.
                             text->SetHideSelection(false);
                             // The length counts from the start, so the start is set first.
                             text->SetSelStart(SelectionStart);
                             text->SetSelLength(SelectionLength);
                             edits["Hint"]->Inner()->SetTextHint(Hint);
                             edits["Password"]->Inner()->SetPasswordChar(PasswordChar);
                             edits["Password"]->Inner()->SetText(Password);
                             for (const char16_t* caption : ButtonCaptions) edits["Buttons"]->Buttons()->Add(caption);
                             edits["Buttons"]->Inner()->SetText(u"C:/Skins/Night.tvsk");
                             forms.push_back(edits);
                             formsShown.push_back(form);
                           });
  bool presented = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    // This scene has nothing to watch: one idle turn writes the places, and the later ones do
    // nothing.
    if (presented) return;
    presented = true;
    std::ofstream cells(AReadyFile + ".cells");
    for (size_t i = 0; i < forms.size(); ++i) {
      TForm* form = formsShown[i];
      cells << FormPlaceLine(i, i >= 2, DPIs[i % 2], form, WholeRect(form));
      for (const auto& [name, edit] : forms[i]) {
        cells << "control " << i << " " << name << " " << ScreenRectText(edit, TRect(0, 0, edit->Width(), edit->Height()))
              << "\n";
        // Each edit gives two lines, its outer bounds and those of the text field inside, so the
        // frame and the buttons can be told from the text.
        TZRLInnerEdit* inner = edit->Inner();
        cells << "control " << i << " " << name << ".Inner "
              << ScreenRectText(inner, TRect(0, 0, inner->Width(), inner->Height())) << "\n";
      }
      TZRLInnerEdit* text = forms[i]["Text"]->Inner();
      // The selection's left and right edges come from the text field's own character positions,
      // so they hold for whatever font and DPI is in use.
      cells << "selection " << i << " "
            << ScreenRectText(text, TRect(text->PositionToX(SelectionStart), 0,
                                      text->PositionToX(SelectionStart + SelectionLength), text->Height()))
            << "\n";
      TSampleTextEdit* buttons = forms[i]["Buttons"];
      for (int32_t b = 0; b < buttons->Buttons()->Count(); ++b)
        cells << "button " << i << " " << ScreenRectText(buttons, buttons->Buttons()->GetItem(b)->ViewInfo()->Bounds())
              << "\n";
      TZRLStyleEdit* style = forms[i]["Hint"]->Style();
      cells << "colors " << i << " " << RgbText(style->GetContentColor(true)) << " " << RgbText(style->GetTextColor(false))
            << " " << RgbText(clHighlight) << "\n";
    }
    cells.close();
    ABackend.Sync();
    std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
  });
  RunForLifetime(application.get());
  // The skins go first: the controls let them go.
  skins.clear();
}

// Shows a form with a popup menu for each skin and DPI, then follows the menu loop from the idle
// handler: a menu that opens, its submenu and its closing are each reported as they are first
// seen. Choosing an item runs nothing, as the items carry empty events.
void RunMenuScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace MenuScene;
  auto application = MakeOwned<TApplication>(nullptr);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  std::vector<TZRLPopupMenu*> menus;
  const auto report = SceneReporter(ABackend, AReadyFile);
  const auto screenRect = [](TControl* AControl) {
    TRect r;
    // A control with a window is measured by that window, border included. The rows of a menu have
    // no window to ask and are measured from their client origin.
    if (auto* window = Cast<TWinControl>(AControl); window && window->HandleAllocated()) {
      GetWindowRect(window->Handle(), r);
    } else {
      const TPoint origin = AControl->ClientToScreen(TPoint(0, 0));
      r = TRect(origin.X, origin.Y, origin.X + AControl->Width(), origin.Y + AControl->Height());
    }
    return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " " +
           std::to_string(r.Bottom);
  };
  for (const bool dark : {false, true}) {
    TColor background;
    TOwned<TZRLResourceCollection> skin = LoadBuiltInSkin(dark, background);
    for (const int32_t dpi : DPIs) {
      TForm* form = application->CreateForm<TForm>();
      // The form is made at its scaled size, as it holds no controls to scale; only the menu
      // depends on the DPI.
      form->SetBounds(0, 0, Form.cx * dpi / 96, Form.cy * dpi / 96);
      form->SetColor(background);
      form->SetCaption(u"Gallery: menu");
      auto* menu = MakeOwned<TZRLPopupMenu>(form).release();
      menu->Style()->SetCollection(skin.get());
      // With automatic scaling off, the menu keeps the factor given here, 144 to 96 for the larger
      // forms, whatever display it opens on.
      menu->SetAutoScale(false);
      menu->GetScaleFactor()->Assign(dpi, 96);
      // The idle handler finds rows by position: the first is Open, the second the checked one and
      // the last Recent with its submenu. Items added or moved here have to fit that.
      TMenuItem* open = zrMenuAddItem(menu->Items(), u"&Open", scCtrl | 'O', TNotifyEvent());
      open->SetDefault(true);
      zrMenuAddItem(menu->Items(), u"&Word wrap", 0, TNotifyEvent())->SetChecked(true);
      zrMenuAddItem(menu->Items(), u"&Paste", scCtrl | 'V', TNotifyEvent())->SetEnabled(false);
      zrMenuAddSeparator(menu->Items());
      TMenuItem* recent = zrMenuAddItem(menu->Items(), u"&Recent", 0, TNotifyEvent());
      zrMenuAddItem(recent, u"Phone.tvsk", 0, TNotifyEvent());
      zrMenuAddItem(recent, u"Car unit.tvsk", 0, TNotifyEvent());
      form->SetPopupMenu(menu);
      const TPoint at = FormAt(dark, dpi);
      form->SetBounds(at.X, at.Y, form->Width(), form->Height());
      form->Show();
      menus.push_back(menu);
    }
    // Moving the owner leaves the collection where it is, so the pointers that the menus took
    // above stay good.
    skins.push_back(std::move(skin));
  }
  bool presented = false;
  std::vector<int32_t> stage(menus.size(), 0);  // 0 closed, 1 menu reported, 2 submenu reported
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (!presented) {
      presented = true;
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      return;
    }
    // Null while no menu is open, which sends every menu to the "closed" branch below.
    TZRLMenuPopupWindow* loop = TZRLMenuController::LoopWindow();
    for (size_t i = 0; i < menus.size(); ++i) {
      const std::string n = std::to_string(i);
      if (loop && loop->PopupMenu() == menus[i]) {
        if (stage[i] == 0 && loop->HandleAllocated() && IsWindowVisible(loop->Handle())) {
          stage[i] = 1;
          report("menu " + n + " " + screenRect(loop));
          report("row " + n + " " + screenRect(loop->Items(loop->ItemCount() - 1)));
          report("first " + n + " " + screenRect(loop->Items(0)));
          report("checked " + n + " " + screenRect(loop->Items(1)));
        } else if (stage[i] == 1 && loop->ChildMenu() && loop->ChildMenu()->HandleAllocated() &&
                   IsWindowVisible(loop->ChildMenu()->Handle())) {
          stage[i] = 2;
          report("submenu " + n + " " + screenRect(loop->ChildMenu()));
        }
      } else if (stage[i] != 0) {
        // Back to 0, so that opening the same menu again is reported anew.
        stage[i] = 0;
        report("closed " + n);
      }
    }
  });
  RunForLifetime(application.get());
  // The skins go first: the controls let them go.
  skins.clear();
}

// The formatted scene: a form per skin and DPI with a formatted label, run by the application's
// loop, reporting where the smoke test's wheel took each label.
void RunFormattedScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  using namespace FormattedScene;
  auto application = MakeOwned<TApplication>(nullptr);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  struct TSceneForm {
    TForm* Form;
    TZRLFormattedLabel* Label;
    // The scroll position last reported; 0 is the top, where each label starts.
    int32_t Viewport;
  };
  std::vector<TSceneForm> forms;
  const auto report = SceneReporter(ABackend, AReadyFile);
  const auto thumbOf = [](TZRLFormattedLabel* ALabel) {
    return ScreenRectText(ALabel, ALabel->SubClass()->ViewInfo()->ScrollBarVert()->Thumbnail()->Bounds());
  };
  skins = ShowSkinnedForms(application.get(), {false, true}, Form, u"Gallery: formatted label", FormAt,
                           [&](const TSkinnedForm& AForm) {
                             TForm* form = AForm.Form;
                             TZRLResourceCollection* skin = AForm.Skin;
                             auto* label = MakeOwned<TZRLFormattedLabel>(form).release();
                             label->SetResourceCollection(skin);
                             label->SetParent(form);
                             label->SetBoundsRect(Label);
                             label->SetBorders(zrAllBorders);
                             label->SetCaption(Text);
                             forms.push_back({form, label, 0});
                           });
  bool presented = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (!presented) {
      presented = true;
      std::ofstream cells(AReadyFile + ".cells");
      for (size_t i = 0; i < forms.size(); ++i) {
        TForm* form = forms[i].Form;
        TZRLFormattedLabel* label = forms[i].Label;
        TZRLFormattedLabelSubClassViewInfo* view = label->SubClass()->ViewInfo();
        cells << FormPlaceLine(i, i >= 2, DPIs[i % 2], form, WholeRect(form));
        cells << "place " << i << " Client " << ScreenRectText(label, view->ClientBounds()) << "\n";
        cells << "place " << i << " Thumb " << thumbOf(label) << "\n";
        // The text blocks have their bounds within the layout; adding the origin brings them into
        // the label's coordinates.
        const TPoint origin = view->TextOrigin();
        // The first text block that equals the link's word is taken. If none does, the form gets
        // no Link line.
        for (TZRLTextLayoutBlock* block : *label->SubClass()->FormattedText()->Blocks())
          if (Is<TZRLTextLayoutBlockText>(block) && block->ToString() == LinkWord) {
            cells << "place " << i << " Link "
                  << ScreenRectText(label, zrRectOffset(block->Bounds(), origin.X, origin.Y)) << "\n";
            break;
          }
      }
      cells.close();
      ABackend.Sync();
      std::ofstream ready(AReadyFile);
      ready << "presented " << ABackend.Presents() << "\n";
      // How far a wheel step goes depends on this setting, so it is handed over for the test to
      // work out the distance it should see.
      ready << "lines " << TZRLMouseWheel::GetScrollLines({}) << "\n";
      for (size_t i = 0; i < forms.size(); ++i) {
        char color[16];
        // Six hex digits in TColor's order, blue first: pure red prints as 0000FF.
        std::snprintf(color, sizeof color, "%06X",
                      static_cast<unsigned>(ColorToRGB(forms[i].Label->Style()->ColorTextHyperlink()->AsColor())));
        ready << "linkcolor " << i << " " << color << "\n";
      }
      return;
    }
    for (size_t i = 0; i < forms.size(); ++i) {
      TSceneForm& scene = forms[i];
      const int32_t viewport = scene.Label->SubClass()->ViewInfo()->ViewportY();
      // Compared with the last value, so each new scroll position gives one line with the thumb's
      // place.
      if (viewport == scene.Viewport) continue;
      scene.Viewport = viewport;
      report("scrolled " + std::to_string(i) + " " + std::to_string(viewport) + " " + thumbOf(scene.Label));
    }
  });
  RunForLifetime(application.get());
  // The skins go first: the controls let them go.
  skins.clear();
}

// The scenes shown by a gallery's windows, by name; the modal scene runs its own loops.
struct TSceneEntry {
  const char* Name;
  // A plain function pointer, which the lambdas of the table convert to because they capture
  // nothing.
  void (*Show)(TGallery& AGallery, const char* AReadyFile);
};
// A scene added here is found by main and named in its usage text without further change. One that
// runs its own loop has to be entered in main's lists by hand.
constexpr TSceneEntry Scenes[] = {
    {WindowsScene::Name, [](TGallery& AGallery, const char*) { AGallery.ShowWindowsScene(); }},
    {ControlsScene::Name, [](TGallery& AGallery, const char*) { AGallery.ShowControlsScene(); }},
    {ScreensScene::Name, [](TGallery& AGallery, const char*) { AGallery.ShowScreensScene(); }},
    {ImagesScene::Name, [](TGallery& AGallery, const char*) { AGallery.ShowImagesScene(); }},
    {ResourcesScene::Name, [](TGallery& AGallery, const char*) { AGallery.ShowResourcesScene(); }},
    {SkinsScene::Name, [](TGallery& AGallery, const char* AReadyFile) { AGallery.ShowSkinsScene(AReadyFile); }},
    {PicturesScene::Name, [](TGallery& AGallery, const char* AReadyFile) { AGallery.ShowPicturesScene(AReadyFile); }},
};

}  // namespace

int main(int argc, char** argv) {
  // The scenes with their own loops are written out here, again in ownLoop and again in the chain
  // of calls, so a new one needs all three, besides its place in uiOnly or editor.
  std::string scenes = std::string(ModalScene::Name) + ", " + HintsScene::Name + ", " + BaseScene::Name + ", " +
                       FormsScene::Name + ", " + DropScene::Name + ", " + ButtonsScene::Name + ", " +
                       MenuScene::Name + ", " + EditsScene::Name + ", " + CompoundScene::Name + ", " +
                       FormattedScene::Name + ", " + MemoScene::Name + ", " + DesktopScene::Name + ", " +
                       DropDownsScene::Name + ", " + SkinDesktopScene::Name + ", " + ContainersScene::Name + ", " +
                       CombosScene::Name + ", " + TreeListScene::Name + ", " + TreeListEditingScene::Name + ", " +
                       DockScene::Name + ", " +
                       DialogsScene::Name + ", " + InspectorScene::Name + ", " + PickersScene::Name;
  scenes += std::string(", ") + DrawableScene::Name;
  scenes += std::string(", ") + MainWindowScene::Name;
  for (const TSceneEntry& entry : Scenes) scenes += std::string(", ") + entry.Name;
  const bool night = argc == 4 && std::string(argv[3]) == "night";
  const bool firstStart = argc == 4 && std::string(argv[3]) == "first";
  // A third argument other than "night" or "first" leads to the usage text, as a wrong number of
  // arguments does. Both this and an unknown scene return 2; an exception returns 1.
  if (argc != 3 && !night && !firstStart) {
    std::fprintf(stderr, "usage: gallery <scene> <ready file> [night|first]\nscenes: %s\n", scenes.c_str());
    return 2;
  }
  const std::string scene = argv[1];
  const TSceneEntry* entry = nullptr;
  for (const TSceneEntry& candidate : Scenes)
    if (scene == candidate.Name) entry = &candidate;
  // These run the application's loop themselves.
  const bool ownLoop = scene == ModalScene::Name || scene == HintsScene::Name || scene == BaseScene::Name ||
                       scene == FormsScene::Name || scene == DropScene::Name || scene == ButtonsScene::Name ||
                       scene == MenuScene::Name || scene == EditsScene::Name || scene == CompoundScene::Name ||
                       scene == FormattedScene::Name || scene == MemoScene::Name || scene == DesktopScene::Name ||
                       scene == DropDownsScene::Name || scene == SkinDesktopScene::Name ||
                       scene == ContainersScene::Name || scene == CombosScene::Name ||
                       scene == TreeListScene::Name || scene == TreeListEditingScene::Name || scene == DockScene::Name ||
                       scene == DialogsScene::Name || scene == InspectorScene::Name || scene == PickersScene::Name ||
                       scene == DrawableScene::Name ||
                       scene == MainWindowScene::Name;
  if (entry == nullptr && !ownLoop) {
    std::fprintf(stderr, "gallery: no scene \"%s\"; the scenes are: %s\n", scene.c_str(), scenes.c_str());
    return 2;
  }
  try {
    // Declared first in the block, so that it outlives the scene and the finalizing, which both
    // use it.
    TX11Backend backend;
    // The program's whole start, on the display; the skins, pictures, forms, drop, buttons, menu,
    // edits, compound, formatted, memo, drop-downs, combos, tree list, tree list editing, dialogs, inspector and pickers scenes need the UI controls' (whose framework's
    // built-in skins give the drop scene its day and night looks).
    const bool uiOnly = scene == SkinsScene::Name || scene == PicturesScene::Name || scene == FormsScene::Name ||
                        scene == DropScene::Name || scene == ButtonsScene::Name || scene == MenuScene::Name ||
                        scene == EditsScene::Name || scene == CompoundScene::Name || scene == FormattedScene::Name ||
                        scene == MemoScene::Name || scene == DropDownsScene::Name || scene == ContainersScene::Name ||
                        scene == CombosScene::Name || scene == TreeListScene::Name ||
                        scene == TreeListEditingScene::Name || scene == DialogsScene::Name ||
                        scene == InspectorScene::Name || scene == PickersScene::Name;
    // The desktop scenes and the dock scene need the editor's (the UI controls', the skin model's and
    // its pictures).
    const bool editor = scene == DesktopScene::Name || scene == SkinDesktopScene::Name || scene == DockScene::Name ||
                        scene == DrawableScene::Name ||
                        scene == MainWindowScene::Name;
    // Mirrors the choice made for starting up below: the two have to test editor and uiOnly in the
    // same order, so that what was initialized is what gets finalized.
    const auto finalize = [uiOnly, editor] {
      if (editor)
        FinalizeEditor();
      else if (uiOnly)
        FinalizeZRLUIControls();
      else
        FinalizeSkinModel();
    };
    if (editor)
      InitializeEditor(&backend);
    else if (uiOnly)
      InitializeZRLUIControls(&backend);
    else
      InitializeSkinModel(&backend);
    // Set after the start-up and before any scene is built, so that forms and skins find the mode
    // in place.
    if (night) TZRLApplication::SetNightMode(nmAlwaysDark);
    if (ownLoop) {
      // The chain ends in the base scene, which has no test of its own: a scene that is listed in
      // ownLoop but has no branch here would show that one.
      if (scene == ModalScene::Name)
        RunModalScene(backend, argv[2]);
      else if (scene == HintsScene::Name)
        RunHintsScene(backend, argv[2]);
      else if (scene == FormsScene::Name)
        RunFormsScene(backend, argv[2]);
      else if (scene == DropScene::Name)
        RunDropScene(backend, argv[2]);
      else if (scene == ButtonsScene::Name)
        RunButtonsScene(backend, argv[2]);
      else if (scene == FormattedScene::Name)
        RunFormattedScene(backend, argv[2]);
      else if (scene == MenuScene::Name)
        RunMenuScene(backend, argv[2]);
      else if (scene == EditsScene::Name)
        RunEditsScene(backend, argv[2]);
      else if (scene == CompoundScene::Name)
        RunCompoundScene(backend, argv[2]);
      else if (scene == MemoScene::Name)
        RunMemoScene(backend, argv[2]);
      else if (scene == DesktopScene::Name)
        RunDesktopScene(backend, argv[2]);
      else if (scene == DropDownsScene::Name)
        RunDropDownsScene(backend, argv[2], night);
      else if (scene == SkinDesktopScene::Name)
        RunSkinDesktopScene(backend, argv[2]);
      else if (scene == ContainersScene::Name)
        RunContainersScene(backend, argv[2], night);
      else if (scene == CombosScene::Name)
        RunCombosScene(backend, argv[2], night);
      else if (scene == TreeListScene::Name)
        RunTreeListScene(backend, argv[2]);
      else if (scene == TreeListEditingScene::Name)
        RunTreeListEditingScene(backend, argv[2]);
      else if (scene == DockScene::Name)
        RunDockScene(backend, argv[2]);
      else if (scene == DialogsScene::Name)
        RunDialogsScene(backend, argv[2], night);
      else if (scene == InspectorScene::Name)
        RunInspectorScene(backend, argv[2], night);
      else if (scene == PickersScene::Name)
        RunPickersScene(backend, argv[2], night);
      else if (scene == DrawableScene::Name)
        RunDrawableScene(backend, argv[2]);
      else if (scene == MainWindowScene::Name)
        RunMainWindowScene(backend, argv[2], firstStart);
      else
        RunBaseScene(backend, argv[2]);
      // The Run function has returned by now and its application, forms and skins are gone, so the
      // libraries can be closed.
      finalize();
      return 0;
    }
    {
      // Lives in a block of its own, so its windows, pictures and skins are destroyed before
      // finalize() runs.
      TGallery gallery;
      gallery.Backend = &backend;
      entry->Show(gallery, argv[2]);
      // Once everything is painted and presented and the server has drawn it, the scene is ready.
      TMsg msg;
      while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
      // The loop above has handled the waiting messages, paintings included; this waits for the
      // server before the count of pictures is written.
      backend.Sync();
      std::ofstream(argv[2]) << "presented " << backend.Presents() << "\n";
      // Runs until the lifetime timer or a closed window posts the quit message. Painting and the
      // scenes' own reports go on in here.
      RunMessageLoop();
    }
    finalize();
    return 0;
  } catch (const Exception& error) {
    std::fprintf(stderr, "gallery: %s\n", UTF8Encode(error.Message()).c_str());
    return 1;
  }
}
