// The drop-downs scene: a group box with its check box, a search box, a TZRLDropDown and a
// drop-down edit near the screen's bottom, on two forms (96 and 144 DPI) in one skin.

#include "DropDownsScene.h"

#include <fstream>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.DropDown.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SearchBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace DropDownsScene;

// A form that remembers how it was last told to draw itself: active or not.
class TDropDownsForm : public TForm {
  ZRL_CLASS(TDropDownsForm, TForm)
 public:
  using TForm::TForm;
  bool DrawnActive = false;

 protected:
  void WndProc(TMessage& AMessage) override {
    // WM_NCACTIVATE tells in WParam whether the frame is to be drawn active. The value is noted
    // and the message still goes to the base. The "dropped" report prints it, to show how the form
    // looked while its popup was open.
    if (AMessage.Msg == WM_NCACTIVATE) DrawnActive = AMessage.WParam != 0;
    TForm::WndProc(AMessage);
  }
};

// The drop-down edit's popup: a panel in the edit's skin.
class TDropDownsPopup : public TZRLCustomPopupForm {
  ZRL_CLASS(TDropDownsPopup, TZRLCustomPopupForm)
 public:
  explicit TDropDownsPopup(TComponent* AOwner) : TZRLCustomPopupForm(AOwner) { SetBounds(0, 0, 100, PopupHeight); }

 protected:
  TZRLControlClass GetControlClass() override { return TZRLPanel::StaticClass(); }
  // Hands the edit's skin to the panel at each opening, before the base's part, so the popup comes
  // up in the right colours. If the owner is no drop-down edit, or the control no panel, the skin
  // is left as it is.
  void DoPopup() override {
    auto* panel = Cast<TZRLPanel>(Control());
    auto* edit = Cast<TZRLCustomDropDownEdit>(Owner());
    if (panel && edit) panel->SetResourceCollection(edit->ResourceCollection());
    TZRLCustomPopupForm::DoPopup();
  }
};

// Ties the edit to its popup by class: the base asks for the class here, and the popup finds its
// way back to the edit through Owner().
class TDropDownsEdit : public TZRLCustomDropDownEdit {
  ZRL_CLASS(TDropDownsEdit, TZRLCustomDropDownEdit)
 public:
  using TZRLCustomDropDownEdit::TZRLCustomDropDownEdit;

 protected:
  TClass GetDropDownFormClass() override { return TDropDownsPopup::StaticClass(); }
};

// One form and what the scene reports of it.
struct TSceneForm {
  TDropDownsForm* Form = nullptr;
  TZRLGroupBox* Group = nullptr;
  TZRLEdit* GroupEdit = nullptr;
  TZRLCheckBox* GroupCheck = nullptr;
  TZRLSearchEdit* Search = nullptr;
  TZRLDropDown* Drop = nullptr;
  TDropDownsEdit* Edit = nullptr;
  // The popup reported last, compared by address, so the same window gives one "dropped" line
  // however many idle turns see it open.
  TZRLCustomPopupForm* ReportedPopup = nullptr;
  bool ReportedCleared = false;
  // Starts as true, so the first "toggled" line comes when the group's box is found unchecked.
  bool ReportedChecked = true;
};

