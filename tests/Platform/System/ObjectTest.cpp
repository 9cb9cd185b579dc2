/*
 * Exercises the object model: class information, checked casts, interface lookup, reference
 * counting and the order in which an object is built and freed. Small classes record their
 * life-cycle steps in a log or flag owned by the test, so the test can still read what happened
 * after the object is gone. Construction ends with AfterConstruction; freeing asks CanFree first,
 * then runs BeforeDestruction, then the destructor. The tests make these steps raise and check
 * whether the object survives and where the error goes. Misuse that the types can rule out is
 * covered by static assertions.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Interfaces.h"
#include "Support/ExpectRaises.h"

namespace {
// The virtual base gives a class with several interfaces one shared IInterface part, so a single
// _AddRef and _Release serve them all.
class IGreeter : public virtual IInterface {
  ZRL_INTERFACE_ID(IGreeter, "{A1B2C3D4-0001-0002-0003-000000000001}")
 public:
  virtual UnicodeString Greet() = 0;
};

// No class here implements it, so a lookup for it has to come back empty.
class IOther : public virtual IInterface {
  ZRL_INTERFACE_ID(IOther, "{A1B2C3D4-0001-0002-0003-000000000002}")
};

// A counted implementation, written out here so the test does not depend on the library's bases.
class TGreeter : public TObject, public virtual IGreeter {
  ZRL_CLASS(TGreeter, TObject)
 public:
  // The log is borrowed and the destructor still writes to it, so it must be declared before
  // whatever owns the greeter.
  explicit TGreeter(std::vector<UnicodeString>* ALog) : FLog(ALog) {}
  ~TGreeter() override { FLog->push_back(u"destroyed"); }
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override {
    return GetInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override { return ++FCount; }
  // The count is copied to a local because the object, and FCount with it, may be gone after Free.
  int32_t _Release() override {
    const int32_t count = --FCount;
    if (count == 0) Free(this);
    return count;
  }
  UnicodeString Greet() override { return u"hello"; }
  void AfterConstruction() override { FLog->push_back(u"after construction"); }
  // Asked before any release step, so raising here leaves the object whole and usable.
  void CanFree() const override {
    if (FRefuse) throw Exception(u"refused");
  }
  // Logs before it raises, so the log shows that the step was reached even when it fails.
  void BeforeDestruction() override {
    FLog->push_back(u"before destruction");
    if (FFailRelease) throw Exception(u"release failed");
  }
  // Starts at zero, unlike the library's counted base: the first reference to be taken and dropped
  // already frees the object.
  int32_t FCount = 0;
  bool FRefuse = false;
  bool FFailRelease = false;

 private:
  std::vector<UnicodeString>* FLog;
};
ZRL_IMPLEMENT_CLASS(TGreeter, IInterface, IGreeter)

class TLoudGreeter : public TGreeter {
  ZRL_CLASS(TLoudGreeter, TGreeter)
 public:
  using TGreeter::TGreeter;
};
// Lists no interfaces of its own, so finding IGreeter on this class means searching the parent's
// table.
ZRL_IMPLEMENT_CLASS(TLoudGreeter)

// The library's counted base. A reference taken and dropped in the constructor or in
// AfterConstruction must not free it.
class TCountedGreeter : public TInterfacedObject, public virtual IGreeter {
  ZRL_CLASS(TCountedGreeter, TInterfacedObject)
 public:
  TCountedGreeter(int32_t& ACountInConstructor, bool& ADestroyed) : FDestroyed(ADestroyed) {
    { IRef<IInterface> self(this); }
    // Expected to be 1: construction itself holds a reference, so the one taken above goes from 1
    // to 2 and back. Starting from zero it would have freed the object inside its own constructor.
    ACountInConstructor = RefCount();
  }
  void AfterConstruction() override {
    inherited::AfterConstruction();
    IRef<IInterface> self(this);
  }
  ~TCountedGreeter() override { FDestroyed = true; }
  UnicodeString Greet() override { return u"counted"; }

 private:
  // Refers to a flag in the test and is written by the destructor, so the flag must outlive the
  // last reference.
  bool& FDestroyed;
};
ZRL_IMPLEMENT_CLASS(TCountedGreeter, IGreeter)

class TPlain : public TObject {
  ZRL_CLASS(TPlain, TObject)
 public:
  void AfterConstruction() override {
    if (throwOnAfter) throw std::runtime_error("after");
  }
  // Static because the object does not exist yet when the test decides that its construction shall
  // fail. It is shared by the whole program, so a test that sets it has to clear it again.
  static inline bool throwOnAfter = false;
};
ZRL_IMPLEMENT_CLASS(TPlain)
}  // namespace

TEST(ObjectModel, ClassInformationFollowsTheHierarchy) {
  std::vector<UnicodeString> log;
  TOwned<TLoudGreeter> loud = MakeOwned<TLoudGreeter>(&log);
  EXPECT_EQ(loud->ClassName(), u"TLoudGreeter");
  EXPECT_EQ(loud->ClassParent(), TGreeter::StaticClass());
  EXPECT_EQ(TGreeter::StaticClass()->Parent, TObject::StaticClass());
  EXPECT_TRUE(loud->InheritsFrom(TGreeter::StaticClass()));
  EXPECT_TRUE(Is<TObject>(loud.get()));
  EXPECT_FALSE(Is<TPlain>(loud.get()));
  // Through a base pointer the answers must still describe the class the object was created as.
  TObject* asObject = loud.get();
  EXPECT_EQ(asObject->ClassType(), TLoudGreeter::StaticClass());
  EXPECT_EQ(asObject->ToString(), u"TLoudGreeter");
}

TEST(ObjectModel, InterfacesAreFoundInAncestorTablesAndCounted) {
  std::vector<UnicodeString> log;
  auto* greeter = Construct<TLoudGreeter>(&log);
  // Without it the count would fall from 1 to 0 when the references below end, and the object
  // would be freed before the remaining checks.
  greeter->FCount = 1;  // the test's own reference
  {
    // The cast hides the greeter's static type, so the interface has to be found through the class
    // tables and not by a compile-time conversion.
    IRef<IGreeter> g = Supports<IGreeter>(static_cast<TObject*>(greeter));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Greet(), u"hello");
    EXPECT_EQ(greeter->FCount, 2);
    IRef<IGreeter> copy = g;
    EXPECT_EQ(greeter->FCount, 3);
    EXPECT_FALSE(Supports<IOther>(g));
    EXPECT_TRUE(Supports<IInterface>(g));
    EXPECT_EQ(InterfaceObject(g.get()), greeter);
  }
  // Both references of the block are gone, which leaves the test's own.
  EXPECT_EQ(greeter->FCount, 1);
  greeter->_Release();  // the last reference frees the object
  EXPECT_EQ(log.back(), u"destroyed");
}

TEST(InterfacedObject, CountedFromConstructionToTheLastReference) {
  int32_t countInConstructor = 0;
  bool destroyed = false;
  IRef<TCountedGreeter> counted = MakeCounted<TCountedGreeter>(countInConstructor, destroyed);
  EXPECT_EQ(countInConstructor, 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(counted->RefCount(), 1);  // the construction reference, now the IRef's

  IRef<IGreeter> ref = Supports<IGreeter>(counted);
  EXPECT_EQ(ref->Greet(), u"counted");
  EXPECT_EQ(counted->RefCount(), 2);
  TObject* asObject = counted.get();
  // A typed call would not compile for a counted class, so the check at run time is reached
  // through a plain TObject pointer.
  ExpectRaises<EInvalidPointer>([&] { Free(asObject); }, u"Invalid Pointer");  // only reachable untyped
  // The object was reached through two kinds of reference that share one count, so letting go of
  // this one must not free it.
  counted.reset();
  EXPECT_FALSE(destroyed);
  ref.reset();  // the last reference frees it
  EXPECT_TRUE(destroyed);
}

TEST(ObjectModel, FreeRunsBeforeDestructionAndMayBeRefused) {
  std::vector<UnicodeString> log;
  auto* greeter = Construct<TGreeter>(&log);
  // Comparing the whole log, not just its last entry, shows that nothing else ran.
  EXPECT_EQ(log, std::vector<UnicodeString>({u"after construction"}));
  greeter->FRefuse = true;
  EXPECT_THROW(Free(greeter), Exception);
  EXPECT_EQ(log, std::vector<UnicodeString>({u"after construction"}));  // whole: no release step ran
  EXPECT_EQ(greeter->Greet(), u"hello");
  greeter->FRefuse = false;
  TGreeter* variable = greeter;
  // Only the variable passed in is cleared; greeter still holds the old address and must not be
  // used from here on.
  FreeAndNil(variable);
  EXPECT_EQ(variable, nullptr);
  EXPECT_EQ(log.back(), u"destroyed");
  Free(nullptr);  // nothing
}

TEST(ObjectModel, OwnedPointerFreesAndKeepsARefusingObject) {
  std::vector<UnicodeString> log;
  TOwned<TGreeter> owned = MakeOwned<TGreeter>(&log);
  owned->FRefuse = true;
  // Free on the owner passes the refusal on to the caller, and the owner keeps the pointer so that
  // a later attempt is possible.
  EXPECT_THROW(owned.Free(), Exception);
  ASSERT_TRUE(owned);  // the refusal leaves the object in the field
  owned->FRefuse = false;
  TOwned<TGreeter> moved = std::move(owned);
  EXPECT_FALSE(owned);
  moved.reset();
  EXPECT_EQ(log.back(), u"destroyed");
}

TEST(ObjectModel, LastReferenceToARefusingObjectLetsGoWithoutRaising) {
  std::vector<UnicodeString> log;
  auto* greeter = Construct<TGreeter>(&log);
  greeter->FRefuse = true;
  // Its release frees the object, which raises inside IRef's destructor: the hook hears of it.
  EXPECT_NONFATAL_FAILURE({ IRef<IGreeter> g(greeter); }, "Error during cleanup: refused");
  // The count is back at zero although the object still exists, so the test frees it directly
  // below.
  EXPECT_EQ(log.back(), u"after construction");  // refused: still alive, no release step ran
  greeter->FRefuse = false;
  Free(greeter);
  EXPECT_EQ(log.back(), u"destroyed");
}

// Once CanFree agreed the object goes: a release step that raises is reported after the delete,
// by Free to its caller, and where nothing can raise to the teardown-error hook.
TEST(ObjectModel, ReleaseStepThatRaisesStillFreesTheObject) {
  std::vector<UnicodeString> log;
  auto* greeter = Construct<TGreeter>(&log);
  greeter->FFailRelease = true;
  // The exception arrives after the delete, so the pointer is already dead although the call
  // failed.
  ExpectRaises<Exception>([&] { Free(greeter); }, u"release failed");
  EXPECT_EQ(log.back(), u"destroyed");

  // Otherwise the last entry would still be the first object's "destroyed" and the final check
  // would prove nothing.
  log.clear();
  // Here the owner's destructor does the freeing and cannot raise. The hook's report shows up as a
  // test failure, and this macro demands exactly one with the given text.
  EXPECT_NONFATAL_FAILURE(
      {
        TOwned<TGreeter> owned = MakeOwned<TGreeter>(&log);
        owned->FFailRelease = true;
      },
      "Error during cleanup: release failed");
  EXPECT_EQ(log.back(), u"destroyed");
}

TEST(ObjectModel, ConstructDeletesTheObjectWhenAfterConstructionRaises) {
  TPlain::throwOnAfter = true;
  EXPECT_THROW(Construct<TPlain>(), std::runtime_error);  // ASan reports a leak if it is not deleted
  TPlain::throwOnAfter = false;
}

// Ownership is in the types: what would free a counted object, or delete through an interface,
// does not compile.
template <class T>
concept Constructible = requires { Construct<T>(std::declval<int32_t&>(), std::declval<bool&>()); };
// In a requires expression a call that does not compile makes the concept false instead of
// stopping the build, so a forbidden call can be tested.
template <class T>
concept OwnableByMakeOwned = requires { MakeOwned<T>(std::declval<int32_t&>(), std::declval<bool&>()); };
template <class T>
concept Freeable = requires(T* AObject) { Free(AObject); };
template <class T>
concept FreeableLater = requires(T* AObject) { FreeLater(AObject); };
// Passes the argument TGreeter's constructor takes, so a refusal cannot come from a wrong argument
// list.
template <class T>
concept MadeCounted = requires { MakeCounted<T>(std::declval<std::vector<UnicodeString>*>()); };

// The arguments in these concepts match TCountedGreeter's constructor, so it is the counted class
// itself that is turned away.
static_assert(!Constructible<TCountedGreeter> && !OwnableByMakeOwned<TCountedGreeter>);
static_assert(!Freeable<TCountedGreeter> && !FreeableLater<TCountedGreeter>);
// The counterpart for an uncounted class: were the concepts false for everything, the assertions
// above would pass without meaning anything.
static_assert(Freeable<TGreeter> && FreeableLater<TGreeter>);
static_assert(!MadeCounted<TGreeter>);  // not a counted class
static_assert(!std::is_destructible_v<IGreeter> && !std::is_destructible_v<IInterface>);  // no delete through them

// On a mismatch Is answers false, Cast returns null and As raises. For a null pointer Is is false
// too, while Cast and As both hand null back.
TEST(ObjectModel, CastsCheckedAgainstTheClass) {
  std::vector<UnicodeString> log;
  TOwned<TLoudGreeter> loud = MakeOwned<TLoudGreeter>(&log);
  TOwned<TGreeter> plainGreeter = MakeOwned<TGreeter>(&log);
  TObject* object = loud.get();
  const TObject* constant = loud.get();
  TObject* none = nullptr;

  EXPECT_TRUE(Is<TGreeter>(object));
  EXPECT_TRUE(Is<TObject>(constant));
  EXPECT_FALSE(Is<TLoudGreeter>(plainGreeter.get()));  // a parent is not its descendant
  EXPECT_FALSE(Is<TObject>(none));

  EXPECT_EQ(Cast<TGreeter>(object), loud.get());
  EXPECT_EQ(Cast<TLoudGreeter>(constant), loud.get());
  EXPECT_EQ(Cast<TPlain>(object), nullptr);
  EXPECT_EQ(Cast<TGreeter>(none), nullptr);

  EXPECT_EQ(As<TGreeter>(object), loud.get());
  EXPECT_EQ(As<TLoudGreeter>(constant), loud.get());
  EXPECT_EQ(As<TGreeter>(none), nullptr);  // nothing to check
  ExpectRaises<EInvalidCast>([&] { As<TPlain>(object); }, u"Invalid class typecast");
  ExpectRaises<EInvalidCast>([&] { As<TLoudGreeter>(plainGreeter.get()); }, u"Invalid class typecast");

  // Cast with its ownership: a failed cast leaves the object where it was.
  TOwned<TObject> owned = MakeOwned<TLoudGreeter>(&log);
  // The owner is passed as an rvalue but emptied only when the cast succeeds, so it can be tried
  // again below with a fitting class.
  ExpectRaises<EInvalidCast>([&] { As<TPlain>(std::move(owned)); }, u"Invalid class typecast");
  ASSERT_TRUE(owned);
  TOwned<TGreeter> taken = As<TGreeter>(std::move(owned));
  EXPECT_FALSE(owned);
  EXPECT_EQ(taken->Greet(), u"hello");
}

namespace {
// Templates use their own macro and have no ZRL_IMPLEMENT_CLASS line, since their instances cannot
// be listed beforehand.
template <class T>
class TBox : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TBox)

 public:
  class TLid : public TObject {
   public:
    using inherited = TObject;
    ZRL_TEMPLATE_CLASS(TLid)
  };
};
}  // namespace

// The reported name carries the template arguments, nested ones included, but leaves out the
// unnamed namespace these classes live in.
TEST(ObjectModel, TemplateInstancesReportTheirArguments) {
  EXPECT_EQ(TBox<TPlain*>::StaticClass()->ClassName(), u"TBox<TPlain*>");
  EXPECT_EQ(TBox<int>::StaticClass()->ClassName(), u"TBox<int>");
  EXPECT_EQ(TBox<TBox<TPlain*>>::StaticClass()->ClassName(), u"TBox<TBox<TPlain*>>");
  EXPECT_EQ(TBox<int>::TLid::StaticClass()->ClassName(), u"TBox<int>::TLid");  // nested: as the compiler spells it
  TOwned<TBox<int>> box = MakeOwned<TBox<int>>();
  EXPECT_EQ(box->ClassName(), u"TBox<int>");
  EXPECT_EQ(box->ClassParent(), TObject::StaticClass());
}

// What an object's size is reported as: its own class's, also through a base pointer and for
// template instances.
TEST(ObjectModel, InstanceSizeIsTheSizeOfTheObjectsClass) {
  EXPECT_EQ(TObject::StaticClass()->InstanceSize, static_cast<int32_t>(sizeof(TObject)));
  std::vector<UnicodeString> log;
  TOwned<TGreeter> greeter = MakeOwned<TGreeter>(&log);
  const TObject* asObject = greeter.get();
  EXPECT_EQ(asObject->InstanceSize(), static_cast<int32_t>(sizeof(TGreeter)));
  // TGreeter adds fields, so its size must be larger; this would fail if the base's size were
  // reported.
  EXPECT_GT(asObject->InstanceSize(), TObject::StaticClass()->InstanceSize);
  EXPECT_EQ(TBox<int>::StaticClass()->InstanceSize, static_cast<int32_t>(sizeof(TBox<int>)));
}

TEST(ObjectModel, GuidLiteralsParse) {
  // Being constexpr, the text is parsed during compilation. The last two groups go byte by byte
  // into D4, so it begins with 0x91 and ends with 0x9C.
  constexpr TGUID g = StringToGUID("{7D4A7E68-7D1A-4D48-915D-287DC1D0EE9C}");
  EXPECT_EQ(g.D1, 0x7D4A7E68u);
  EXPECT_EQ(g.D2, 0x7D1A);
  EXPECT_EQ(g.D3, 0x4D48);
  EXPECT_EQ(g.D4[0], 0x91);
  EXPECT_EQ(g.D4[7], 0x9C);
  EXPECT_FALSE(g == IInterface::IID);
}

TEST(Exceptions, InnermostMessageOfAChain) {
  std::exception_ptr caught;
  try {
    try {
      throw EReadError(u"Stream read error");
    } catch (...) {
      // The inner error has to be captured inside its handler, where std::current_exception still
      // refers to it; the new exception then carries it along.
      throw EConvertError(u"Could not load the skin", std::current_exception());
    }
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Could not load the skin");
    EXPECT_EQ(UnicodeString(E.ClassName()), u"EConvertError");
    EXPECT_STREQ(E.what(), "Could not load the skin");
    // Keeps the exception, and the inner one it carries, alive beyond this handler for the checks
    // below.
    caught = std::current_exception();
  }
  EXPECT_EQ(ExceptionMessage(caught), u"Could not load the skin");
  EXPECT_EQ(InnermostExceptionMessage(caught), u"Stream read error");
  // With nothing nested inside, the innermost message is the exception's own, also for a standard
  // exception.
  EXPECT_EQ(InnermostExceptionMessage(std::make_exception_ptr(std::runtime_error("plain"))), u"plain");
}
