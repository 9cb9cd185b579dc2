// The dialogs scene (DialogsScene.h): message boxes over a form, then the file chooser, one DPI
// after the other.

#include "DialogsScene.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"
#include "SceneLoop.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileChooser.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

using namespace DialogsScene;

// Opens modal dialogs one after the other and reports on each twice: the idle handler, which runs
// inside the dialog's own loop, says that it is shown and where its controls are, and the code
// after the call reports the result. The two share index and shownReported.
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
  // Counts on from the message boxes through the choosers, so each dialog has a number of its own.
  size_t index = 0;
  bool shownReported = false;
  std::ofstream(AReadyFile + ".cells");  // emptied
  // Each box or chooser reports itself once it is up, has the focus and is on the server.
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    auto* form = Cast<TZRLForm>(application->Screen()->ActiveCustomForm());
    // Passes over the owner and any dialog that is not yet visible and active, since input sent
    // then would miss it. The next idle pass tries again.
    if (shownReported || !form || form == owner || !IsWindowVisible(form->Handle()) ||
        GetActiveWindow() != form->Handle())
      return;
    shownReported = true;
    // Appends, so the file gathers the places of all dialogs in turn.
    std::ofstream cells(AReadyFile + ".cells", std::ios::app);
    // The DPIs start again with the choosers while index goes on. With two DPIs, dialog 3 is the
    // second chooser and gets entry 1.
    cells << FormPlaceLine(index, ANight, DPIs[index % std::size(DPIs)], form, form->ClientRect());
    const auto place = [&](const char* AName, TControl* AControl) {
      cells << ControlPlaceLine(index, AName, AControl, WholeRect(AControl));
    };
    if (auto* box = Cast<TZRLMessageForm>(form)) {
      place("Picture", box->Picture());
      place("Text", box->TextLabel());
      // In the order of the box's buttons; the loop stops at three, the length of this list.
      const char* names[] = {"Yes", "No", "Cancel"};
      std::string defaultButton = "none";
      for (size_t i = 0; i < box->Buttons().size() && i < 3; ++i) {
        place(names[i], box->Buttons()[i]);
        // A button counts only if it is the default and also has the focus; otherwise "none" is
        // reported.
        if (box->Buttons()[i]->Default() && box->ActiveControl() == box->Buttons()[i]) defaultButton = names[i];
      }
      cells.close();
      // The ready file is written once, for the first box, after that box's places have been
      // closed. Later dialogs are announced by their "shown" line alone.
      if (index == 0) {
        ABackend.Sync();
        std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      }
      report("shown " + std::to_string(index) + " " + defaultButton);
    } else if (auto* chooser = Cast<TZRLFileChooserForm>(form)) {
      place("Folder", chooser->FolderEdit());
      place("Up", chooser->UpButton());
      place("Places", chooser->PlacesList());
      place("Files", chooser->FileList());
      place("Name", chooser->NameEdit());
      place("Type", chooser->TypeCombo());
      place("OK", chooser->OKButton());
      place("Cancel", chooser->CancelButton());
      cells.close();
      std::string rows;
      TZRLTreeListNode* root = chooser->FileList()->RootNode();
      // Joins the captions with a bar between them: two rows a and b give a|b.
      for (int32_t i = 0; i < root->ChildrenCount(); ++i)
        rows += (i > 0 ? "|" : "") + UTF8Encode(root->GetChildren(i)->Caption());
      report("rows " + std::to_string(index) + " " + rows);
      // Comes after the rows, so a test that waits for "shown" already has them. The focus may lie
      // in a control inside the name edit, so containment is tested and not equality.
      report("shown " + std::to_string(index) + " " +
             (chooser->NameEdit()->ContainsControl(chooser->ActiveControl()) ? "name" : "elsewhere"));
    }
  });
  // The boxes, one DPI after the other; the application's target DPI scales each as it shows.
  for (size_t i = 0; i < std::size(DPIs); ++i, ++index) {
    // Cleared before the dialog opens, as the idle handler runs while the call below is waiting.
    shownReported = false;
    TZRLApplication::SetTargetDPI(DPIs[i]);
    // Blocks until the box is answered. MB_DEFBUTTON2 makes the second button, No, the default.
    const int32_t result = zrMessageBox(owner->Handle(), Message, u"", MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    report("result " + std::to_string(index) + " " + std::to_string(result));
  }
  // Then the chooser of a save, one DPI after the other, over a folder of its own.
  const std::filesystem::path folder = AReadyFile + ".folder";
  // Removes what an earlier run left, so that the rows listed depend on the two lists alone.
  std::filesystem::remove_all(folder);
  // Creates the parent folder along the way, which the files below need: opening a stream does not
  // make folders.
  for (const char* name : ChooserFolders) std::filesystem::create_directories(folder / name);
  for (const char* name : ChooserFiles) std::ofstream(folder / name) << "x";
  for (size_t i = 0; i < std::size(DPIs); ++i, ++index) {
    shownReported = false;
    TZRLApplication::SetTargetDPI(DPIs[i]);
    TOwned<TZRLFileDialog> dialog = MakeOwned<TZRLFileDialog>(nullptr);
    dialog->SetFilter(ChooserFilter);
    dialog->SetInitialDir(UTF8ToString(folder.string()));
    const bool chosen = dialog->Execute(true, owner->Handle());
    // Reports "none" when the chooser was left without a choice.
    report("file " + std::to_string(index) + " " + (chosen ? UTF8Encode(dialog->FileName()) : std::string("none")));
  }
  TZRLApplication::SetTargetDPI(0);
  // The idle handler is still attached here, but with only the owner open it reports nothing.
  RunForLifetime(application.get());
}
