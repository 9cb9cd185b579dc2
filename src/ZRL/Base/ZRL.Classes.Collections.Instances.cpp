// The containers of the element types most code uses, generated here once instead of in every file
// that uses them (their headers declare them extern).

#include "Platform/System/Delegates.h"
#include "Platform/System/Variant.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"

template class TZRLList<int32_t>;
template class TZRLList<TObject*>;
template class TZRLList<UnicodeString>;
template class TZRLList<IRef<IInterface>>;
template class TZRLList<TNotifyEvent>;
template class TZRLList<Variant>;

template class TZRLDictionary<TObject*, TObject*>;
template class TZRLDictionary<UnicodeString, UnicodeString>;
template class TZRLDictionary<UnicodeString, TObject*>;
template class TZRLDictionary<UnicodeString, int32_t>;
