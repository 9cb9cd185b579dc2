#pragma once
// The skin design desktop on a form, bound to a project made from the template beside the tests,
// with the template's "main" view on the first phone in portrait. The project's history and the
// desktop's events are at hand; the desktop goes before the project.

#include <algorithm>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "EditorFixture.h"
#include "ThemeEditor/KVX.Project.h"

class SkinDesktopFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    FProject = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    FProject->New();
    FDesktop = MakeOwned<TKVXDesignDesktop>(FForm).release();
    FDesktop->SetParent(FForm);
    FDesktop->SetBounds(kOrigin.X, kOrigin.Y, 460, 360);
    // The whole phone shows.
    FDesktop->SetZoom(20);
    FDesktop->SetProject(FProject.get());
    FDesktop->LoadView(u"main", vlPhonePortrait);
    Pump();
  }
  void TearDown() override {
    FEvents.clear();
    // The history holds the desktop as its listener: the desktop leaves it before it can go.
    FDesktop->SetProject(nullptr);
    FreeControl(FDesktop);
    FDesktop = nullptr;
    FProject.Free();
    EditorFixture::TearDown();
  }

  TWQBHistoryManager* History() const { return FProject->History(); }
  TKVXBaseControl* Root() const { return FDesktop->View(); }
  // The view of that raw ID in the loaded tree.
  template <class T = TKVXBaseControl>
  T* ViewNamed(std::u16string_view AName) const {
    TKVXBaseControl* view = Root()->GetControlByName(AName);
    EXPECT_NE(view, nullptr) << "no view " << std::string(AName.begin(), AName.end());
    return As<T>(view);
  }
  TDesignDesktopSubClassViewInfo* ViewInfo() const { return FDesktop->SubClass()->ViewInfo(); }
  // A client point of the desktop over the middle of the view.
  TPoint PointOver(TKVXBaseControl* AView) const {
    const TRect r = ViewInfo()->ContentToControl(AView->Bounds());
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // The view a click at the client point AClient hits.
  TKVXBaseControl* ViewAt(const TPoint& AClient) const {
    return Root()->HitTest(ViewInfo()->ControlToContent(AClient));
  }
  // A client point whose view APredicate accepts (the first on a coarse grid).
  template <class F>
  TPoint PointWhere(F APredicate) const {
    for (int32_t y = 5; y < FDesktop->Height(); y += 7)
      for (int32_t x = 5; x < FDesktop->Width(); x += 7)
        if (TKVXBaseControl* view = ViewAt(TPoint(x, y)); view != nullptr && APredicate(view)) return TPoint(x, y);
    ADD_FAILURE() << "no such view on the desktop";
    return TPoint();
  }
  TPoint ScreenOf(const TPoint& AClient) const { return Screen(TPoint(kOrigin.X + AClient.X, kOrigin.Y + AClient.Y)); }
  void Click(const TPoint& AClient) {
    FBackend->Click(ScreenOf(AClient));
    Pump();
  }
  // The events of the desktop, by name, in the order they came.
  void RecordEvents() {
    FDesktop->OnViewLoaded = TNotifyEvent::FromCallable([this](TObject*) { FEvents.push_back("loaded"); });
    FDesktop->OnViewUnloaded = TNotifyEvent::FromCallable([this](TObject*) { FEvents.push_back("unloaded"); });
    FDesktop->OnViewChanged = TNotifyEvent::FromCallable([this](TObject*) { FEvents.push_back("view"); });
    FDesktop->OnPlacementChanged = TNotifyEvent::FromCallable([this](TObject*) { FEvents.push_back("placement"); });
    FDesktop->OnModified = TNotifyEvent::FromCallable([this](TObject*) { FEvents.push_back("modified"); });
    FDesktop->OnDeviceSkinChanged = TKVXDesignDesktopDeviceSkinChangeEvent::FromCallable(
        [this](TObject*, TKVXDeviceSkin* ASkin) { FEvents.push_back("device " + Narrow(ASkin->Name())); });
    FDesktop->OnVisibilityChanged = TKVXDesignDesktopViewEvent::FromCallable(
        [this](TObject*, TKVXBaseControl*) { FEvents.push_back("visibility"); });
  }
  int32_t Count(const std::string& AEvent) const {
    return static_cast<int32_t>(std::count(FEvents.begin(), FEvents.end(), AEvent));
  }
  static std::string Narrow(const UnicodeString& AText) { return std::string(AText.begin(), AText.end()); }
  static std::string Bytes(TMemoryStream* AStream) {
    return {static_cast<const char*>(AStream->Memory()), static_cast<size_t>(AStream->Size())};
  }
  static std::string FileContent(TKVXSkin* ASkin, std::u16string_view AName) {
    TMemoryStream* stream = nullptr;
    if (!ASkin->Files()->TryGetValue(UnicodeString(AName), stream)) return "<missing>";
    return Bytes(stream);
  }
  // Where two dumps first differ, readably.
  static std::string FirstDifference(const std::string& A, const std::string& B) {
    size_t i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
    if (i == A.size() && i == B.size()) return "the same";
    auto printable = [](const std::string& S, size_t AAt) {
      std::string text;
      for (size_t k = AAt; k < S.size() && text.size() < 60; ++k)
        if (S[k] >= 32 && S[k] < 127) text += S[k];
      return text;
    };
    return "at byte " + std::to_string(i) + ": \"" + printable(A, i) + "\" against \"" + printable(B, i) + "\"";
  }

  static constexpr TPoint kOrigin{10, 10};
  TOwned<TKVXSkinProject> FProject;
  TKVXDesignDesktop* FDesktop = nullptr;
  std::vector<std::string> FEvents;
};
