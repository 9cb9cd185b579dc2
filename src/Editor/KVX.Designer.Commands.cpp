/*
 * Undoable edits of the view designer and of the skin behind it: a view's properties, placement,
 * creation, moves, cloning, deletion and pasted snapshots, then skin files, pictures, colours and
 * themes. View commands do not keep the view itself but its path of child indexes from the root,
 * and look the view up again when they run. Most keep their data as bytes in FData, in a layout
 * that StoreState writes and RestoreState must read back in the same order. Several others
 * exchange the state they hold with the current one, so the same method serves both directions.
 * After changing a view, most view commands fire OnViewChanged and set the selection through
 * SelectAndNotify.
 */
#include "Editor/KVX.Designer.Commands.h"

#include <charconv>
#include <cstring>

#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Palette.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/VariantStream.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.Utils.RTTI.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"
#include "Platform/System/ClassRegistry.h"

namespace {
// Writes the value and nothing after it, so a caller can append further data behind it. StoreState
// of the property command does so.
void WriteVariantTo(TStream* AStream, const Variant& AValue) {
  WriteVariant(AValue, [AStream](const void* ABuffer, size_t ACount) {
    AStream->WriteBuffer(ABuffer, static_cast<int64_t>(ACount));
  });
}

// Has to stop right behind the value: what is left in the stream is taken by RestoreState as extra
// state.
Variant ReadVariantFrom(TStream* AStream) {
  return ReadVariant(
      [AStream](void* ABuffer, size_t ACount) { AStream->ReadBuffer(ABuffer, static_cast<int64_t>(ACount)); });
}

// Serves as a presence mark. A missing drawable, an empty picture and a property value without
// extra state are all told by there being no bytes left, not by a flag.
bool MoreDataFollows(TStream* AStream) { return AStream->Position() < AStream->Size(); }

// The storing options of a snapshot's second byte.
TKVXStoringOptions OptionsOf(uint8_t AOptions) { return TKVXStoringOptions::FromOrdinal(AOptions); }

// A 16-bit count and UTF-16. The count cannot say more than 65,535: a longer text would be cut and
// read back as another one, so it raises EWriteError before anything is written.
void WriteShortString(TStream* AStream, const UnicodeString& AText, std::u16string_view AWhat) {
  // A text of exactly 65,535 units still passes; one of 65,536 raises.
  if (AText.size() > UINT16_MAX)
    throw EWriteError(Format(u"The %s of %d characters is longer than a view command can hold (%d)",
                             {UnicodeString(AWhat), static_cast<int32_t>(AText.size()), int32_t{UINT16_MAX}}));
  zrStreamWriteString(AStream, AText);
}

// A selected object that is no TKVXBaseControl counts as no selection, so the result is never
// nullptr.
TKVXBaseControl* SelectedView(TKVXDesignDesktop* ADesigner) {
  auto* view = Cast<TKVXBaseControl>(ADesigner->SelectedObject());
  if (view == nullptr) throw EInvalidOperation(u"No view is selected");
  return view;
}
}  // namespace

// ---- View snapshots ------------------------------------------------------------------------------

void WriteViewSnapshot(TKVXBaseControl* AView, TStream* AStream, uint8_t AMode, uint8_t AOptions) {
  // The snapshot is built in memory and goes to AStream only after the file check below, so a
  // refused view leaves the stream as it was.
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  TZRLXMLNode* root = document->Add("v");
  // The view writes into an empty skin of its own, so that nothing reaches the project.
  TOwned<TKVXSkin> scratch = MakeOwned<TKVXSkin>();
  TKVXSkinFiler filer(scratch.get(), vlDefault);
  // Counted after the filer is made and before the view saves, so that only files added by the
  // saving itself make a difference.
  const int32_t filesBefore = scratch->Files()->Count();
  if (AMode == KVXSnapshotStructure) {
    // A structure snapshot leaves the filer's options as they are. AOptions is still written to
    // the header, but reading ignores it in this mode.
    AView->Save(&filer, root);
  } else {
    filer.SetOptions(OptionsOf(AOptions));
    AView->SaveProperties(&filer, root);
  }
  // A view that keeps parts of itself in files of their own would lose them in a snapshot.
  if (scratch->Files()->Count() != filesBefore) throw EInvalidOperation(u"Something goes wrong");
  // The header is the mode in the first byte and the options in the second. The paste command
  // reads these two bytes by itself, so a change of layout has to be made there too.
  AStream->WriteLittleEndian<uint8_t>(AMode);
  AStream->WriteLittleEndian<uint8_t>(AOptions);
  // No length goes before the document. The commands here that store more than a snapshot
  // therefore put the snapshot last in their stream.
  document->SaveToStream(AStream, TZRLXMLDocumentFormatSettings::Binary());
}

// Reads from the stream's current position, so a caller has to rewind first. If the loading
// raises, the view may be left half filled; the clone, delete and paste commands each catch that
// and clean up.
void ReadViewSnapshot(TKVXBaseControl* AView, TStream* AStream) {
  const auto mode = AStream->ReadLittleEndian<uint8_t>();
  const auto options = AStream->ReadLittleEndian<uint8_t>();
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(AStream);
  const TZRLXMLNode* node = document->Nodes(0);
  // Checked before the structure branch frees any children, so that a snapshot without a view
  // costs AView nothing.
  if (node == nullptr) throw EReadError(u"The view snapshot holds no view");
  TOwned<TKVXSkin> scratch = MakeOwned<TKVXSkin>();
  TKVXSkinFiler filer(scratch.get(), vlDefault);
  // A structure snapshot brings its own children, so the present ones go first, or they would stay
  // beside the loaded ones. The loop relies on a freed child leaving its parent's list: that is
  // what brings the count down to 0.
  if (mode == KVXSnapshotStructure) {
    while (AView->ControlCount() > 0) Free(AView->GetControl(AView->ControlCount() - 1));
  } else {
    // The options come from the snapshot, not from the caller, so that loading uses the same
    // choice of properties as the saving did.
    filer.SetOptions(OptionsOf(options));
  }
  AView->Load(&filer, node);
}

// ---- TKVXCustomModifyViewCommand -----------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXCustomModifyViewCommand)

TKVXCustomModifyViewCommand::TKVXCustomModifyViewCommand(TKVXDesignDesktop* ADesigner)
    : TKVXCustomModifyViewCommand(ADesigner, SelectedView(ADesigner)) {}

// The path is taken at once and AView is not kept. A view that is deleted and brought back by an
// undo is a new object, but it stands at the same path and is found again.
TKVXCustomModifyViewCommand::TKVXCustomModifyViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AView)
    : FPath(GetPathToView(AView)), FDesigner(ADesigner) {}

int32_t TKVXCustomModifyViewCommand::GetSize() const { return inherited::GetSize() + 4; }

// Climbs from the view to the root and puts each child index in front, so the path reads from the
// root down. The third child of the root's first child gives {0, 2}. The root adds no index of its
// own: its path is empty, as is that of nullptr.
TKVXViewPath TKVXCustomModifyViewCommand::GetPathToView(const TKVXBaseControl* AView) {
  TKVXViewPath path;
  for (const TKVXBaseControl* view = AView; view != nullptr && view->Parent() != nullptr; view = view->Parent())
    path.insert(path.begin(), static_cast<uint16_t>(view->ZOrder()));
  return path;
}

// The path {0, 2} becomes "0.2". The root's empty path gives an empty text.
UnicodeString TKVXCustomModifyViewCommand::PathToText(const TKVXViewPath& APath) {
  UnicodeString text;
  for (uint16_t index : APath) {
    if (!text.empty()) text += u'.';
    text += IntToStr(index);
  }
  return text;
}

