#include "Platform/Classes/Alignment.h"

ZRL_IMPLEMENT_ENUM(TAnchorKind, u"akLeft", u"akTop", u"akRight", u"akBottom")
