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

namespace {
void WriteVariantTo(TStream* AStream, const Variant& AValue) {
  WriteVariant(AValue, [AStream](const void* ABuffer, size_t ACount) {
    AStream->WriteBuffer(ABuffer, static_cast<int64_t>(ACount));
  });
}

Variant ReadVariantFrom(TStream* AStream) {
  return ReadVariant(
      [AStream](void* ABuffer, size_t ACount) { AStream->ReadBuffer(ABuffer, static_cast<int64_t>(ACount)); });
}

bool MoreDataFollows(TStream* AStream) { return AStream->Position() < AStream->Size(); }

// The storing options of a snapshot's second byte.
TKVXStoringOptions OptionsOf(uint8_t AOptions) { return TKVXStoringOptions::FromOrdinal(AOptions); }

TKVXBaseControl* SelectedView(TKVXDesignDesktop* ADesigner) {
  auto* view = Cast<TKVXBaseControl>(ADesigner->SelectedObject());
  if (view == nullptr) throw EInvalidOperation(u"No view is selected");
  return view;
}
}  // namespace

// ---- View snapshots ------------------------------------------------------------------------------

void WriteViewSnapshot(TKVXBaseControl* AView, TStream* AStream, uint8_t AMode, uint8_t AOptions) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  TZRLXMLNode* root = document->Add("v");
  // The view writes into an empty skin of its own, so that nothing reaches the project.
  TOwned<TKVXSkin> scratch = MakeOwned<TKVXSkin>();
  TKVXSkinFiler filer(scratch.get(), vlDefault);
  const int32_t filesBefore = scratch->Files()->Count();
  if (AMode == KVXSnapshotStructure) {
    AView->Save(&filer, root);
  } else {
    filer.SetOptions(OptionsOf(AOptions));
    AView->SaveProperties(&filer, root);
  }
  // A view that keeps parts of itself in files of their own would lose them in a snapshot.
  if (scratch->Files()->Count() != filesBefore) throw EInvalidOperation(u"Something goes wrong");
  AStream->WriteLittleEndian<uint8_t>(AMode);
  AStream->WriteLittleEndian<uint8_t>(AOptions);
  document->SaveToStream(AStream, TZRLXMLDocumentFormatSettings::Binary());
}

void ReadViewSnapshot(TKVXBaseControl* AView, TStream* AStream) {
  const auto mode = AStream->ReadLittleEndian<uint8_t>();
  const auto options = AStream->ReadLittleEndian<uint8_t>();
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(AStream);
  const TZRLXMLNode* node = document->Nodes(0);
  if (node == nullptr) throw EReadError(u"The view snapshot holds no view");
  TOwned<TKVXSkin> scratch = MakeOwned<TKVXSkin>();
  TKVXSkinFiler filer(scratch.get(), vlDefault);
  if (mode == KVXSnapshotStructure) {
    while (AView->ControlCount() > 0) Free(AView->GetControl(AView->ControlCount() - 1));
  } else {
    filer.SetOptions(OptionsOf(options));
  }
  AView->Load(&filer, node);
}

// ---- TKVXCustomModifyViewCommand -----------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXCustomModifyViewCommand)

TKVXCustomModifyViewCommand::TKVXCustomModifyViewCommand(TKVXDesignDesktop* ADesigner)
    : TKVXCustomModifyViewCommand(ADesigner, SelectedView(ADesigner)) {}

TKVXCustomModifyViewCommand::TKVXCustomModifyViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AView)
    : FPath(GetPathToView(AView)), FDesigner(ADesigner) {}

int32_t TKVXCustomModifyViewCommand::GetSize() const { return inherited::GetSize() + 4; }

TKVXViewPath TKVXCustomModifyViewCommand::GetPathToView(const TKVXBaseControl* AView) {
  TKVXViewPath path;
  for (const TKVXBaseControl* view = AView; view != nullptr && view->Parent() != nullptr; view = view->Parent())
    path.insert(path.begin(), static_cast<uint16_t>(view->ZOrder()));
  return path;
}

UnicodeString TKVXCustomModifyViewCommand::PathToText(const TKVXViewPath& APath) {
  UnicodeString text;
  for (uint16_t index : APath) {
    if (!text.empty()) text += u'.';
    text += IntToStr(index);
  }
  return text;
}