// Follows the path down from ARoot but leaves off its last ADrop steps: {0, 2} with a drop of 1
// ends at child 0, the parent of the view the path names. An index beyond a view's children gives
// nullptr and ends the walk.
TKVXBaseControl* TKVXCustomModifyViewCommand::ViewAtPath(TKVXBaseControl* ARoot, const TKVXViewPath& APath,
                                                         int32_t ADrop) {
  TKVXBaseControl* view = ARoot;
  // Signed on purpose: an empty path with a drop of 1 gives -1 and so no steps, where an unsigned
  // count would wrap to a huge number.
  const auto count = static_cast<int32_t>(APath.size()) - ADrop;
  for (int32_t i = 0; view != nullptr && i < count; ++i)
    view = APath[i] < view->ControlCount() ? view->GetControl(APath[i]) : nullptr;
  return view;
}

// Raises instead of returning nullptr, so callers use the result without a check. The message
// shows the whole path, even when ADrop left off its end.
TKVXBaseControl* TKVXCustomModifyViewCommand::FindViewByPath(const TKVXViewPath& APath, int32_t ADrop) const {
  TKVXBaseControl* view = ViewAtPath(FDesigner->View(), APath, ADrop);
  if (view == nullptr) throw EInvalidArgument(Format(u"The view path \"%s\" leads to no view", {PathToText(APath)}));
  return view;
}

// The event fires before the selection is set, so a handler that asks for the selected object does
// not yet see AView there. AView may be nullptr, which the delete command passes when no view is
// selected.
void TKVXCustomModifyViewCommand::SelectAndNotify(TKVXBaseControl* AView) {
  if (FDesigner->OnViewChanged.Assigned()) FDesigner->OnViewChanged(FDesigner);
  FDesigner->SetSelectedObject(AView);
}

// ---- TKVXModifyViewPropertyCommand ---------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyViewPropertyCommand)

TKVXModifyViewPropertyCommand::TKVXModifyViewPropertyCommand(TKVXDesignDesktop* ADesigner,
                                                             const UnicodeString& APropPath, const Variant& APropValue)
    : TKVXCustomModifyViewCommand(ADesigner), FPropPath(APropPath) {
  FName =
      Format(u"Change \"%s.%s\" property value to \"%s\"", {ViewDisplayName(View()), FPropPath, ValueText(APropValue)});
  PPropInfo propInfo = nullptr;
  // Resolved here so that a wrong path raises while the command is being made, before it can reach
  // the history. The owner found also decides which extra state must be kept.
  TObject* owner = ResolveProperty(propInfo);
  SetupStateProcs(owner, propInfo);
  // The stream now holds the bare value without extra state, which is how RestoreState tells a new
  // value from a stored one.
  StoreNewValue(APropValue);
}

UnicodeString TKVXModifyViewPropertyCommand::ValueText(const Variant& AValue) {
  if (AValue.VarType() == varDouble) {
    // The shortest text that reads back as the same Double, with "." whatever the user's locale.
    char buffer[32];
    // The longest shortest form of a Double, such as -2.2250738585072014e-308, takes 24
    // characters, so 32 are enough and the error code is not looked at. to_chars writes no
    // terminating zero; the end is result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue.AsDouble());
    return UnicodeString(buffer, result.ptr);
  }
  // Single gives its shortest text; integers, Cardinal colours included, their decimal digits.
  return VarToStr(AValue, TFormatSettings::Invariant());
}

// For descendants that hold objects. The path is not checked here and no name or data is set:
// their constructors resolve the path with their own class and fill in the rest.
TKVXModifyViewPropertyCommand::TKVXModifyViewPropertyCommand(TKVXDesignDesktop* ADesigner,
                                                             const UnicodeString& APropPath)
    : TKVXCustomModifyViewCommand(ADesigner), FPropPath(APropPath) {}

// Finds the object that holds the last property of the path, starting at the view, and that
// property's type information. It is done anew for each use, because the view and its parts may
// have been created again since the last one. Every failure raises EInvalidArgument with the path
// as its text.
TObject* TKVXModifyViewPropertyCommand::ResolveProperty(PPropInfo& APropInfo, TClass AObjectKind) const {
  TObject* owner = View();
  UnicodeString name = FPropPath;
  try {
    // Both arguments are changed: afterwards owner is the object that holds the last property and
    // name is that property's own name.
    TRTTI::ResolvePath(owner, name, {mvPublished});
  } catch (const EPropertyError&) {
    throw EInvalidArgument(FPropPath);
  }
  APropInfo = TRTTI::GetPropInfo(owner, name, {mvPublished});
  if (APropInfo == nullptr || APropInfo->PropType == nullptr) throw EInvalidArgument(FPropPath);
  const TTypeKind kind = APropInfo->PropType->Kind;
  // Without AObjectKind the property must hold a plain value. With it, the declared class must be
  // that class or a descendant, and the callers' static_cast of the property's object rests on
  // this check.
  if (AObjectKind == nullptr) {
    // Objects and events have no value this command could hold.
    if (kind == tkClass || kind == tkMethod) throw EInvalidArgument(FPropPath);
  } else if (kind != tkClass || !APropInfo->PropType->ClassType->InheritsFrom(AObjectKind)) {
    throw EInvalidArgument(FPropPath);
  }
  return owner;
}

// Chooses what must be stored beside the value because setting the property overwrites more than
// itself. "All" counts only on a rectangle or size object; on any other owner it is an ordinary
// property. "AutoSize" counts on every owner.
void TKVXModifyViewPropertyCommand::SetupStateProcs(TObject* AObject, PPropInfo APropInfo) {
  // The name as the class declares it, not as the caller spelled it, so the exact comparisons
  // below are enough.
  const UnicodeString& name = APropInfo->Name;
  if (name == u"All" && Is<TZRLRect>(AObject))
    FExtra = TExtra::RectAll;
  else if (name == u"All" && Is<TZRLSize>(AObject))
    FExtra = TExtra::SizeAll;
  else if (name == u"AutoSize")
    FExtra = TExtra::AutoSize;
  else
    FExtra = TExtra::None;
}

// Cleared first: bytes left behind the value would be read as extra state.
void TKVXModifyViewPropertyCommand::StoreNewValue(const Variant& AValue) {
  FData->Clear();
  WriteVariantTo(FData.get(), AValue);
}

// Writes the current value and then the extra state that FExtra asks for. RestoreState reads in
// the same order, so the two have to change together.
void TKVXModifyViewPropertyCommand::StoreState(TStream* AStream) {
  PPropInfo propInfo = nullptr;
  TObject* owner = ResolveProperty(propInfo);
  WriteVariantTo(AStream, TRTTI::GetPropValueAsVariant(owner, propInfo, false));
  switch (FExtra) {
    case TExtra::RectAll: {
      // The cast relies on FExtra: the constructor chose RectAll because this same path led to a
      // TZRLRect.
      const TRect sides = static_cast<TZRLRect*>(owner)->Value();
      // Four 32-bit numbers, so 16 bytes behind the value, in the order left, top, right, bottom.
      for (int32_t side : {sides.Left, sides.Top, sides.Right, sides.Bottom}) AStream->WriteLittleEndian<int32_t>(side);
      break;
    }
    case TExtra::SizeAll: {
      const TSize size = static_cast<TZRLSize*>(owner)->Value();
      // The width goes first, then the height: 8 bytes in all.
      AStream->WriteLittleEndian<int32_t>(size.cx);
      AStream->WriteLittleEndian<int32_t>(size.cy);
      break;
    }
    // The whole view is kept, not just its own size. The snapshot has no length and so must stay
    // the last thing in the stream.
    case TExtra::AutoSize: WriteViewSnapshot(View(), AStream, KVXSnapshotProperties, KVXStoreAll); break;
    case TExtra::None: break;
  }
}

