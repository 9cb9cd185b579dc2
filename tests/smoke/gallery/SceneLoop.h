#pragma once
// What the gallery's scenes that run the application's loop share: the built-in skins, forms scaled
// to a DPI, how they write places and colours for their smoke tests, and their lifetime.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Classes/Resources.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Colors.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"

// How long a gallery shows its scene when no smoke test ends it.
inline constexpr uint32_t LifetimeMilliseconds = 180'000;

// A rectangle as the scenes write them: "left top right bottom".
inline std::string RectText(const TRect& R) {
  return std::to_string(R.Left) + " " + std::to_string(R.Top) + " " + std::to_string(R.Right) + " " +
         std::to_string(R.Bottom);
}

// A rectangle of a control's client area on the screen, as the scenes write them for their tests:
// "left top right bottom".
inline std::string ScreenRectText(TControl* AControl, const TRect& R) {
  const TPoint origin = AControl->ClientToScreen(TPoint(0, 0));
  return std::to_string(R.Left + origin.X) + " " + std::to_string(R.Top + origin.Y) + " " +
         std::to_string(R.Right + origin.X) + " " + std::to_string(R.Bottom + origin.Y);
}

// The whole of a control, in its client coordinates.
inline TRect WholeRect(TControl* AControl) { return TRect(0, 0, AControl->Width(), AControl->Height()); }

// The places file's lines: a form of the scene (its index, night or day, DPI and rectangle on the
// screen) and a named rectangle of a control on that form.
inline std::string FormPlaceLine(size_t AIndex, bool ANight, int32_t ADPI, TControl* AForm, const TRect& R) {
  return "form " + std::to_string(AIndex) + " " + (ANight ? "1" : "0") + " " + std::to_string(ADPI) + " " +
         ScreenRectText(AForm, R) + "\n";
}
inline std::string ControlPlaceLine(size_t AIndex, const char* AName, TControl* AControl, const TRect& R) {
  return "control " + std::to_string(AIndex) + " " + AName + " " + ScreenRectText(AControl, R) + "\n";
}

// A colour as the scenes' cells give it: 0xRRGGBB, in decimal.
inline std::string RgbText(TColor AColor) {
  const uint32_t c = static_cast<uint32_t>(ColorToRGB(AColor));
  return std::to_string(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// A form made at 96 DPI scaled to ADpi, placed at AAt on the screen and shown.
inline void ShowScaled(TForm* AForm, int32_t ADpi, const TPoint& AAt) {
  if (ADpi != 96) AForm->ScaleForPPI(ADpi);
  AForm->SetBounds(AAt.X, AAt.Y, AForm->Width(), AForm->Height());
  AForm->Show();
}

// The built-in day or night skin, and the colour its forms are filled with.
inline TOwned<TZRLResourceCollection> LoadBuiltInSkin(bool ADark, TColor& ABackground) {
  TOwned<TZRLResourceCollection> skin = MakeOwned<TZRLResourceCollection>(nullptr);
  skin->LoadFromResource(HInstance(), ADark ? u"ZRLDEFAULTSKIN_DARK" : u"ZRLDEFAULTSKIN");
  auto* background = static_cast<TZRLResourceColor*>(
      skin->Items()->GetResource(u"Common.Colors.Background1", TZRLResourceColor::StaticClass()));
  ABackground = TAlphaColorHelper::ToColor(background->GetValue());
  return skin;
}

// One of a scene's forms, as the scene fills it: its number (in the order made), skin and DPI.
struct TSkinnedForm {
  TForm* Form;
  size_t Index;
  bool Dark;
  int32_t Dpi;
  TZRLResourceCollection* Skin;
};

// Makes a scene's forms: for each of ADarkSkins (the day skin, the night skin, or both in that
// order), a form at 96 and one at 144 DPI, AForm in size at 96 DPI, filled with the skin's
// background and captioned ACaption. AFill puts the scene's controls on each form at 96 DPI; the
// form is then scaled to its DPI and shown at AFormAt(dark, dpi) on the screen. The skins come back:
// they must outlive the forms.
template <typename TFormAt, typename TFill>
std::vector<TOwned<TZRLResourceCollection>> ShowSkinnedForms(TApplication* AApplication,
                                                             std::initializer_list<bool> ADarkSkins, TSize AForm,
                                                             const char16_t* ACaption, TFormAt&& AFormAt,
                                                             TFill&& AFill) {
  std::vector<TOwned<TZRLResourceCollection>> skins;
  size_t index = 0;
  for (const bool dark : ADarkSkins) {
    TColor background = clWhite;
    skins.push_back(LoadBuiltInSkin(dark, background));
    for (const int32_t dpi : {96, 144}) {
      TForm* form = AApplication->CreateForm<TForm>();
      form->SetBounds(0, 0, AForm.cx, AForm.cy);
      form->SetColor(background);
      form->SetCaption(ACaption);
      AFill(TSkinnedForm{form, index++, dark, dpi, skins.back().get()});
      ShowScaled(form, dpi, AFormAt(dark, dpi));
    }
  }
  return skins;
}

// What a scene reports to its smoke test: a line appended to its ready file once the display
// server has everything drawn so far, so that the test may read the screen as soon as it sees the
// line. (A template, so that this header needs no Xlib.)
template <typename TBackend>
auto SceneReporter(TBackend& ABackend, std::string AReadyFile) {
  return [&ABackend, AReadyFile = std::move(AReadyFile)](const std::string& ALine) {
    ABackend.Sync();
    std::ofstream(AReadyFile, std::ios::app) << ALine << "\n";
  };
}

// The places a scene writes to "<ready file>.cells" for its smoke test, written again whenever
// they change (a window manager moves the forms after they show): through a new file renamed over
// the old one, so that the test never reads half of them.
class TPlacesFile {
 public:
  explicit TPlacesFile(std::string AReadyFile) : FFile(std::move(AReadyFile) + ".cells") {}
  void Write(const std::string& APlaces) {
    if (APlaces == FWritten) return;
    FWritten = APlaces;
    std::ofstream(FFile + ".new") << APlaces;
    std::rename((FFile + ".new").c_str(), FFile.c_str());
  }

 private:
  std::string FFile;
  std::string FWritten;
};

// The application's loop until the smoke test ends the gallery, or for three minutes.
inline void RunForLifetime(TApplication* AApplication) {
  TOwned<TZRLTimer> lifetime = TZRLTimer::CreateEx(
      TNotifyEvent::FromCallable([AApplication](TObject*) { AApplication->Terminate(); }), LifetimeMilliseconds,
      true, false);
  AApplication->Run();
  AApplication->OnIdle = {};
}
