/*
 * Registers the enumerators' names for type information, in each enum's order of declaration.
 */
#include "Platform/Classes/Alignment.h"

ZRL_IMPLEMENT_ENUM(TAnchorKind, u"akLeft", u"akTop", u"akRight", u"akBottom")
ZRL_IMPLEMENT_ENUM(TAlignment, u"taLeftJustify", u"taRightJustify", u"taCenter")
ZRL_IMPLEMENT_ENUM(TVerticalAlignment, u"taAlignTop", u"taAlignBottom", u"taVerticalCenter")