// Puts back either kind of data: the bare new value from the constructor or a full state from
// StoreState. What follows the value in the stream tells them apart.
void TKVXModifyViewPropertyCommand::RestoreState(TStream* AStream) {
  PPropInfo propInfo = nullptr;
  TObject* owner = ResolveProperty(propInfo);
  const Variant value = ReadVariantFrom(AStream);
  TKVXBaseControl* view = View();
  auto setProperty = [&] { TRTTI::SetPropValueAsVariant(owner, propInfo, value); };
  // Asked only after the value has been read, since the position now stands where extra state
  // would begin. A new value has none and is simply set, whatever FExtra says.
  const bool extra = MoreDataFollows(AStream);
  switch (extra ? FExtra : TExtra::None) {
    // The sides come back as they were: "All" alone would read 0 for sides that differed.
    case TExtra::RectAll: {
      TRect sides;
      sides.Left = AStream->ReadLittleEndian<int32_t>();
      sides.Top = AStream->ReadLittleEndian<int32_t>();
      sides.Right = AStream->ReadLittleEndian<int32_t>();
      sides.Bottom = AStream->ReadLittleEndian<int32_t>();
      // The four sides alone decide here. The value read before them only had to be passed over
      // and is not set.
      static_cast<TZRLRect*>(owner)->SetValue(sides);
      break;
    }
    case TExtra::SizeAll: {
      TSize size;
      size.cx = AStream->ReadLittleEndian<int32_t>();
      size.cy = AStream->ReadLittleEndian<int32_t>();
      static_cast<TZRLSize*>(owner)->SetValue(size);
      break;
    }
    // An automatic size replaces the sizes it found: they come back with the snapshot.
    case TExtra::AutoSize:
      // Turning the automatic size back on comes after the snapshot. Turning it off comes before
      // it, because sizes loaded while it was still on could be replaced again.
      if (value.AsBoolean()) {
        ReadViewSnapshot(view, AStream);
        setProperty();
      } else {
        setProperty();
        ReadViewSnapshot(view, AStream);
      }
      break;
    case TExtra::None: setProperty(); break;
  }
  // Some parts of a view (its text colours) tell it nothing when they change: it repaints itself,
  // and places itself again when its automatic size came or went.
  view->Changed(extra && FExtra == TExtra::AutoSize ? vcPlacement : vcState);
  SelectAndNotify(view);
}

// ---- TKVXModifyViewDrawablePropertyCommand -------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyViewDrawablePropertyCommand)

TKVXModifyViewDrawablePropertyCommand::TKVXModifyViewDrawablePropertyCommand(TKVXDesignDesktop* ADesigner,
                                                                             const UnicodeString& APropPath,
                                                                             TKVXDrawable* AValue)
    : TKVXModifyViewPropertyCommand(ADesigner, APropPath) {
  FName = Format(u"Change \"%s.%s\" property value", {ViewDisplayName(View()), PropPath()});
  PPropInfo propInfo = nullptr;
  // Called for its checks alone: it raises when the property does not hold a drawable. The results
  // are not needed yet.
  ResolveProperty(propInfo, TKVXDrawable::StaticClass());
  // The drawable is written out at once and no pointer to it is kept, so the caller may free it
  // afterwards. With nullptr FData stays empty, which stands for "no drawable".
  WriteDrawable(AValue, FData.get());
}

// The class name goes before the content, so that ReadDrawable can create an object of the right
// class and let it load itself. nullptr writes nothing at all.
void TKVXModifyViewDrawablePropertyCommand::WriteDrawable(const TKVXDrawable* ADrawable, TStream* AStream) {
  if (ADrawable == nullptr) return;
  WriteShortString(AStream, ADrawable->ClassName(), u"class name");
  ADrawable->SaveToStream(AStream);
}

// The counterpart of WriteDrawable: no bytes left gives an empty result, otherwise a new drawable
// that belongs to the caller.
TOwned<TKVXDrawable> TKVXModifyViewDrawablePropertyCommand::ReadDrawable(TKVXSkin* ASkin, TStream* AStream) {
  if (!MoreDataFollows(AStream)) return {};
  const UnicodeString className = zrStreamReadString(AStream);
  TClass drawableClass = FindClass(className);
  // The name comes from the stream, so the class is checked before an object is created from it
  // and treated as a drawable.
  if (!drawableClass->InheritsFrom(TKVXDrawable::StaticClass()))
    throw EInvalidCast(Format(u"Class \"%s\" is not valid class", {className}));
  // Held by an owner before it loads, so that a failing load frees it.
  TOwned<TKVXDrawable> drawable(CreateObject<TKVXDrawable>(drawableClass, ASkin));
  drawable->LoadFromStream(AStream);
  return drawable;
}

void TKVXModifyViewDrawablePropertyCommand::StoreState(TStream* AStream) {
  PPropInfo propInfo = nullptr;
  TObject* owner = ResolveProperty(propInfo, TKVXDrawable::StaticClass());
  // The property may hold nullptr: WriteDrawable then writes no bytes, and restoring that state
  // sets the property to nullptr again if it is writable.
  WriteDrawable(static_cast<TKVXDrawable*>(GetObjectProp(owner, propInfo)), AStream);
}

void TKVXModifyViewDrawablePropertyCommand::RestoreState(TStream* AStream) {
  PPropInfo propInfo = nullptr;
  TObject* owner = ResolveProperty(propInfo, TKVXDrawable::StaticClass());
  // The new drawable is made for the designer's skin, and it is complete before the property is
  // touched.
  TOwned<TKVXDrawable> drawable = ReadDrawable(Designer()->Skin(), AStream);
  // A writable property takes the drawable, or nullptr for empty data. A read-only one keeps its
  // own object and only takes over the content; when either side is missing it stays as it is.
  if (propInfo->IsWritable()) {
    // The views' setters keep a copy of what they are given.
    SetObjectProp(owner, propInfo, drawable.get());
  } else if (auto* current = static_cast<TKVXDrawable*>(GetObjectProp(owner, propInfo));
             current != nullptr && drawable) {
    current->Assign(drawable.get());
  }
  TKVXBaseControl* view = View();
  view->Changed(vcState);
  SelectAndNotify(view);
}

// ---- TKVXModifyViewDrawableListPropertyCommand ---------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyViewDrawableListPropertyCommand)

TKVXModifyViewDrawableListPropertyCommand::TKVXModifyViewDrawableListPropertyCommand(
    TKVXDesignDesktop* ADesigner, const UnicodeString& APropPath, const TKVXDrawableList* AValue)
    : TKVXModifyViewPropertyCommand(ADesigner, APropPath) {
  FName = Format(u"Change \"%s.%s\" property value", {ViewDisplayName(View()), PropPath()});
  PPropInfo propInfo = nullptr;
  ResolveProperty(propInfo, TKVXDrawableList::StaticClass());
  // The list's content is written at once, so the command does not depend on the caller's list
  // afterwards.
  AValue->SaveToStream(FData.get());
}

void TKVXModifyViewDrawableListPropertyCommand::StoreState(TStream* AStream) {
  PPropInfo propInfo = nullptr;
  TObject* owner = ResolveProperty(propInfo, TKVXDrawableList::StaticClass());
  // Unlike a single drawable, the list itself has to exist: there is no form for a missing one,
  // and an empty list is stored as a list.
  static_cast<TKVXDrawableList*>(GetObjectProp(owner, propInfo))->SaveToStream(AStream);
}

