/*
 * Copies objects by double dispatch: Assign hands over to the source's AssignTo, whose base
 * version raises the error through the destination, so the message can name both classes.
 */
#include "Platform/Classes/Persistent.h"

#include "Platform/System/Exceptions.h"

ZRL_IMPLEMENT_CLASS(TPersistent)

void TPersistent::Assign(TPersistent* ASource) {
  if (ASource)
    ASource->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* ADest) { ADest->AssignError(this); }

UnicodeString TPersistent::GetNamePath() const {
  UnicodeString path = ClassName();
  if (TPersistent* owner = GetOwner()) {
    const UnicodeString ownerPath = owner->GetNamePath();
    // Owner path "Form1" and class TMargins give "Form1.TMargins"; an empty owner path adds no
    // dot.
    if (!ownerPath.empty()) path = ownerPath + u"." + path;
  }
  return path;
}

void TPersistent::AssignError(TPersistent* ASource) {
  const UnicodeString sourceName = ASource ? ASource->ClassName() : u"nil";
  throw EConvertError(u"Cannot assign a " + sourceName + u" to a " + ClassName());
}
