#pragma once
// The system layer's types by name only, for headers that hold or pass them by pointer or reference.

class TObject;
struct TClassInfo;
using TClass = const TClassInfo*;
class IInterface;
class TInterfacedObject;
class Exception;
class Variant;
template <class T>
class TOwned;
template <class I>
class IRef;
template <class TSignature>
class TMethod;
using TNotifyEvent = TMethod<void(TObject* Sender)>;
template <class T>
class IComparer;
template <class T>
class IEqualityComparer;
template <class T>
class TComparer;
template <class T>
class TEnumerator;
template <class T>
class TEnumerable;
template <class K, class V>
struct TPair;

// Counted classes (TInterfacedObject and its descendants) declare `static constexpr bool RefCounted =
// true;`: their last IRef frees them, so no owner, owning list or Free may hold them. Here rather
// than in Object.h because the forward declarations of owning containers are constrained by it.
template <class T>
concept CountedClass = requires { requires T::RefCounted; };
