// The dialogs scene (DialogsScene.h): message boxes over a form, one DPI after the other.

#include "DialogsScene.h"

#include <fstream>
#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"
#include "SceneLoop.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

using namespace DialogsScene;

void RunDialogsScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight) {
  auto application = MakeOwned<TApplication>(nullptr);
  application->SetTitle(u"Gallery: dialogs");
  auto* owner = application->CreateForm<TZRLForm>();
  owner->SetCaption(u"Gallery: dialogs");
  owner->SetBounds(OwnerLeft, OwnerTop, OwnerWidth, OwnerHeight);
  auto* label = MakeOwned<TZRLLabel>(owner).release();
  label->SetParent(owner);
  label->SetBounds(20, 20, 400, 24);
  label->SetCaption(ANight ? u"The night skin's message box" : u"The day skin's message box");
  owner->Show();

  const auto report = SceneReporter(ABackend, AReadyFile);
  size_t index = 0;
  bool shownReported = false;
  std::ofstream(AReadyFile + ".cells");  // emptied
  // Each box reports itself once it is up, has the focus and is on the server.
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    auto* box = Cast<TZRLMessageForm>(application->Screen()->ActiveCustomForm());
    if (shownReported || !box || !IsWindowVisible(box->Handle()) || GetActiveWindow() != box->Handle()) return;
    shownReported = true;
    std::ofstream cells(AReadyFile + ".cells", std::ios::app);
    cells << FormPlaceLine(index, ANight, DPIs[index], box, box->ClientRect());
    const auto place = [&](const char* AName, TControl* AControl) {
      cells << ControlPlaceLine(index, AName, AControl, WholeRect(AControl));
    };
    place("Picture", box->Picture());
    place("Text", box->TextLabel());
    const char* names[] = {"Yes", "No", "Cancel"};
    std::string defaultButton = "none";
    for (size_t i = 0; i < box->Buttons().size() && i < 3; ++i) {
      place(names[i], box->Buttons()[i]);
      if (box->Buttons()[i]->Default() && box->ActiveControl() == box->Buttons()[i]) defaultButton = names[i];
    }
    cells.close();
    if (index == 0) {
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
    }
    report("shown " + std::to_string(index) + " " + defaultButton);
  });
  // The boxes, one DPI after the other; the application's target DPI scales each as it shows.
  for (; index < std::size(DPIs); ++index) {
    shownReported = false;
    TZRLApplication::SetTargetDPI(DPIs[index]);
    const int32_t result = zrMessageBox(owner->Handle(), Message, u"", MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    report("result " + std::to_string(index) + " " + std::to_string(result));
  }
  TZRLApplication::SetTargetDPI(0);
  RunForLifetime(application.get());
}
