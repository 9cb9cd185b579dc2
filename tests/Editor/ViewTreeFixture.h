#pragma once
// The skin design desktop's fixture with the loaded tree at hand: views of the player's page by ID,
// their children's IDs, the selection, and a dump of the whole tree that a step undone must give
// back byte for byte.

#include <functional>
#include <string>

#include "Platform/System/Exceptions.h"
#include "SkinDesktopFixture.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"

class ViewTreeFixture : public SkinDesktopFixture {
 protected:
  // Views are found by ID every time: commands free and make them again.
  // Within the player's page, where the tests' views are (other pages reuse some IDs).
  TKVXBaseControl* V(std::u16string_view AName) const {
    TKVXBaseControl* page = ViewNamed(u"main_player");
    if (AName == u"main_player" || page == nullptr) return page;
    TKVXBaseControl* view = page->GetControlByName(AName);
    EXPECT_NE(view, nullptr) << "no view " << Narrow(UnicodeString(AName));
    return view;
  }
  void Select(std::u16string_view AName) { FDesktop->SetSelectedObject(V(AName)); }
  // Every view of the loaded tree: class, raw ID, z-order and its properties, depth first. The
  // sample rows of lists are left out: the desktop adds them anew at every structure change.
  std::string Tree() const {
    std::string dump;
    std::function<void(TKVXBaseControl*)> walk = [&](TKVXBaseControl* AView) {
      dump += Narrow(AView->ClassName()) + " " + Narrow(AView->Name()) + " @" + std::to_string(AView->ZOrder()) + " ";
      TMemoryStream properties;
      try {
        WriteViewSnapshot(AView, &properties, KVXSnapshotProperties, KVXStoreAll);
        dump += Bytes(&properties);
      } catch (const EInvalidOperation&) {
        dump += "<files of its own>";
      }
      dump += "{";
      for (int32_t i = 0; i < AView->ControlCount(); ++i)
        if (!Is<TKVXSkinnedListViewItem>(AView->GetControl(i))) walk(AView->GetControl(i));
      dump += "}";
    };
    if (Root() != nullptr) walk(Root());
    return dump;
  }
  // IDs of the children, in z-order.
  std::string Children(std::u16string_view AName) const {
    std::string ids;
    TKVXBaseControl* view = V(AName);
    for (int32_t i = 0; i < view->ControlCount(); ++i) ids += (i > 0 ? "," : "") + Narrow(view->GetControl(i)->ID());
    return ids;
  }
  std::string SelectedID() const {
    auto* view = Cast<TKVXBaseControl>(FDesktop->SelectedObject());
    return view != nullptr ? Narrow(view->ID()) : "none";
  }
  std::string Selection() const {
    auto* view = Cast<TKVXBaseControl>(FDesktop->SelectedObject());
    if (view == nullptr) return "none";
    return Narrow(view->ID()) + "[" +
           Narrow(TKVXCustomModifyViewCommand::PathToText(TKVXCustomModifyViewCommand::GetPathToView(view))) + "]";
  }
};