TKVXBaseControl* TKVXCustomModifyViewCommand::FindViewByPath(const TKVXViewPath& APath, int32_t ADrop) const {
  TKVXBaseControl* view = FDesigner->View();
  const auto count = static_cast<int32_t>(APath.size()) - ADrop;
  for (int32_t i = 0; view != nullptr && i < count; ++i)
    view = APath[i] < view->ControlCount() ? view->GetControl(APath[i]) : nullptr;
  if (view == nullptr) throw EInvalidArgument(Format(u"The view path \"%s\" leads to no view", {PathToText(APath)}));
  return view;
}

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
  TObject* owner = ResolveProperty(propInfo);
  SetupStateProcs(owner, propInfo);
  StoreNewValue(APropValue);
}

UnicodeString TKVXModifyViewPropertyCommand::ValueText(const Variant& AValue) {
  if (AValue.VarType() == varDouble) {
    // The shortest text that reads back as the same Double, with "." whatever the user's locale.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue.AsDouble());
    return UnicodeString(buffer, result.ptr);
  }
  // Single gives its shortest text; integers, Cardinal colours included, their decimal digits.
  return VarToStr(AValue, TFormatSettings::Invariant());
}

TObject* TKVXModifyViewPropertyCommand::ResolveProperty(PPropInfo& APropInfo) const {
  TObject* owner = View();
  UnicodeString name = FPropPath;
  try {
    TRTTI::ResolvePath(owner, name, {mvPublished});
  } catch (const EPropertyError&) {
    throw EInvalidArgument(FPropPath);
  }
  APropInfo = TRTTI::GetPropInfo(owner, name, {mvPublished});
  // Objects and events have no value this command could hold.
  if (APropInfo == nullptr || APropInfo->PropType == nullptr || APropInfo->PropType->Kind == tkClass ||
      APropInfo->PropType->Kind == tkMethod)
    throw EInvalidArgument(FPropPath);
  return owner;
}