void TKVXModifyViewDrawableListPropertyCommand::RestoreState(TStream* AStream) {
  PPropInfo propInfo = nullptr;
  TObject* owner = ResolveProperty(propInfo, TKVXDrawableList::StaticClass());
  TKVXBaseControl* view = View();
  TKVXDrawableList list(Designer()->Skin());
  // Loaded into a list of its own first, so that a failing load leaves the view's list as it was.
  // The view's list object is kept and only its content replaced, so the property needs no setter.
  list.LoadFromStream(AStream);
  static_cast<TKVXDrawableList*>(GetObjectProp(owner, propInfo))->Assign(&list);
  // The list tells its view nothing: the view paints and places itself anew.
  view->Changed(vcPlacement);
  SelectAndNotify(view);
}

// True when the action has commands and each one changes a view's property or its placement. The
// drawable and list commands count as property commands, being descendants. One command of another
// kind, such as a file change beside a property change, makes it False, and so does an action
// without commands.
bool KVXViewsShowAction(const TWQBHistoryAction* AAction) {
  const TZRLObjectList<TWQBHistoryCustomCommand>* commands = AAction->Commands();
  if (commands->Count() == 0) return false;
  for (int32_t i = 0; i < commands->Count(); ++i) {
    const TWQBHistoryCustomCommand* command = commands->GetItem(i);
    if (Cast<TKVXModifyViewPropertyCommand>(command) == nullptr && Cast<TKVXModifyPlaceInfo>(command) == nullptr)
      return false;
  }
  return true;
}

// ---- TKVXModifyPlaceInfo -------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyPlaceInfo)

TKVXModifyPlaceInfo::TKVXModifyPlaceInfo(TKVXDesignDesktop* ADesigner, TKVXPlaceInfo* ANewPlaceInfo)
    : TKVXCustomModifyViewCommand(ADesigner) {
  FName = Format(u"Modify \"%s\" place info", {ViewDisplayName(View())});
  // Written out at once: the command keeps the placement's numbers and no pointer to
  // ANewPlaceInfo.
  WritePlaceInfo(ANewPlaceInfo, FData.get());
}

// Lets one command stand for a run of small placement changes, such as the moves of a drag. A
// later change of the same view on the same desktop is carried out here and True is returned,
// while the placement this command holds stays untouched. Anything else is refused with False and
// not run. ACommand is not freed here.
bool TKVXModifyPlaceInfo::Merge(TWQBHistoryCustomCommand* ACommand) {
  auto* other = Cast<TKVXModifyPlaceInfo>(ACommand);
  if (other == nullptr || other->Designer() != Designer() || other->Path() != Path()) return false;
  other->Execute();
  return true;
}

// Writes four rectangles of 16 bytes, 64 in all: anchors, margins, the sides whose margins are
// percentages, and the size. ReadPlaceInfo relies on this order.
void TKVXModifyPlaceInfo::WritePlaceInfo(const TKVXPlaceInfo* APlaceInfo, TStream* AStream) {
  auto writeRect = [AStream](const TRect& R) {
    for (int32_t value : {R.Left, R.Top, R.Right, R.Bottom}) AStream->WriteLittleEndian<int32_t>(value);
  };
  writeRect(AnchorsToRect(APlaceInfo->Anchors()));
  writeRect(APlaceInfo->Margins()->Value());
  writeRect(AnchorsToRect(APlaceInfo->MarginsInPercents()));
  const TSize size = APlaceInfo->Size()->Value();
  // The size travels as a rectangle to share the same layout: 120 by 40 is written as 0, 0, 120,
  // 40 and read back from Right and Bottom.
  writeRect(TRect(0, 0, size.cx, size.cy));
}

void TKVXModifyPlaceInfo::ReadPlaceInfo(TKVXPlaceInfo* APlaceInfo, TStream* AStream) {
  auto readRect = [AStream] {
    TRect R;
    R.Left = AStream->ReadLittleEndian<int32_t>();
    R.Top = AStream->ReadLittleEndian<int32_t>();
    R.Right = AStream->ReadLittleEndian<int32_t>();
    R.Bottom = AStream->ReadLittleEndian<int32_t>();
    return R;
  };
  // All four rectangles are read before the first one is applied, so a failed read leaves the
  // placement unchanged.
  const TRect anchors = readRect();
  const TRect margins = readRect();
  const TRect percents = readRect();
  const TRect size = readRect();
  APlaceInfo->SetAnchors(RectToAnchors(anchors));
  APlaceInfo->Margins()->SetValue(margins);
  APlaceInfo->SetMarginsInPercents(RectToAnchors(percents));
  APlaceInfo->Size()->SetValue(TSize(size.Right, size.Bottom));
}

void TKVXModifyPlaceInfo::StoreState(TStream* AStream) { WritePlaceInfo(View()->PlaceInfo(), AStream); }

void TKVXModifyPlaceInfo::RestoreState(TStream* AStream) { ReadPlaceInfo(View()->PlaceInfo(), AStream); }

// ---- TKVXCreateViewCommand -----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXCreateViewCommand)

TKVXCreateViewCommand::TKVXCreateViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AParent,
                                             const TKVXComponentInfo* AComponentInfo, const TPoint& APosition)
    : TKVXCustomModifyViewCommand(ADesigner, AParent), FComponentInfo(AComponentInfo), FPosition(APosition) {
  // The path kept by this command is the parent's, so View() means the parent in Redo and Undo.
  // FComponentInfo is a plain pointer and has to stay valid as long as the command can be redone.
  FName = Format(u"Create the \"%s\" view", {AComponentInfo->GetHint()});
}

void TKVXCreateViewCommand::Redo() { SelectAndNotify(FComponentInfo->CreateControl(View(), FPosition)); }

// Keeps no reference to the created view: it frees the parent's last child instead. That is the
// right one as long as later changes were undone first and a new view is added at the end. The
// parent is then selected.
void TKVXCreateViewCommand::Undo() {
  TKVXBaseControl* parent = View();
  if (parent->ControlCount() > 0) Free(parent->GetControl(parent->ControlCount() - 1));
  SelectAndNotify(parent);
}

// ---- TKVXMoveViewCommand -------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXMoveViewCommand)

TKVXMoveViewCommand::TKVXMoveViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AParent, int32_t AZOrder)
    : TKVXCustomModifyViewCommand(ADesigner) {
  TKVXBaseControl* view = View();
  // The walk starts at AParent itself, so it refuses the view as its own parent as well as any
  // view inside it.
  for (const TKVXBaseControl* parent = AParent; parent != nullptr; parent = parent->Parent())
    if (parent == view)
      throw EInvalidOperation(Format(u"The \"%s\" view cannot move into itself", {ViewDisplayName(view)}));
  FName = Format(u"Move \"%s\" to \"%s.%d\"", {ViewDisplayName(view), ViewDisplayName(AParent), AZOrder});
  // The target is stored as it will be once the view has left its old place, because taking the
  // view out can shift the indexes on the way to the new parent.
  WriteTarget(FData.get(), GetPathWithout(AParent, view), AZOrder);
}

// Gives the path to AView as if AExcluded were not there. With A, B and C under the root, the path
// to a first child of C is {2, 0}; without A it is {1, 0}. Leaving out a view that stands after
// AView's line changes nothing.
TKVXViewPath TKVXMoveViewCommand::GetPathWithout(const TKVXBaseControl* AView, const TKVXBaseControl* AExcluded) {
  TKVXViewPath path = GetPathToView(AView);
  // Only the level where the excluded view is a sibling of AView's line changes: the later
  // siblings there move up by one.
  int32_t level = static_cast<int32_t>(path.size()) - 1;
  for (const TKVXBaseControl* view = AView; view != nullptr && view->Parent() != nullptr;
       view = view->Parent(), --level) {
    // The two are siblings and the excluded one stands before, so this index is at least 1 and
    // cannot fall below zero.
    if (view->Parent() == AExcluded->Parent() && AExcluded->ZOrder() < view->ZOrder()) --path[level];
  }
  return path;
}

