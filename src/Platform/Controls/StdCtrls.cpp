/*
 * Supplies the value names of the control enums to the type information, listed in the order the
 * header declares the values.
 */
#include "Platform/Controls/StdCtrls.h"

ZRL_IMPLEMENT_ENUM(TCheckBoxState, u"cbUnchecked", u"cbChecked", u"cbGrayed")
ZRL_IMPLEMENT_ENUM(TScrollBarKind, u"sbHorizontal", u"sbVertical")
ZRL_IMPLEMENT_ENUM(TScrollCode, u"scLineUp", u"scLineDown", u"scPageUp", u"scPageDown", u"scPosition", u"scTrack",
                   u"scTop", u"scBottom", u"scEndScroll")
ZRL_IMPLEMENT_ENUM(TScrollStyle, u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth")
