// The lists of the element types most code uses, generated here once instead of in every file
// that uses them (their headers declare them extern).

#include "Platform/System/Delegates.h"
#include "Platform/System/Variant.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"

template class TZRLList<int32_t>;
template class TZRLList<TObject*>;
template class TZRLList<UnicodeString>;
template class TZRLList<IRef<IInterface>>;
template class TZRLList<TNotifyEvent>;
template class TZRLList<Variant>;