// A 16-bit count, that many 16-bit indexes, then the 32-bit position: the path {1, 0} with any
// position takes 10 bytes.
void TKVXMoveViewCommand::WriteTarget(TStream* AStream, const TKVXViewPath& AParentPath, int32_t AZOrder) const {
  AStream->WriteLittleEndian<uint16_t>(static_cast<uint16_t>(AParentPath.size()));
  for (uint16_t index : AParentPath) AStream->WriteLittleEndian<uint16_t>(index);
  AStream->WriteLittleEndian<int32_t>(AZOrder);
}

// Describes where the view stands now in the same form as a target, so a stored state and a new
// target are restored by the same code.
void TKVXMoveViewCommand::StoreState(TStream* AStream) {
  TKVXBaseControl* view = View();
  WriteTarget(AStream, GetPathWithout(view->Parent(), view), view->ZOrder());
}

void TKVXMoveViewCommand::RestoreState(TStream* AStream) {
  TKVXBaseControl* view = View();
  // Made at its stored length first; the loop then fills each element from the stream.
  TKVXViewPath parentPath(AStream->ReadLittleEndian<uint16_t>());
  for (uint16_t& index : parentPath) index = AStream->ReadLittleEndian<uint16_t>();
  const auto zOrder = AStream->ReadLittleEndian<int32_t>();
  // The path was taken without the view: it is followed the same way, the view left out.
  TKVXBaseControl* parent = Designer()->View();
  // Counts the children without the view being moved. Among A, the view and C, index 1 means C: A
  // is number 0 and the view is passed over. An index that matches no child leaves parent at
  // nullptr, and the remaining steps then find nothing either.
  for (uint16_t index : parentPath) {
    TKVXBaseControl* next = nullptr;
    for (int32_t i = 0, seen = 0; parent != nullptr && i < parent->ControlCount(); ++i) {
      TKVXBaseControl* child = parent->GetControl(i);
      if (child == view) continue;
      if (seen++ == index) {
        next = child;
        break;
      }
    }
    parent = next;
  }
  // Checked before anything is moved, so a path that leads nowhere leaves the view in its place.
  if (parent == nullptr)
    throw EInvalidArgument(Format(u"The view path \"%s\" leads to no view", {PathToText(parentPath)}));
  if (view->Parent() != parent) view->SetParent(parent);
  // Comes after the change of parent, since the position counts among the new parent's children.
  view->SetZOrder(zOrder);
  // The command finds its view by path alone, and the move has just changed that path. Without
  // this the next run would look in the old place.
  FPath = GetPathToView(view);
  SelectAndNotify(view);
}

// ---- TKVXCreateSpecialViewCommand ----------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXCreateSpecialViewCommand)

TKVXCreateSpecialViewCommand::TKVXCreateSpecialViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AParent,
                                                           TClass AClass, const UnicodeString& AName)
    : TKVXCustomModifyViewCommand(ADesigner, AParent), FClass(AClass), FViewName(AName) {
  // As with the other create command, the stored path is the parent's.
  FName = Format(u"Create the \"%s\" view", {AName});
}

// Each Redo makes a new object from the class and the name, so nothing has to be kept of the one
// an Undo freed.
void TKVXCreateSpecialViewCommand::Redo() { SelectAndNotify(TKVXBaseControl::Create(FClass, View(), FViewName)); }

void TKVXCreateSpecialViewCommand::Undo() {
  TKVXBaseControl* parent = View();
  // The created view is taken to be the parent's last child, which holds when everything done
  // after Redo has been undone first.
  if (parent->ControlCount() > 0) Free(parent->GetControl(parent->ControlCount() - 1));
  SelectAndNotify(parent);
}

// ---- TKVXCloneViewCommand ------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXCloneViewCommand)

TKVXCloneViewCommand::TKVXCloneViewCommand(TKVXDesignDesktop* ADesigner) : TKVXCustomModifyViewCommand(ADesigner) {
  FName = Format(u"Clone the \"%s\" view", {ViewDisplayName(View())});
}

// Makes the copy by writing a structure snapshot of the view and loading it into a new view of the
// same class and parent. The snapshot is taken anew on each Redo, so the clone shows the view as
// it is then.
void TKVXCloneViewCommand::Redo() {
  TKVXBaseControl* view = View();
  if (view->Parent() == nullptr) throw EInvalidOperation(u"The root view cannot be cloned");
  // FData is only a buffer during Redo. It may still hold the snapshot of a Redo that failed, so
  // it is emptied first.
  FData->Clear();
  WriteViewSnapshot(view, FData.get(), KVXSnapshotStructure, KVXStoreAll);
  TKVXBaseControl* clone = TKVXBaseControl::Create(view->ClassType(), view->Parent(), u"");
  try {
    FData->SetPosition(0);
    ReadViewSnapshot(clone, FData.get());
  } catch (...) {
    // A clone that could not be filled is removed again, so a failed Redo leaves no extra child
    // behind.
    Free(clone);
    throw;
  }
  // Undo needs no data, so the snapshot does not stay in memory with the command.
  FData->Clear();
  SelectAndNotify(clone);
}

// The path still leads to the original, since a clone added at the end does not shift it. The
// clone is found as the parent's last child, and the original is selected again.
void TKVXCloneViewCommand::Undo() {
  TKVXBaseControl* view = View();
  TKVXBaseControl* parent = view->Parent();
  Free(parent->GetControl(parent->ControlCount() - 1));
  SelectAndNotify(view);
}

// ---- TKVXDeleteViewCommand -----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDeleteViewCommand)

TKVXDeleteViewCommand::TKVXDeleteViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AView)
    : TKVXCustomModifyViewCommand(ADesigner, AView) {
  // Undo needs a parent to put the view back into, and the root has none. The refusal also
  // guarantees that FPath is not empty, which Undo relies on when it takes the last index.
  if (AView->Parent() == nullptr) throw EInvalidOperation(u"The root view cannot be deleted");
  FName = Format(u"Delete the \"%s\"", {ViewDisplayName(AView)});
  // The order is name, class name, snapshot: Undo needs the first two to create the view before it
  // can load the third.
  WriteShortString(FData.get(), AView->Name(), u"view ID");
  WriteShortString(FData.get(), AView->ClassName(), u"class name");
  // The snapshot is taken once, here, and Redo does not renew it. The command therefore has to be
  // made while the view is in the state that Undo should bring back.
  WriteViewSnapshot(AView, FData.get(), KVXSnapshotStructure, KVXStoreAll);
}

void TKVXDeleteViewCommand::Redo() {
  TKVXBaseControl* view = View();
  TKVXBaseControl* parent = view->Parent();
  // A subtree goes child first while its top view stays selected: only the command that takes the
  // selection away moves it (and its undo alone gives it back), so the whole step undone ends with
  // the selection it started with.
  FHadSelection = false;
  // Climbs from the selected view to the root, so the flag is also set when the selection lies
  // somewhere inside the view being deleted.
  for (auto* selected = Cast<TKVXBaseControl>(Designer()->SelectedObject()); selected != nullptr;
       selected = selected->Parent())
    FHadSelection = FHadSelection || selected == view;
  // The next sibling takes the selection, else the previous one, else the parent. Of three
  // children, deleting number 1 selects number 2, deleting number 2 selects number 1, and deleting
  // an only child selects the parent.
  const int32_t index = view->ZOrder();
  TKVXBaseControl* neighbour = index + 1 < parent->ControlCount() ? parent->GetControl(index + 1)
                               : index > 0                        ? parent->GetControl(index - 1)
                                                                  : parent;
  // The selection moves away while the view still exists. When it was elsewhere, the same object
  // is selected again and the call serves for the notification.
  SelectAndNotify(FHadSelection ? neighbour : Cast<TKVXBaseControl>(Designer()->SelectedObject()));
  Free(view);
}

