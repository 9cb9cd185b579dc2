// A dock site of five panels loading any layout text: whatever the text holds, every panel keeps a
// column, an index and a size within range, a docked panel that shows lies inside the site, and a
// floating one has a rectangle X11 can show. Each input starts from the layout the site was built with.
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "Pack/Pack.Docking.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UILibrary.h"

// fontconfig loses a few blocks parsing its configuration once per process (the captions are
// drawn); not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

THeadlessBackend* Backend() {
  static THeadlessBackend backend(TSize(1280, 1024));
  return &backend;
}

struct TDockFixture {
  TZRLForm* Form = nullptr;
  TDockSite* Site = nullptr;
  TDockManager* Manager = nullptr;
  TOwned<TMemoryStream> Built;
};

TDockFixture& Fixture() {
  static TDockFixture fixture = [] {
    TDockFixture made;
    made.Form = MakeOwned<TZRLForm>(nullptr).release();
    made.Form->SetBounds(50, 50, 800, 600);
    made.Site = MakeOwned<TDockSite>(made.Form).release();
    made.Site->SetParent(made.Form);
    made.Site->SetAlign(alClient);
    made.Manager = MakeOwned<TDockManager>(made.Form).release();
    made.Manager->SetSite(made.Site);
    const struct {
      const char16_t* Name;
      TDockColumn Column;
    } panels[] = {{u"dpStructure", dcLeft}, {u"dpObjectInspector", dcLeft}, {u"dpPreview", dcCenter},
                  {u"dpMagnifier", dcCenter}, {u"dpHistory", dcRight}};
    for (const auto& entry : panels) {
      auto* panel = MakeOwned<TDockPanel>(made.Form).release();
      panel->SetName(entry.Name);
      panel->SetColumn(entry.Column);
      made.Site->AddPanel(panel);
    }
    made.Built = MakeOwned<TMemoryStream>();
    made.Manager->SaveLayoutToStream(made.Built.get());
    return made;
  }();
  return fixture;
}

void Pump() {
  TMsg msg;
  while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
}

void CheckLayout(TDockFixture& F) {
  constexpr int32_t kMax = TDockSite::kMaxLayoutValue;
  Check(F.Site->LeftWidth() >= 0 && F.Site->LeftWidth() <= kMax);
  Check(F.Site->RightWidth() >= 0 && F.Site->RightWidth() <= kMax);
  Check(F.Site->Panels().size() == 5);
  const TRect site = F.Site->ClientRect();
  for (TDockPanel* panel : F.Site->Panels()) {
    Check(panel->Column() <= dcRight);
    Check(panel->Index() >= 0 && panel->Index() < 5);
    Check(panel->Size() >= 1 && panel->Size() <= kMax);
    if (panel->Floating()) {
      const TRect r = panel->FloatRect();
      Check(r.Width() >= 1 && r.Height() >= 1 && r.Left >= -32768 && r.Top >= -32768);
      Check(panel->Parent() == panel->FloatForm());
      continue;
    }
    Check(panel->Parent() == F.Site);
    if (!panel->Visible()) continue;
    const TRect r = panel->BoundsRect();
    Check(r.Left >= site.Left && r.Top >= site.Top && r.Right <= site.Right && r.Bottom <= site.Bottom);
    Check(r.Width() >= 0 && r.Height() >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeZRLUI(Backend());
  // One floating and docking back before the handler below is registered: what they make on their
  // way (the forms' shared objects, the task dispatcher) are statics that must outlive the handler.
  TDockFixture& fixture = Fixture();
  fixture.Site->Panels().front()->Float(TRect(10, 10, 200, 200));
  Pump();
  fixture.Site->Panels().front()->Dock();
  Pump();
  std::atexit([] {
    try {
      Free(Fixture().Form);
      Pump();
      Fixture().Built.Free();
      FinalizeZRLUI();
    } catch (...) {
      __builtin_trap();
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TDockFixture& fixture = Fixture();
  TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
  fixture.Manager->LoadLayoutFromStream(&stream);
  Pump();
  CheckLayout(fixture);
  // Back to the built layout for the next input.
  fixture.Built->SetPosition(0);
  fixture.Manager->LoadLayoutFromStream(fixture.Built.get());
  for (TDockPanel* panel : fixture.Site->Panels()) panel->Dock();
  Pump();
  return 0;
}
