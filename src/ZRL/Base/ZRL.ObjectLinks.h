#pragma once
// Object links: weak references to objects, remove listeners, extensions and bridges, kept in a
// process-wide registry beside the objects instead of in their classes.

#include "Platform/System/Interfaces.h"

// Declares that an object calls TZRLObjectLinks::Release(this) itself while it is destroyed.
class IZRLObjectLinksSupport : public virtual IInterface {
  ZRL_INTERFACE_ID("{D42C92DE-D79D-42F0-9D1D-0301F0DD0F16}")
};

class TZRLObjectLinks {
 public:
  // Clears the weak references to AObject, tells its remove listeners, cuts its bridges and drops its
  // extensions. Nothing when AObject has no links.
  static void Release(TObject* AObject);
};
