#pragma once
// Objects for the property editors and the object inspector: a view publishing a property of every
// kind the inspector lists (texts, integers of several widths, floats, a Boolean, an enumeration,
// small and 40-element sets, alpha and plain colours, a font, a component reference, a nested
// object, read-only and never-stored properties), a descendant, another class, and a nested object
// that can point back at itself to make a cycle. Their class information is defined by
// InspectedSampleImpl.h, which one file of a program includes.

#include <cstdint>

#include "Platform/Classes/Component.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Sets.h"

enum TSampleKind : uint8_t { skAlpha, skBeta, skGamma };
ZRL_DECLARE_TYPE_INFO(TSampleKind);

enum TSampleEdge : uint8_t { seLeft, seTop, seRight, seBottom };
ZRL_DECLARE_TYPE_INFO(TSampleEdge);
using TSampleEdges = TSet<TSampleEdge, 8>;

// Forty elements: those from 32 up have no bit in a set's ordinal.
enum TSampleWide : uint8_t {};
ZRL_DECLARE_TYPE_INFO(TSampleWide);
using TSampleWideSet = TSet<TSampleWide, 64>;

// A nested object; Next may point anywhere, itself or its parent included.
class TSampleInner : public TPersistent {
  ZRL_CLASS(TSampleInner, TPersistent)
  ZRL_PUBLISHED(TSampleInner)

 public:
  int32_t Size() const { return FSize; }
  void SetSize(int32_t AValue) { FSize = AValue; }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }
  TSampleInner* Next() const { return FNext; }
  void SetNext(TSampleInner* AValue) { FNext = AValue; }

 private:
  int32_t FSize = 3;
  TAlphaColor FColor{0xFF00FF00u};
  TSampleInner* FNext = nullptr;
};

class TSampleView : public TComponent {
  ZRL_CLASS(TSampleView, TComponent)
  ZRL_PUBLISHED(TSampleView)

 public:
  explicit TSampleView(TComponent* AOwner) : TComponent(AOwner) {
    FFont->SetName(u"Segoe UI");
    FFont->SetSize(9);
  }

  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& AValue) { FCaption = AValue; }
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t AValue) { FWidth = AValue; }
  uint8_t Small() const { return FSmall; }
  void SetSmall(uint8_t AValue) { FSmall = AValue; }
  int64_t Big() const { return FBig; }
  void SetBig(int64_t AValue) { FBig = AValue; }
  uint32_t Count() const { return FCount; }
  void SetCount(uint32_t AValue) { FCount = AValue; }
  float Ratio() const { return FRatio; }
  void SetRatio(float AValue) { FRatio = AValue; }
  double Scale() const { return FScale; }
  void SetScale(double AValue) { FScale = AValue; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }
  TSampleKind Kind() const { return FKind; }
  void SetKind(TSampleKind AValue) { FKind = AValue; }
  TSampleEdges Edges() const { return FEdges; }
  void SetEdges(TSampleEdges AValue) { FEdges = AValue; }
  TSampleWideSet Wide() const { return FWide; }
  void SetWide(TSampleWideSet AValue) { FWide = AValue; }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }
  TColor Background() const { return FBackground; }
  void SetBackground(TColor AValue) { FBackground = AValue; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  TComponent* Link() const { return FLink; }
  void SetLink(TComponent* AValue) { FLink = AValue; }
  TSampleInner* Inner() const { return FInner.get(); }
  UnicodeString Title() const { return u"Sample"; }
  int32_t Secret() const { return FSecret; }
  void SetSecret(int32_t AValue) { FSecret = AValue; }

 private:
  UnicodeString FCaption = u"Hello";
  int32_t FWidth = 100;
  uint8_t FSmall = 7;
  int64_t FBig = 5000000000;
  uint32_t FCount = 3000000000u;
  float FRatio = 0.1f;
  double FScale = 1.5;
  bool FVisible = true;
  TSampleKind FKind = skBeta;
  TSampleEdges FEdges{seLeft, seRight};
  TSampleWideSet FWide;
  TAlphaColor FColor{0xFF102030u};
  TColor FBackground{0x00FF0000};
  TOwned<TFont> FFont = MakeOwned<TFont>();
  TComponent* FLink = nullptr;
  TOwned<TSampleInner> FInner = MakeOwned<TSampleInner>();
  int32_t FSecret = 1;
};

class TSampleButton : public TSampleView {
  ZRL_CLASS(TSampleButton, TSampleView)

 public:
  using TSampleView::TSampleView;
};

class TSampleOther : public TComponent {
  ZRL_CLASS(TSampleOther, TComponent)
  ZRL_PUBLISHED(TSampleOther)

 public:
  using TComponent::TComponent;
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }

 private:
  TAlphaColor FColor{0xFFFFFFFFu};
};
