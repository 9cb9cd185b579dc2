// Looking a published property up by name, as property paths, streaming and the object inspector do
// for every value they touch: a class of forty properties (twenty of them its parent's), names found
// in their declared case, in another case, and a name the class does not have. The Threads rows run
// the same lookups on several threads at once.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"

namespace {
class TBenchBase : public TObject {
  ZRL_CLASS(TBenchBase, TObject)
  ZRL_PUBLISHED(TBenchBase)

 public:
  int32_t Value(int32_t AIndex) const { return FValues[AIndex]; }
  void SetValue(int32_t AIndex, int32_t AValue) { FValues[AIndex] = AValue; }

 protected:
  int32_t FValues[40] = {};
};
ZRL_IMPLEMENT_CLASS(TBenchBase)

class TBenchControl : public TBenchBase {
  ZRL_CLASS(TBenchControl, TBenchBase)
  ZRL_PUBLISHED(TBenchControl)
};
ZRL_IMPLEMENT_CLASS(TBenchControl)

// Names of the shape controls publish: "Caption0", "BorderWidth1", ...
const std::vector<UnicodeString>& PropertyNames() {
  static const std::vector<UnicodeString> names = [] {
    static const char* const words[] = {"Caption", "BorderWidth", "Color", "Visible", "Align",
                                        "Margins", "Font",        "Hint",  "Enabled", "Tag"};
    std::vector<UnicodeString> list;
    for (int i = 0; i < 40; ++i) list.push_back(UTF8ToString(words[i % 10] + std::to_string(i / 10)));
    return list;
  }();
  return names;
}

template <class C>
void PublishRange(TClassPublisher<C>& P, int AFirst, int ALast) {
  for (int i = AFirst; i < ALast; ++i) P.Indexed(PropertyNames()[i].c_str(), i, &C::Value, &C::SetValue);
}
}  // namespace

void TBenchBase::PublishProperties(TClassPublisher<TBenchBase>& P) { PublishRange(P, 0, 20); }
void TBenchControl::PublishProperties(TClassPublisher<TBenchControl>& P) { PublishRange(P, 20, 40); }

namespace {
std::vector<UnicodeString> Upper(const std::vector<UnicodeString>& ANames) {
  std::vector<UnicodeString> upper = ANames;
  for (UnicodeString& name : upper)
    for (char16_t& c : name)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return upper;
}

void Lookup(benchmark::State& AState, const std::vector<UnicodeString>& ANames, bool AFound) {
  const TClass cls = TBenchControl::StaticClass();
  for (auto _ : AState)
    for (const UnicodeString& name : ANames) {
      PPropInfo info = GetPropInfo(cls, name);
      benchmark::DoNotOptimize(info);
      if ((info != nullptr) != AFound) AState.SkipWithError("wrong lookup result");
    }
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(ANames.size()));
}

void GetPropInfo_DeclaredCase(benchmark::State& AState) { Lookup(AState, PropertyNames(), true); }
void GetPropInfo_OtherCase(benchmark::State& AState) {
  static const std::vector<UnicodeString> names = Upper(PropertyNames());
  Lookup(AState, names, true);
}
void GetPropInfo_Missing(benchmark::State& AState) {
  static const std::vector<UnicodeString> names = {u"Caption9", u"Width", u"OnClick", u"Colour0"};
  Lookup(AState, names, false);
}
}  // namespace

BENCHMARK(GetPropInfo_DeclaredCase)->Threads(1)->Threads(3);
BENCHMARK(GetPropInfo_OtherCase)->Threads(1);
BENCHMARK(GetPropInfo_Missing)->Threads(1);