void TKVXModifyViewPropertyCommand::SetupStateProcs(TObject* AObject, PPropInfo APropInfo) {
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

void TKVXModifyViewPropertyCommand::StoreNewValue(const Variant& AValue) {
  FData->Clear();
  WriteVariantTo(FData.get(), AValue);
}

void TKVXModifyViewPropertyCommand::StoreState(TStream* AStream) {
  PPropInfo propInfo = nullptr;
  TObject* owner = ResolveProperty(propInfo);
  WriteVariantTo(AStream, TRTTI::GetPropValueAsVariant(owner, propInfo, false));
  switch (FExtra) {
    case TExtra::RectAll: {
      const TRect sides = static_cast<TZRLRect*>(owner)->Value();
      for (int32_t side : {sides.Left, sides.Top, sides.Right, sides.Bottom}) AStream->WriteLittleEndian<int32_t>(side);
      break;
    }
    case TExtra::SizeAll: {
      const TSize size = static_cast<TZRLSize*>(owner)->Value();
      AStream->WriteLittleEndian<int32_t>(size.cx);
      AStream->WriteLittleEndian<int32_t>(size.cy);
      break;
    }
    case TExtra::AutoSize: WriteViewSnapshot(View(), AStream, KVXSnapshotProperties, KVXStoreAll); break;
    case TExtra::None: break;
  }
}

void TKVXModifyViewPropertyCommand::RestoreState(TStream* AStream) {
  PPropInfo propInfo = nullptr;
  TObject* owner = ResolveProperty(propInfo);
  const Variant value = ReadVariantFrom(AStream);
  TKVXBaseControl* view = View();
  auto setProperty = [&] { TRTTI::SetPropValueAsVariant(owner, propInfo, value); };
  const bool extra = MoreDataFollows(AStream);
  switch (extra ? FExtra : TExtra::None) {
    // The sides come back as they were: "All" alone would read 0 for sides that differed.
    case TExtra::RectAll: {
      TRect sides;
      sides.Left = AStream->ReadLittleEndian<int32_t>();
      sides.Top = AStream->ReadLittleEndian<int32_t>();
      sides.Right = AStream->ReadLittleEndian<int32_t>();
      sides.Bottom = AStream->ReadLittleEndian<int32_t>();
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
  SelectAndNotify(view);
}

// ---- TKVXModifyPlaceInfo -------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyPlaceInfo)

TKVXModifyPlaceInfo::TKVXModifyPlaceInfo(TKVXDesignDesktop* ADesigner, TKVXPlaceInfo* ANewPlaceInfo)
    : TKVXCustomModifyViewCommand(ADesigner) {
  FName = Format(u"Modify \"%s\" place info", {ViewDisplayName(View())});
  WritePlaceInfo(ANewPlaceInfo, FData.get());
}

bool TKVXModifyPlaceInfo::Merge(TWQBHistoryCustomCommand* ACommand) {
  auto* other = Cast<TKVXModifyPlaceInfo>(ACommand);
  if (other == nullptr || other->Designer() != Designer() || other->Path() != Path()) return false;
  other->Execute();
  return true;
}

void TKVXModifyPlaceInfo::WritePlaceInfo(const TKVXPlaceInfo* APlaceInfo, TStream* AStream) {
  auto writeRect = [AStream](const TRect& R) {
    for (int32_t value : {R.Left, R.Top, R.Right, R.Bottom}) AStream->WriteLittleEndian<int32_t>(value);
  };
  writeRect(AnchorsToRect(APlaceInfo->Anchors()));
  writeRect(APlaceInfo->Margins()->Value());
  writeRect(AnchorsToRect(APlaceInfo->MarginsInPercents()));
  const TSize size = APlaceInfo->Size()->Value();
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
  FName = Format(u"Create the \"%s\" view", {AComponentInfo->GetHint()});
}

void TKVXCreateViewCommand::Redo() { SelectAndNotify(FComponentInfo->CreateControl(View(), FPosition)); }

void TKVXCreateViewCommand::Undo() {
  TKVXBaseControl* parent = View();
  if (parent->ControlCount() > 0) Free(parent->GetControl(parent->ControlCount() - 1));
  SelectAndNotify(parent);
}

// ---- TKVXModifyFileCommand -----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXModifyFileCommand)

TKVXModifyFileCommand::TKVXModifyFileCommand(TKVXSkinFiles* AFiles, std::u16string_view AFileName)
    : FFiles(AFiles), FFileName(AFileName) {
  FName = Format(u"Modify the \"%s\" file", {FFileName});
  StoreState(FData.get());
}

int32_t TKVXModifyFileCommand::GetSize() const {
  return inherited::GetSize() + 2 * static_cast<int32_t>(FFileName.size());
}

bool TKVXModifyFileCommand::FileDiffers() const {
  TMemoryStream now;
  const_cast<TKVXModifyFileCommand*>(this)->StoreState(&now);
  return now.Size() != FData->Size() ||
         std::memcmp(now.Memory(), FData->Memory(), static_cast<size_t>(now.Size())) != 0;
}

void TKVXModifyFileCommand::StoreState(TStream* AStream) {
  TMemoryStream* file = nullptr;
  const bool exists = FFiles->TryGetValue(FFileName, file);
  AStream->WriteLittleEndian<uint8_t>(exists ? 1 : 0);
  if (exists) AStream->WriteBuffer(file->Memory(), file->Size());
}

void TKVXModifyFileCommand::RestoreState(TStream* AStream) {
  if (AStream->ReadLittleEndian<uint8_t>() == 0) {
    FFiles->Remove(FFileName);
    return;
  }
  TMemoryStream* file = FFiles->New(FFileName);
  file->CopyFrom(AStream, AStream->Size() - AStream->Position());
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
  TOwned<TKVXModifyFileCommand> command = MakeOwned<TKVXModifyFileCommand>(Skin()->Files(), fileName);
  // A second copy of the file as it was, for when the history cannot take the change.
  TOwned<TKVXModifyFileCommand> before = MakeOwned<TKVXModifyFileCommand>(Skin()->Files(), fileName);
  inherited::SaveViewSchema(AName, ASchema, AViewLayout);
  if (!command->FileDiffers()) return;
  try {
    FHistory->Run(command.release());
  } catch (...) {
    // A change the history does not hold could never be undone: the file goes back.
    before->Undo();
    throw;
  }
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

// ---- Named actions -------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXEditRepositoryAction)
ZRL_IMPLEMENT_CLASS(TKVXSaveChangesAction)
ZRL_IMPLEMENT_CLASS(TKVXDeleteViewAction)
ZRL_IMPLEMENT_CLASS(TKVXEditThemeSettingsAction)

TKVXEditRepositoryAction::TKVXEditRepositoryAction() { SetName(u"Edit the repository"); }

TKVXSaveChangesAction::TKVXSaveChangesAction() { SetName(u"Save View"); }

TKVXDeleteViewAction::TKVXDeleteViewAction(TKVXBaseControl* AView) {
  SetName(Format(u"Delete the \"%s\"", {ViewDisplayName(AView)}));
}

TKVXEditThemeSettingsAction::TKVXEditThemeSettingsAction() { SetName(u"Edit the theme settings"); }