// A TColor has red in its low byte and blue in the high one; the result is the decimal number with
// red on top. Pure red, 0x0000FF, becomes 0xFF0000 and prints as 16711680. ColorToRGB first turns
// system colours into real ones.
std::string Rgb(TColor AColor) {
  const auto c = static_cast<uint32_t>(ColorToRGB(AColor));
  return std::to_string(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// Looks a place up by name. A name that is not in the table gives an empty rectangle, so a
// misspelt one shows as a control without size.
TRect Place(const char* AName) {
  for (const TControlPlace& place : Places)
    if (std::string(place.Name) == AName) return place.Bounds;
  return {};
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TDropDownsForm)
ZRL_IMPLEMENT_CLASS(TDropDownsPopup)
ZRL_IMPLEMENT_CLASS(TDropDownsEdit)

void RunDropDownsScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight) {
  auto application = MakeOwned<TApplication>(nullptr);
  TColor background;
  TOwned<TZRLResourceCollection> skin = LoadBuiltInSkin(ANight, background);
  const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
  std::vector<TSceneForm> forms;
  for (const int32_t dpi : DPIs) {
    TSceneForm scene;
    scene.Form = application->CreateForm<TDropDownsForm>();
    TForm* form = scene.Form;
    form->SetBounds(0, 0, Form.cx, Form.cy);
    form->SetColor(background);
    form->SetCaption(u"Gallery: drop-downs");
    // T stands in no parameter, so it can't be deduced and callers name it through operator(). The
    // form owns what is made here; the parent may be another control, as the group is for its edit
    // and check box.
    const auto make = [&]<class T>(const char16_t* AName, TWinControl* AParent, const TRect& ABounds) {
      auto* control = MakeOwned<T>(form).release();
      control->SetName(AName);
      control->SetResourceCollection(skin.get());
      control->SetParent(AParent);
      control->SetBoundsRect(ABounds);
      return control;
    };
    scene.Group = make.template operator()<TZRLGroupBox>(u"Group", form, Place("Group"));
    scene.Group->SetCaption(u"Options");
    scene.Group->CheckBox()->SetAction(cbaToggleChildrenEnableState);
    scene.Group->CheckBox()->SetVisible(true);
    scene.GroupEdit = make.template operator()<TZRLEdit>(u"GroupEdit", scene.Group, GroupEdit);
    scene.GroupEdit->SetText(u"Inside the group");
    scene.GroupCheck = make.template operator()<TZRLCheckBox>(u"GroupCheck", scene.Group, GroupCheck);
    scene.GroupCheck->SetCaption(u"Follow the night");
    scene.GroupCheck->SetState(cbChecked);
    scene.Search = make.template operator()<TZRLSearchEdit>(u"Search", form, Place("Search"));
    scene.Search->SetTextHint(u"Search");
    scene.Search->SetText(SearchText);
    scene.Drop = make.template operator()<TZRLDropDown>(u"Drop", form, Place("Drop"));
    scene.Drop->SetCaption(u"More");
    auto* panel = make.template operator()<TZRLPanel>(u"DropPanel", form, TRect(0, 0, 160, 60));
    auto* label = MakeOwned<TZRLLabel>(form).release();
    label->SetResourceCollection(skin.get());
    label->SetParent(panel);
    label->SetBounds(10, 20, 140, 20);
    label->SetCaption(u"A panel in a drop-down");
    scene.Drop->SetControl(panel);
    // The panel is a child of the form at first, so it is hidden to keep it from showing there
    // before the drop-down opens it.
    panel->Hide();
    scene.Edit = make.template operator()<TDropDownsEdit>(u"Edit", form, Place("Edit"));
    scene.Edit->SetText(ANight ? u"Night skin" : u"Day skin");
    // The forms stand for windows at two DPIs on one monitor: the library's popup form scales to
    // the application's DPI as it shows, so that DPI becomes its edit's form's as it opens.
    scene.Edit->OnDropDown = TNotifyEvent::FromCallable([dpi](TObject*) { TZRLApplication::SetTargetDPI(dpi); });
    // Scaled once all the controls are on the form, so that they grow with it; the position is set
    // afterwards, with the size the scaling gave.
    if (dpi != 96) form->ScaleForPPI(dpi);
    const TPoint at = FormAt(dpi, screenHeight);
    form->SetBounds(at.X, at.Y, form->Width(), form->Height());
    form->Show();
    forms.push_back(scene);
  }

  const auto report = SceneReporter(ABackend, AReadyFile);
  bool presented = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (!presented) {
      presented = true;
      std::ofstream cells(AReadyFile + ".cells");
      std::ofstream colors(AReadyFile + ".colors");
      for (size_t i = 0; i < forms.size(); ++i) {
        const TSceneForm& scene = forms[i];
        TForm* form = scene.Form;
        cells << FormPlaceLine(i, ANight, DPIs[i], form, WholeRect(form));
        const auto place = [&](const char* AName, TControl* AControl, const TRect& R) {
          cells << ControlPlaceLine(i, AName, AControl, R);
        };
        const auto whole = WholeRect;
        place("Group", scene.Group, whole(scene.Group));
        place("GroupEdit", scene.GroupEdit, whole(scene.GroupEdit));
        place("GroupCheck", scene.GroupCheck, whole(scene.GroupCheck));
        place("CheckMark", scene.Group, scene.Group->CaptionViewInfo()->CheckMarkRect());
        place("Search", scene.Search, whole(scene.Search));
        place("Clear", scene.Search, scene.Search->Buttons()->GetItem(0)->ViewInfo()->Bounds());
        place("Drop", scene.Drop, whole(scene.Drop));
        place("Edit", scene.Edit, whole(scene.Edit));
        place("EditButton", scene.Edit, scene.Edit->ButtonViewInfo()->Bounds());
        TZRLStyleEdit* style = scene.Edit->Style();
        colors << "colors " << i << " " << Rgb(style->GetContentColor(true)) << " " << Rgb(style->GetContentColor(false))
               << " " << Rgb(style->GetBorderColor(true)) << "\n";
      }
      // Both files are closed, and so complete on disk, before the ready file tells the reader to
      // look at them.
      cells.close();
      colors.close();
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      // The first turn ends here, so the checks for changes begin with the next one.
      return;
    }
    for (size_t i = 0; i < forms.size(); ++i) {
      TSceneForm& scene = forms[i];
      const std::string index = std::to_string(i);
      TZRLCustomPopupForm* popup = scene.Edit->DropDownWindow();
      // A popup counts as dropped once it is new to this scene, says it is popped up and has a
      // visible window, so that the rectangle reported is one on the screen.
      if (popup && popup != scene.ReportedPopup && popup->Popuped() && IsWindowVisible(popup->Handle())) {
        scene.ReportedPopup = popup;
        report("dropped " + index + " " + ScreenRectText(popup, TRect(0, 0, popup->Width(), popup->Height())) + " " +
               (scene.Form->DrawnActive ? "1" : "0"));
      }
      // Reported a single time, and only when the text is empty and the clear button has gone too.
      if (!scene.ReportedCleared && scene.Search->Text().empty() && !scene.Search->Buttons()->GetItem(0)->Visible()) {
        scene.ReportedCleared = true;
        report("cleared " + index);
      }
      const bool checked = scene.Group->CheckBox()->Checked();
      if (checked != scene.ReportedChecked) {
        scene.ReportedChecked = checked;
        report("toggled " + index + " " + (checked ? "1" : "0"));
      }
    }
  });
  // The loop works on skinned controls until it returns, so skin has to live past this call.
  RunForLifetime(application.get());
  // The skin goes first: the controls let it go.
  skin.Free();
}