void TKVXDeleteViewCommand::Undo() {
  // An earlier Undo left the position at the end, so each run starts again from the front.
  FData->SetPosition(0);
  const UnicodeString id = zrStreamReadString(FData.get());
  const UnicodeString className = zrStreamReadString(FData.get());
  // A drop of 1 makes the path end at the parent, which is all of it that still exists.
  TKVXBaseControl* view = TKVXBaseControl::Create(FindClass(className), FindViewByPath(FPath, 1), id);
  try {
    // The last index of the path is the place the view had among its siblings. Putting it back
    // there makes the paths held by older commands lead to the right views again.
    view->SetZOrder(FPath.back());
    ReadViewSnapshot(view, FData.get());
  } catch (...) {
    // A view that could not be loaded goes again, so a failed Undo does not leave a half-restored
    // one.
    Free(view);
    throw;
  }
  SelectAndNotify(FHadSelection ? view : Cast<TKVXBaseControl>(Designer()->SelectedObject()));
}

// ---- TKVXPasteCommand ----------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXPasteCommand)

TKVXPasteCommand::TKVXPasteCommand(TKVXDesignDesktop* ADesigner, TStream* AStream)
    : TKVXCustomModifyViewCommand(ADesigner) {
  // Takes a copy of the whole stream, wherever the caller left its position.
  AStream->SetPosition(0);
  FData->CopyFrom(AStream, AStream->Size());
  FData->SetPosition(0);
  // The two header bytes are read ahead because StoreState must later save the same kind of
  // snapshot that the paste overwrites. Then the stream is rewound, since ReadViewSnapshot expects
  // the header too.
  FMode = FData->ReadLittleEndian<uint8_t>();
  FOptions = FData->ReadLittleEndian<uint8_t>();
  FData->SetPosition(0);
  FName = Format(FMode == KVXSnapshotStructure ? u"Paste structure to \"%s\"" : u"Paste attributes to \"%s\"",
                 {ViewDisplayName(View())});
}

// An exchange: the view's present state is saved, the held snapshot is loaded, and the saved state
// becomes the held one. Run again, it goes the other way.
void TKVXPasteCommand::Undo() {
  TOwned<TMemoryStream> current = MakeOwned<TMemoryStream>();
  StoreState(current.get());
  FData->SetPosition(0);
  try {
    RestoreState(FData.get());
  } catch (...) {
    // The view may hold part of the pasted snapshot (in structure mode its children are gone):
    // it gets back what it held a moment ago.
    current->SetPosition(0);
    RestoreState(current.get());
    throw;
  }
  // Only reached on success. After a failure FData still holds the snapshot, so the command can be
  // tried again.
  FData = std::move(current);
}

// Uses the pasted snapshot's mode and options, so an attribute paste saves properties only and a
// structure paste saves the children too.
void TKVXPasteCommand::StoreState(TStream* AStream) { WriteViewSnapshot(View(), AStream, FMode, FOptions); }

void TKVXPasteCommand::RestoreState(TStream* AStream) { ReadViewSnapshot(View(), AStream); }

// ---- TKVXModifyFileCommand -----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyFileCommand)

TKVXModifyFileCommand::TKVXModifyFileCommand(TKVXSkinFiles* AFiles, std::u16string_view AFileName)
    : FFiles(AFiles), FFileName(AFileName) {
  FName = Format(u"Modify the \"%s\" file", {TKVXSkinFiles::ArchiveName(FFileName)});
  // Holds the file as it is at this moment, so the command has to be made before the file is
  // changed.
  StoreState(FData.get());
}

// Two bytes for each UTF-16 unit of the file name, on top of the inherited size.
int32_t TKVXModifyFileCommand::GetSize() const {
  return inherited::GetSize() + 2 * static_cast<int32_t>(FFileName.size());
}

// Compares the file as it is now with the one held, both in the form StoreState writes. As that
// form starts with a presence byte, a file that has appeared or gone counts as different even if
// it is empty. The cast only removes const: StoreState changes nothing in the command.
bool TKVXModifyFileCommand::FileDiffers() const {
  TMemoryStream now;
  const_cast<TKVXModifyFileCommand*>(this)->StoreState(&now);
  // The sizes are compared first, so memcmp only sees buffers of equal length.
  return now.Size() != FData->Size() ||
         std::memcmp(now.Memory(), FData->Memory(), static_cast<size_t>(now.Size())) != 0;
}

// One byte tells whether the file exists and the content follows it. A missing file is the single
// byte 0, an empty one the single byte 1.
void TKVXModifyFileCommand::StoreState(TStream* AStream) {
  TMemoryStream* file = nullptr;
  const bool exists = FFiles->TryGetValue(FFileName, file);
  AStream->WriteLittleEndian<uint8_t>(exists ? 1 : 0);
  if (exists) AStream->WriteBuffer(file->Memory(), file->Size());
}

void TKVXModifyFileCommand::RestoreState(TStream* AStream) {
  // The file did not exist when this state was taken, so restoring it means removing the file.
  if (AStream->ReadLittleEndian<uint8_t>() == 0) {
    FFiles->Remove(FFileName);
    return;
  }
  TMemoryStream* file = FFiles->New(FFileName);
  file->CopyFrom(AStream, AStream->Size() - AStream->Position());
  // Copying leaves the position at the end, so it is set back for whoever reads the file next.
  file->SetPosition(0);
}

// ---- TKVXHistoryBasedSkinFiler -------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXHistoryBasedSkinFiler)

TKVXHistoryBasedSkinFiler::TKVXHistoryBasedSkinFiler(TKVXSkinProject* AProject, TKVXViewLayout AViewLayout)
    : TKVXSkinFiler(AProject->Skin(), AViewLayout), FHistory(AProject->History()) {}

void TKVXHistoryBasedSkinFiler::SaveViewSchema(std::u16string_view AName, TZRLXMLDocument* ASchema,
                                               TKVXViewLayout AViewLayout) {
  // The command takes the file as it is now; the plain filer then writes it (or leaves it as it was
  // when it raises). Only a real change becomes a step of the history: an unchanged file recorded
  // would make an undo restore what is there already.
  const UnicodeString fileName = GetFileName(AName, AViewLayout);
  // A file on this list is neither written nor recorded.
  if (FUnchangedFiles.contains(fileName)) return;
  TOwned<TKVXModifyFileCommand> command = MakeOwned<TKVXModifyFileCommand>(Skin()->Files(), fileName);
  // A second copy of the file as it was, for when the history cannot take the change.
  TOwned<TKVXModifyFileCommand> before = MakeOwned<TKVXModifyFileCommand>(Skin()->Files(), fileName);
  inherited::SaveViewSchema(AName, ASchema, AViewLayout);
  // Both commands are simply dropped here, so saving a view without changes adds nothing to the
  // history or the count.
  if (!command->FileDiffers()) return;
  try {
    // The command is given away with this call and can no longer be used below, which is why the
    // catch block has a copy of its own.
    FHistory->Run(command.release());
  } catch (...) {
    // A change the history does not hold could never be undone: the file goes back.
    before->Undo();
    throw;
  }
  // Counted only once the history has accepted the change.
  ++FFilesChanged;
}

TOwned<TKVXBaseControl> TKVXHistoryBasedSkinFiler::LoadView(std::u16string_view AViewName,
                                                            TKVXActivityController* AController,
                                                            TKVXViewLayout& AViewLayout) {
  return LoadViewFromSchema(this, AViewName, AController, AViewLayout);
}

