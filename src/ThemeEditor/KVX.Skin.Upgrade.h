#pragma once
// Lifting skins stored by older editors to the current format. A chain of steps, each bringing the
// project's files to one version: it renames views, adds bindings, changes element classes, copies
// or removes whole files and adds palette entries, all on the in-memory container. Nothing reaches
// the disk until the user saves.
//
// A step holds no state: its operations are virtual methods of one constant object of its class,
// which stands for the class (as a class reference would). The converter keeps the steps in the
// order they were registered and never makes one per call.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Files.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

class TKVXSkin;

class TKVXSkinConverterCore : public TObject {
  ZRL_CLASS(TKVXSkinConverterCore, TObject)
 public:
  // The version the step produces.
  virtual int32_t GetVersion() const = 0;
  // The files' change, then the skin's version becomes the step's.
  virtual void Upgrade(TKVXSkin* ASkin) const;
  // The step's change of the project's files: every ".xml" entry (any letter case) in name order is
  // read as an XML document, changed by the document change and written back as XML text in the
  // default layout. An entry that holds no XML raises EKVXSkinContentError before any entry is
  // changed; one that the XML reader cannot read raises its error, and entries already rewritten
  // stay so.
  virtual void Upgrade(TKVXSkinFiles* AFiles) const;
  // The change of one XML document, the container entry AFileName.
  virtual void Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const = 0;
};

// The step, standing for its class.
using TKVXSkinConverterClass = const TKVXSkinConverterCore*;

// Renames the views of the old screens and binds them to the player's data and states.
class TKVXSkinConverter2700To2800 final : public TKVXSkinConverterCore {
  ZRL_CLASS(TKVXSkinConverter2700To2800, TKVXSkinConverterCore)
 public:
  static TKVXSkinConverterClass Class() noexcept;
  using TKVXSkinConverterCore::Upgrade;
  int32_t GetVersion() const override { return 2800; }
  // Only view schemas (entries under "views\"): the skin's and the themes' files hold colours,
  // themes, glyphs and variables whose names may equal an old view name.
  void Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const override;
};

// Gives the file dialog a banner row made from its item row, and the palettes a tint for controls.
class TKVXSkinConverter2850To2900 final : public TKVXSkinConverterCore {
  ZRL_CLASS(TKVXSkinConverter2850To2900, TKVXSkinConverterCore)
 public:
  static TKVXSkinConverterClass Class() noexcept;
  using TKVXSkinConverterCore::Upgrade;
  int32_t GetVersion() const override { return 2900; }
  // Copies every "filedialog.files.item.xml" into "filedialog.files.banner.xml" of its folder, then
  // the XML pass.
  void Upgrade(TKVXSkinFiles* AFiles) const override;
  void Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const override;
};

// The file dialog's list sorts by dragging, its rows become playlist rows, and the sleep timer can
// stop at the end of the queue.
class TKVXSkinConverter2900To3000 final : public TKVXSkinConverterCore {
  ZRL_CLASS(TKVXSkinConverter2900To3000, TKVXSkinConverterCore)
 public:
  static TKVXSkinConverterClass Class() noexcept;
  using TKVXSkinConverterCore::Upgrade;
  int32_t GetVersion() const override { return 3000; }
  void Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const override;
};

// The sleep timer's screen is gone; the navigator gets its own list and the balance its title.
class TKVXSkinConverter3000To3200 final : public TKVXSkinConverterCore {
  ZRL_CLASS(TKVXSkinConverter3000To3200, TKVXSkinConverterCore)
 public:
  static TKVXSkinConverterClass Class() noexcept;
  using TKVXSkinConverterCore::Upgrade;
  int32_t GetVersion() const override { return 3200; }
  // Removes every entry whose name ends with "sleepTimer.xml" (any case), then the XML pass.
  void Upgrade(TKVXSkinFiles* AFiles) const override;
  void Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const override;
};

// The registry of steps and the conversion. Main thread only.
class TKVXSkinConverter : public TObject {
  ZRL_CLASS(TKVXSkinConverter, TObject)
 public:
  // Appends a step; the skin model's start registers the steps in ascending order of version.
  static void RegisterStep(TKVXSkinConverterClass AStep);
  // Empties the registry (the skin model's end).
  static void UnregisterSteps() noexcept;
  static std::span<const TKVXSkinConverterClass> RegisteredSteps() noexcept;

  // The registered steps that lift AVersion towards ATargetVersion, in the order they run: each
  // step in registration order whose version is above the version reached so far and at most
  // ATargetVersion.
  static std::vector<TKVXSkinConverterClass> Steps(int32_t AVersion, int32_t ATargetVersion);
  // Runs those steps on AFiles and answers the version reached (AVersion when none applies).
  static int32_t Convert(TKVXSkinFiles* AFiles, int32_t AVersion, int32_t ATargetVersion);
};
