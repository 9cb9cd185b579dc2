/*
 * Gives the sample enumerations their value names and the sample classes their published
 * properties, pairing each property name with a getter and, where it can be written, a setter.
 * TSampleButton publishes no list of its own.
 */
#pragma once
// The class information of InspectedSample.h: one file of a program includes it.

#include "Support/InspectedSample.h"

// Names go in the order of the enumerators, so skBeta, value 1, takes the second.
ZRL_IMPLEMENT_ENUM(TSampleKind, u"skAlpha", u"skBeta", u"skGamma")
ZRL_IMPLEMENT_ENUM(TSampleEdge, u"seLeft", u"seTop", u"seRight", u"seBottom")
ZRL_IMPLEMENT_ENUM(TSampleWide, u"w0", u"w1", u"w2", u"w3", u"w4", u"w5", u"w6", u"w7", u"w8", u"w9", u"w10", u"w11",
                   u"w12", u"w13", u"w14", u"w15", u"w16", u"w17", u"w18", u"w19", u"w20", u"w21", u"w22", u"w23",
                   u"w24", u"w25", u"w26", u"w27", u"w28", u"w29", u"w30", u"w31", u"w32", u"w33", u"w34", u"w35",
                   u"w36", u"w37", u"w38", u"w39")

ZRL_IMPLEMENT_CLASS(TSampleInner)
ZRL_IMPLEMENT_CLASS(TSampleView)
ZRL_IMPLEMENT_CLASS(TSampleButton)
ZRL_IMPLEMENT_CLASS(TSampleOther)

inline void TSampleInner::PublishProperties(TClassPublisher<TSampleInner>& P) {
  // Repeats FSize's initial value; change both together.
  P.Property(u"Size", &TSampleInner::Size, &TSampleInner::SetSize).Default(3);
  P.Property(u"Color", &TSampleInner::Color, &TSampleInner::SetColor);
  P.Property(u"Next", &TSampleInner::Next, &TSampleInner::SetNext);
}

inline void TSampleView::PublishProperties(TClassPublisher<TSampleView>& P) {
  using V = TSampleView;
  P.Property(u"Caption", &V::Caption, &V::SetCaption);
  P.Property(u"Width", &V::Width, &V::SetWidth).Default(100);
  P.Property(u"Small", &V::Small, &V::SetSmall);
  // Starts at 5000000000, which does not fit in 32 bits.
  P.Property(u"Big", &V::Big, &V::SetBig);
  // Starts at 3000000000, above the signed 32-bit limit of 2147483647.
  P.Property(u"Count", &V::Count, &V::SetCount);
  P.Property(u"Ratio", &V::Ratio, &V::SetRatio);
  P.Property(u"Scale", &V::Scale, &V::SetScale);
  P.Property(u"Visible", &V::Visible, &V::SetVisible).Default(true);
  P.Property(u"Kind", &V::Kind, &V::SetKind).Default(skBeta);
  P.Property(u"Edges", &V::Edges, &V::SetEdges);
  P.Property(u"Wide", &V::Wide, &V::SetWide);
  P.Property(u"Color", &V::Color, &V::SetColor);
  P.Property(u"Background", &V::Background, &V::SetBackground);
  // SetFont copies into the view's own font by Assign, so the pointer Font returns stays the same.
  P.Property(u"Font", &V::Font, &V::SetFont);
  P.Property(u"Link", &V::Link, &V::SetLink);
  // Without a setter the nested object cannot be replaced, yet its own properties stay writable.
  P.Property(u"Inner", &V::Inner);
  P.Property(u"Title", &V::Title);
  P.Property(u"Secret", &V::Secret, &V::SetSecret).Stored(false);
  P.Event<TNotifyEvent>(u"OnChange");
}

inline void TSampleOther::PublishProperties(TClassPublisher<TSampleOther>& P) {
  // Shares name and type with TSampleView's Color but starts at a different value.
  P.Property(u"Color", &TSampleOther::Color, &TSampleOther::SetColor);
}
