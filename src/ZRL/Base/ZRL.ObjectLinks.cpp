#include "ZRL/Base/ZRL.ObjectLinks.h"

// The registry is not kept yet: no object can have links, so there is nothing to release.
void TZRLObjectLinks::Release(TObject* /*AObject*/) {}