void TKVXHistoryBasedSkinFiler::SaveView(std::u16string_view AViewName, TKVXBaseControl* AView) {
  SaveViewToSchema(this, AViewName, AView);
}

// ---- TKVXModifyImageCommand ----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyImageCommand)

TKVXModifyImageCommand::TKVXModifyImageCommand(TKVXSmartImage* AImageProperty, TGraphic* AImage)
    : FImage(AImageProperty) {
  // The new image goes through a TSmartPicture so that FData gets the form that FImage loads. An
  // empty one leaves no bytes, which RestoreState takes as "clear".
  TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
  picture->Assign(AImage);
  if (!picture->Empty()) picture->SaveToStream(FData.get());
}

void TKVXModifyImageCommand::StoreState(TStream* AStream) {
  // An empty picture has no PNG form: it is no bytes.
  if (!FImage->Empty()) FImage->SaveToStream(AStream);
}

void TKVXModifyImageCommand::RestoreState(TStream* AStream) {
  if (MoreDataFollows(AStream))
    FImage->LoadFromStream(AStream);
  else
    FImage->Clear();
}

// ---- TKVXAddSharedColorCommand -------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXAddSharedColorCommand)

TKVXAddSharedColorCommand::TKVXAddSharedColorCommand(TKVXSkinColorPalette* AColors, const UnicodeString& AName,
                                                     const Variant& AValue, int32_t AOpacity)
    : FColors(AColors), FColorName(AName), FValue(AValue), FOpacity(AOpacity) {
  FName = Format(u"Add the \"%s\" as shared color", {AName});
}

void TKVXAddSharedColorCommand::Redo() {
  // Without this check Undo, which removes by name, could take away a colour that was there before
  // the command.
  if (FColors->ContainsKey(FColorName))
    throw EInvalidOperation(Format(u"The shared color \"%s\" exists already", {FColorName}));
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
  color->SetValue(FValue);
  color->SetOpacity(FOpacity);
  // Released only after Add has returned: if it raises, the colour is still owned here and freed.
  FColors->Add(FColorName, color.get());
  color.release();
}

void TKVXAddSharedColorCommand::Undo() { FColors->Remove(FColorName); }

// ---- TKVXModifyColorsCommand ---------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyColorsCommand)

TKVXModifyColorsCommand::TKVXModifyColorsCommand(TKVXSkinColorPalette* ATarget, const TKVXSkinColorPalette* ASource)
    : FTarget(ATarget), FColors(ASource->Clone()) {}

// An estimate of 16 bytes a colour: ten colours add 160.
int32_t TKVXModifyColorsCommand::GetSize() const { return inherited::GetSize() + 16 * FColors->Count(); }

// An exchange: the held colours go into the palette and the palette's former ones are held
// instead. The command starts with the new colours, so its first run applies them and the next
// brings the old ones back. The target object stays the same; only its content changes.
void TKVXModifyColorsCommand::Undo() {
  TOwned<TKVXSkinColorPalette> current = FTarget->Clone();
  FTarget->Assign(FColors.get());
  FColors = std::move(current);
}

// ---- TKVXModifySkinDetails -----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifySkinDetails)

TKVXModifySkinDetails::TKVXModifySkinDetails(TKVXSkin* ASkin) : FSkin(ASkin), FDetails(ASkin->Details()->Clone()) {
  // The details are cloned as they are now, so the command has to be made before they are edited.
  // The colours command is the reverse and starts with the new content.
  FName = u"Modify theme details";
}

// The present details are copied before Assign overwrites them, then kept for the way back.
void TKVXModifySkinDetails::Undo() {
  TOwned<TKVXSkinDetails> current = FSkin->Details()->Clone();
  FSkin->Details()->Assign(FDetails.get());
  FDetails = std::move(current);
}

// ---- TKVXSwitchToViewCommand ---------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSwitchToViewCommand)

TKVXSwitchToViewCommand::TKVXSwitchToViewCommand(const UnicodeString& AViewName, TKVXViewLayout AViewLayout)
    : FViewName(AViewName), FViewLayout(AViewLayout) {
  FName = Format(u"Switch to the \"%s\" view", {AViewName});
}

// Asks for the current view before switching and remembers it only afterwards. If the switch
// raises, the command still names its target and can be run again.
void TKVXSwitchToViewCommand::Undo() {
  UnicodeString viewName;
  TKVXViewLayout viewLayout = vlDefault;
  GetCurrentView(viewName, viewLayout);
  DoSwitchToView(FViewName, FViewLayout);
  FViewName = viewName;
  FViewLayout = viewLayout;
}

// ---- Theme commands ------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXCustomThemeCommand)
ZRL_IMPLEMENT_CLASS(TKVXSwitchToThemeCommand)
ZRL_IMPLEMENT_CLASS(TKVXAddThemeCommand)
ZRL_IMPLEMENT_CLASS(TKVXDeleteThemeCommand)
ZRL_IMPLEMENT_CLASS(TKVXChangeThemeNameCommand)
ZRL_IMPLEMENT_CLASS(TKVXChangeThemeColorationModeCommand)
ZRL_IMPLEMENT_CLASS(TKVXChangeThemePurposeCommand)

TKVXCustomThemeCommand::TKVXCustomThemeCommand(TKVXSkin* ASkin, const UnicodeString& AThemeName)
    : FSkin(ASkin), FThemeName(AThemeName) {}

// For commands that cannot go on without the theme; the purpose command looks its themes up itself
// and passes over a missing one.
TKVXSkinTheme* TKVXCustomThemeCommand::ThemeNamed(const UnicodeString& AName) const {
  TKVXSkinTheme* theme = FSkin->Themes()->Find(AName);
  if (theme == nullptr) throw EInvalidOperation(Format(u"There is no \"%s\" theme", {AName}));
  return theme;
}

TKVXSwitchToThemeCommand::TKVXSwitchToThemeCommand(TKVXSkin* ASkin, const UnicodeString& AThemeName)
    : TKVXCustomThemeCommand(ASkin, AThemeName) {
  FName = Format(u"Switch to the \"%s\" theme", {AThemeName});
}

// Makes the held theme active and then holds the one that was active. With A active and B held,
// the first run gives B active and A held, and the next turns that round. A missing theme raises
// before anything changes.
void TKVXSwitchToThemeCommand::Undo() {
  TKVXSkinTheme* theme = ThemeNamed(FThemeName);
  const UnicodeString previous = FSkin->Theme()->Name;
  FSkin->SetTheme(theme);
  FThemeName = previous;
}

// The added name is kept apart, because FThemeName changes to the former theme's name as soon as
// the switch is done.
TKVXAddThemeCommand::TKVXAddThemeCommand(TKVXSkin* ASkin, const UnicodeString& AThemeName)
    : TKVXSwitchToThemeCommand(ASkin, AThemeName), FAddedName(AThemeName) {
  FName = Format(u"Add the \"%s\" theme based on the \"%s\" theme", {AThemeName, ASkin->Theme()->Name});
}

void TKVXAddThemeCommand::Redo() {
  // The new theme is based on the one that is active now, so this has to come before the switch.
  FSkin->Themes()->Add(FAddedName, FSkin->Theme()->Name);
  try {
    inherited::Undo();
  } catch (...) {
    // If the switch fails, the theme just added goes again, so that a later Redo does not find it
    // in the list.
    FSkin->Themes()->Delete(FAddedName);
    throw;
  }
}

void TKVXAddThemeCommand::Undo() {
  // Goes back to the former theme first, so that the added one is no longer active when it is
  // deleted.
  inherited::Undo();
  FSkin->Themes()->Delete(FAddedName);
}

