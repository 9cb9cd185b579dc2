/*
 * Brings the editor's libraries up in the order they depend on one another, then registers the
 * designer's own parts and hides properties from the inspector; FinalizeEditor takes the libraries
 * and the picture module down again.
 */
#include "Editor/KVX.EditorLibrary.h"

#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Dialogs.DrawableList.h"
#include "Editor/KVX.Dialogs.Drawable.h"
#include "Platform/Classes/Resources.h"
#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.SkinModel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UIControlsLibrary.h"

// The palette bar's pictures and the views' glyphs (res/editor).
HINST EditorResources() noexcept;

void InitializeEditor(TWindowBackend* ABackend) {
  InitializeZRLUIControls(ABackend);
  InitializeSkinModelUnits();
  RegisterResourceModule(EditorResources());
  InitializeDesignerHelper();
  InitializeDrawableListEditors();
  RegisterDrawablePropertyEditors();
  // What the designer never shows in the inspector.
  TZRLPropertyEditors::Hide(TKVXBaseControl::StaticClass(), {u"Name", u"Tag", u"ID"});
  TZRLPropertyEditors::Hide(TKVXSkinnedLabel::StaticClass(), u"AllowFading");
  TZRLPropertyEditors::Hide(TKVXSkinnedListViewItem::StaticClass(), {u"Skin", u"Bindings", u"Enabled", u"PlaceInfo"});
  TZRLPropertyEditors::Hide(TKVXSkinnedPager::StaticClass(), {u"RowCount", u"ID"});
}

void FinalizeEditor() {
  TReleaseErrors errors;
  // The pictures' module goes first and the UI controls, which the rest stands on, last. Each step
  // has a Run of its own, so an error in one does not keep the next from running.
  errors.Run([] { UnregisterResourceModule(EditorResources()); });
  errors.Run([] { FinalizeSkinModelUnits(); });
  errors.Run([] { FinalizeZRLUIControls(); });
  errors.Raise();
}
