// The pickers scene (PickersScene.h): the colour dialog, then the font dialog, one DPI after the
// other.

#include "PickersScene.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Windows.h"
#include "SceneLoop.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPalette.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FontPicker.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

using namespace PickersScene;

namespace {

std::string Hex(TAlphaColor AColor) {
  char text[16];
  // Pads to eight upper-case digits, so the alpha is kept even when it is zero: 0x00000080 gives
  // "00000080".
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(AColor));
  return text;
}

// A dialog is up once it is visible, active and has the keyboard.
bool IsUp(TCustomForm* AForm) {
  // The null test guards the Handle calls, as there may be no active form.
  return AForm && IsWindowVisible(AForm->Handle()) && GetActiveWindow() == AForm->Handle();
}

}  // namespace

// The dialogs are driven from two sides. The loop at the end opens them one by one and waits in
// Execute, while the idle handler, set before it, runs under the open dialog and writes down its
// places. The two share index, colorShown and fontShown, so these have to be set before each
// Execute.
void RunPickersScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight) {
  auto application = MakeOwned<TApplication>(nullptr);
  application->SetTitle(u"Gallery: pickers");
  auto* owner = application->CreateForm<TZRLForm>();
  owner->SetCaption(u"Gallery: pickers");
  owner->SetBounds(OwnerLeft, OwnerTop, OwnerWidth, OwnerHeight);
  auto* label = MakeOwned<TZRLLabel>(owner).release();
  label->SetParent(owner);
  label->SetBounds(20, 20, 400, 24);
  label->SetCaption(ANight ? u"The night skin's pickers" : u"The day skin's pickers");
  owner->Show();

  const auto report = SceneReporter(ABackend, AReadyFile);
  TPlacesFile placesFile(AReadyFile);
  // Grows over all dialogs; each Write is given the whole text so far, not just the newest
  // dialog's lines.
  std::string places;
  size_t index = 0;
  bool colorShown = false, fontShown = false, readyWritten = false;
  const auto writeReady = [&] {
    // Called for each colour dialog, but only the first one writes the ready file.
    if (readyWritten) return;
    readyWritten = true;
    ABackend.Sync();
    std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
  };
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    TCustomForm* active = application->Screen()->ActiveCustomForm();
    if (auto* dialog = Cast<TZRLColorPickerDialog>(active); dialog && !colorShown && IsUp(dialog)) {
      colorShown = true;
      TZRLColorPicker* picker = dialog->Picker();
      TZRLColorPickerSubClassViewInfo* view = picker->ViewInfo();
      // Each DPI takes two form numbers, the even one for the colour dialog and the odd one for
      // the font dialog: index 1 gives 2 here and 3 below.
      const size_t form = 2 * index;
      places += FormPlaceLine(form, ANight, DPIs[index], dialog, dialog->ClientRect());
      places += ControlPlaceLine(form, "Gamut", picker, view->Gamut()->ContentBounds());
      TRect preview = view->Preview()->Bounds();
      // Drops two pixels on each side: (10, 10, 60, 40) becomes (12, 12, 58, 38).
      preview = TRect(preview.Left + 2, preview.Top + 2, preview.Right - 2, preview.Bottom - 2);
      places += ControlPlaceLine(form, "Preview", picker, preview);
      TZRLEdit* hex = view->HexCode()->HexEdit();
      places += ControlPlaceLine(form, "Hex", hex, WholeRect(hex));
      TZRLSpinEdit* alpha = view->Edits(cpccA)->SpinEdit();
      places += ControlPlaceLine(form, "Alpha", alpha, WholeRect(alpha));
      TZRLColorPalette* palette = dialog->Palette();
      places += ControlPlaceLine(form, "Palette", palette, WholeRect(palette));
      const auto& cells = palette->ViewInfo()->Cells();
      // front() and back() need at least one cell, so the palette must not be empty here.
      places += ControlPlaceLine(form, "FirstCell", palette, cells.front()->Bounds());
      places += ControlPlaceLine(form, "LastCell", palette, cells.back()->Bounds());
      placesFile.Write(places);
      // Every change is heard after the dialog's own handler.
      const TNotifyEvent synchronise = picker->OnColorChanged();
      // The old handler and the index are copied, since the one is a local of this idle call and
      // the other moves on with the loop; report lives in the enclosing function and outlasts the
      // dialog.
      picker->SetOnColorChanged(TNotifyEvent::FromCallable([&report, synchronise, picker, i = index](TObject* Sender) {
        synchronise(Sender);
        report("color " + std::to_string(i) + " " + Hex(picker->Color()));
      }));
      // The focus is set before the ready file is written, so keys sent once that file appears go
      // to the alpha edit.
      alpha->SetFocus();
      writeReady();
      report("color shown " + std::to_string(index) + " " + UTF8Encode(hex->Text()));
      return;
    }
    if (auto* dialog = Cast<TZRLFontPickerDialog>(active); dialog && !fontShown && IsUp(dialog)) {
      fontShown = true;
      const size_t form = 2 * index + 1;
      places += FormPlaceLine(form, ANight, DPIs[index], dialog, dialog->ClientRect());
      places += ControlPlaceLine(form, "Sample", dialog->Preview(), WholeRect(dialog->Preview()));
      TZRLTreeList* names = dialog->FontNameList();
      TZRLTreeListSubClassContentViewInfo* content = names->SubClass()->ContentViewInfo();
      for (int32_t i = 0; i < names->AbsoluteVisibleNodes()->Count(); ++i) {
        TZRLTreeListNode* node = names->AbsoluteVisibleNodes()->GetItem(i);
        auto* item = content->FindViewItem(node);
        if (!item) continue;
        const TRect row = item->Bounds();
        // Keeps only rows shown whole: at a client height of 200 a row from 180 to 200 stays,
        // while one from 190 to 210 or from -5 to 15 is left out.
        if (row.Bottom > names->ClientHeight() || row.Top < 0) continue;
        std::string name = UTF8Encode(node->Caption());
        // Keeps a font's name a single word in its line: "DejaVu Sans" becomes "row:DejaVu_Sans".
        for (char& c : name)
          if (c == ' ') c = '_';
        places += ControlPlaceLine(form, ("row:" + name).c_str(), names, row);
      }
      placesFile.Write(places);
      report("font shown " + std::to_string(index));
    }
  });
  for (; index < std::size(DPIs); ++index) {
    // Without this reset the idle handler would pass over the dialogs of every DPI after the
    // first.
    colorShown = fontShown = false;
    // Must come before the dialogs of this round are opened, as the places are recorded under
    // DPIs[index].
    TZRLApplication::SetTargetDPI(DPIs[index]);
    // Goes in as the starting colour, opaque red, and is reported after Execute whether or not the
    // dialog was accepted.
    TAlphaColor color = TAlphaColor{0xFFFF0000};
    const bool colorOk = TZRLColorPickerDialog::Execute(color, owner->Handle());
    report("color result " + std::to_string(index) + " " + (colorOk ? "1 " : "0 ") + Hex(color));
    TOwned<TFont> font = MakeOwned<TFont>();
    font->SetName(FontName);
    font->SetSize(FontSize);
    font->SetStyle({fsBold});
    font->SetColor(RGB(0x80, 0, 0));
    const bool fontOk = TZRLFontPickerDialog::Execute(font.get(), owner->Handle());
    report("font result " + std::to_string(index) + " " + (fontOk ? "1" : "0"));
  }
  TZRLApplication::SetTargetDPI(0);
  // The idle handler is still set, but index is now past the last DPI, so no picker may be opened
  // from here on.
  RunForLifetime(application.get());
}