TKVXDeleteThemeCommand::TKVXDeleteThemeCommand(TKVXSkin* ASkin, const UnicodeString& AThemeName)
    : TKVXSwitchToThemeCommand(ASkin, AThemeName) {
  // Only the active theme is accepted, which fits Undo: it ends by making the restored theme
  // active.
  if (ASkin->Theme() == nullptr || !TKVXSkinThemes::SameName(ASkin->Theme()->Name, AThemeName))
    throw EInvalidOperation(Format(u"Only the active theme can be deleted, not \"%s\"", {AThemeName}));
  FName = Format(u"Delete the \"%s\" theme", {AThemeName});
}

// The files are collected by Redo, so the size grows once the theme has been deleted.
int32_t TKVXDeleteThemeCommand::GetSize() const {
  int32_t size = inherited::GetSize();
  for (const TKVXModifyFileCommand* file : FFiles) size += file->GetSize();
  return size;
}

void TKVXDeleteThemeCommand::Redo() {
  TKVXSkinTheme* theme = ThemeNamed(FThemeName);
  // The theme's files as the skin holds them now (the active theme's palette and pictures written).
  FSkin->Flush();
  // The theme, its place in the list and its files are all recorded before the deletion, as the
  // original object cannot be relied on after it.
  FTheme = theme->Clone();
  FIndex = FSkin->Themes()->IndexOf(theme);
  // Redo can run again after an Undo, and it then collects the files afresh instead of adding to
  // the old ones.
  FFiles.Clear();
  // The preview goes with the theme as well: it is kept with the other three.
  for (const UnicodeString* name :
       {&theme->LogoFileName, &theme->TextureFileName, &theme->XmlFileName, &theme->PreviewFileName})
    if (!name->empty()) FFiles.Add(MakeOwned<TKVXModifyFileCommand>(FSkin->Files(), *name).release());
  FSkin->Themes()->Delete(FThemeName);
}

// The order is files, then the theme's entry, then activation, so each step finds what it refers
// to already in place.
void TKVXDeleteThemeCommand::Undo() {
  // Each file command puts back the file it held, or removes it when it was missing.
  for (TKVXModifyFileCommand* file : FFiles) file->Undo();
  // Back where it stood in the list, which the theme lists and the saved skin show in that order.
  TKVXSkinTheme* theme = FSkin->Themes()->Insert(FIndex, FTheme->Name);
  // Insert gets only the place and the name; the remaining values come from the clone.
  theme->Assign(FTheme.get());
  FSkin->SetTheme(theme);
}

TKVXChangeThemeNameCommand::TKVXChangeThemeNameCommand(TKVXSkin* ASkin, const UnicodeString& ANewName)
    : TKVXCustomThemeCommand(ASkin, ANewName) {
  FName = Format(u"Rename theme to \"%s\"", {ANewName});
}

// Exchanges the active theme's name with the held one, so running it again restores the former
// name. It works on whichever theme is active when it runs. Both checks come before the change, so
// a refused name alters nothing.
void TKVXChangeThemeNameCommand::Undo() {
  TKVXSkinTheme* theme = FSkin->Theme();
  TKVXSkinThemes::CheckName(FThemeName);
  // A match with the theme itself is no conflict; only another theme of that name is.
  if (TKVXSkinTheme* other = FSkin->Themes()->Find(FThemeName); other != nullptr && other != theme)
    throw EInvalidOperation(Format(u"There is a \"%s\" theme already", {other->Name}));
  const UnicodeString previous = theme->Name;
  theme->Name = FThemeName;
  FThemeName = previous;
}

TKVXChangeThemeColorationModeCommand::TKVXChangeThemeColorationModeCommand(TKVXSkin* ASkin, uint8_t AMode,
                                                                           const UnicodeString& AThemeName)
    : TKVXCustomThemeCommand(ASkin, AThemeName), FMode(AMode) {
  FName = Format(u"Change the \"%s\" theme coloration mode to \"%s\"", {AThemeName, ModeText(AMode)});
}

// Text for the command's name only. A mode without a word of its own, such as 3, appears as its
// number.
UnicodeString TKVXChangeThemeColorationModeCommand::ModeText(uint8_t AMode) {
  switch (AMode) {
    case 255: return u"default";
    case 0: return u"disabled";
    case 1: return u"accent";
    case 2: return u"modern";
    default: return IntToStr(AMode);
  }
}

// One exchange serves both directions: with mode 0 in the theme and 2 held, the theme gets 2 and
// the command keeps 0 for the way back.
void TKVXChangeThemeColorationModeCommand::Undo() {
  TKVXSkinTheme* theme = ThemeNamed(FThemeName);
  std::swap(theme->ColorationMode, FMode);
}

TKVXChangeThemePurposeCommand::TKVXChangeThemePurposeCommand(TKVXSkin* ASkin, TKVXSkinThemePurpose APurpose,
                                                             const UnicodeString& AThemeName)
    : TKVXCustomThemeCommand(ASkin, AThemeName), FPurpose(APurpose) {
  // Indexed by the purpose's value, so the order of the texts has to follow the order of the
  // enumeration.
  static constexpr const char16_t* kModes[] = {u"no", u"day", u"night"};
  FName = Format(u"Set the \"%s\" theme as default for %s mode", {AThemeName, UnicodeString(kModes[APurpose])});
  TKVXSkinTheme* theme = ASkin->Themes()->Find(AThemeName);
  // The former purposes are noted here and not when Redo runs, so the themes must not change
  // purpose between making the command and running it.
  if (theme != nullptr) FPreviousPurpose = theme->Purpose;
  // No purpose is no one theme's to lose.
  if (TKVXSkinTheme* other = APurpose != ttNone ? ASkin->Themes()->Find(APurpose) : nullptr;
      other != nullptr && other != theme)
    FOtherThemeName = other->Name;
}

// Takes the purpose from the theme that had it before giving it to the new one. With A as the day
// theme and B chosen for day, A ends with no purpose and B with day. A theme that is no longer
// there is passed over without an error.
void TKVXChangeThemePurposeCommand::Redo() {
  TKVXSkinThemes* themes = FSkin->Themes();
  if (TKVXSkinTheme* other = FOtherThemeName.empty() ? nullptr : themes->Find(FOtherThemeName)) other->Purpose = ttNone;
  if (TKVXSkinTheme* theme = themes->Find(FThemeName)) theme->Purpose = FPurpose;
}

// Returns the purpose to the theme that lost it, and gives the command's own theme back what it
// had. It is no exchange: the values fixed in the constructor serve every Undo and Redo.
void TKVXChangeThemePurposeCommand::Undo() {
  TKVXSkinThemes* themes = FSkin->Themes();
  if (TKVXSkinTheme* other = FOtherThemeName.empty() ? nullptr : themes->Find(FOtherThemeName)) other->Purpose = FPurpose;
  if (TKVXSkinTheme* theme = themes->Find(FThemeName)) theme->Purpose = FPreviousPurpose;
}

// ---- Named actions -------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXEditRepositoryAction)
ZRL_IMPLEMENT_CLASS(TKVXSaveChangesAction)
ZRL_IMPLEMENT_CLASS(TKVXDeleteViewAction)
ZRL_IMPLEMENT_CLASS(TKVXEditThemeSettingsAction)

TKVXEditRepositoryAction::TKVXEditRepositoryAction() { SetName(u"Edit the repository"); }

TKVXSaveChangesAction::TKVXSaveChangesAction() { SetName(u"Save View"); }

TKVXDeleteViewAction::TKVXDeleteViewAction(TKVXBaseControl* AView) {
  // The text is made now and the view is not kept, so the action can still be shown by name after
  // the view is gone.
  SetName(Format(u"Delete the \"%s\"", {ViewDisplayName(AView)}));
}

TKVXEditThemeSettingsAction::TKVXEditThemeSettingsAction() { SetName(u"Edit the theme settings"); }
