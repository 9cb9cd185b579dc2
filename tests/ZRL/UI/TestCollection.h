#pragma once
// A resource collection of the tests' own: resources kept by ID, answered when they are of the
// class asked for.

#include <map>
#include <string_view>

#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

class TTestCollection : public TZRLCustomResourceCollection {
  ZRL_CLASS(TTestCollection, TZRLCustomResourceCollection)

 public:
  using TZRLCustomResourceCollection::TZRLCustomResourceCollection;

  template <class T>
  T* Add(const UnicodeString& AID) {
    Remove(AID);
    TOwned<T> resource = MakeOwned<T>(nullptr);
    T* result = resource.get();
    FItems[AID] = std::move(resource);
    return result;
  }
  // Out of the table first, so that those it was master of cannot find it again as it goes.
  void Remove(const UnicodeString& AID) {
    const auto found = FItems.find(AID);
    if (found == FItems.end()) return;
    TOwned<TZRLResource> resource = std::move(found->second);
    FItems.erase(found);
    resource.Free();
  }

 protected:
  TObject* DoGetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override {
    const auto found = FItems.find(UnicodeString(ID));
    if (found == FItems.end() || found->second.get() == ASender) return nullptr;
    return found->second->InheritsFrom(AResourceClass) ? found->second.get() : nullptr;
  }

 private:
  std::map<UnicodeString, TOwned<TZRLResource>> FItems;
};
