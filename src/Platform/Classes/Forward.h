#pragma once
// The classes layer's types by name only, for headers that hold or pass them by pointer or reference.

#include "Platform/System/Forward.h"

class TList;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
class TFiler;
class TStream;
class THandleStream;
class TFileStream;
class TCustomMemoryStream;
class TMemoryStream;
class TBytesStream;
class TReadOnlyMemoryStream;
class TResourceStream;
class TMargins;
