// Text: search and compare ignoring case, natural-order sorting, float text and the UTF-8
// converters, each against the routine the best programs use. SameText compares names with their
// case turned over ("names") and names that differ only in their last character ("lastchar");
// FloatToStr writes values of 15 significant digits and full-precision doubles (17).

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "CoreBench.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
// The in-place folding the references use: ASCII by arithmetic, the rest by ICU's simple mapping.
bool FoldedEqual(const Char* A, const Char* B, size_t ALength) {
  // Units are folded only where they differ as they stand. Both texts must hold at least ALength
  // units, so callers check the sizes first.
  for (size_t i = 0; i < ALength; ++i)
    if (A[i] != B[i] && CoreBench::FoldUnit(A[i]) != CoreBench::FoldUnit(B[i])) return false;
  return true;
}
// A plain scan: the pattern's first unit is folded once and screens each position before the full
// comparison. The pattern must not be empty, since its first unit is read.
size_t FoldedFind(std::u16string_view AText, std::u16string_view APattern) {
  if (APattern.size() > AText.size()) return std::u16string_view::npos;
  const Char first = CoreBench::FoldUnit(APattern[0]);
  // The last start still leaves room for the whole pattern: 10 units of text and 8 of pattern give
  // starts 0 to 2.
  for (size_t at = 0; at + APattern.size() <= AText.size(); ++at)
    if (CoreBench::FoldUnit(AText[at]) == first && FoldedEqual(AText.data() + at, APattern.data(), APattern.size())) return at;
  return std::u16string_view::npos;
}

// Built once and shared by the search and SameText rows; SameTextPartners keeps the same order, so
// an index means the same name in both lists.
const std::vector<UnicodeString>& SomeNames() {
  static const std::vector<UnicodeString> names = CoreBench::Names(1000);
  return names;
}

// A 64 KiB text of names, with the pattern once near its end.
const UnicodeString& LongText() {
  static const UnicodeString text = [] {
    UnicodeString out;
    for (const UnicodeString& name : CoreBench::Names(4000, 9)) {
      // Names stop at 32,728 units and the closing phrase adds 24, so the text stays within 32,768
      // units, which is 64 KiB at two bytes each.
      if (out.size() + name.size() + 1 > 32768 - 40) break;
      out += name + u' ';
    }
    out += u"Skin.Background.Picture ";
    return out;
  }();
  return text;
}

template <bool AOurs>
void PosNames(benchmark::State& AState) {
  const auto& names = SomeNames();
  const std::u16string_view pattern = u"CAPTION.";
  for (auto _ : AState) {
    int64_t found = 0;
    for (const UnicodeString& name : names) {
      // The reference position is made one-based: a match at index 3 adds 4, and npos plus 1 wraps
      // to 0, so a miss adds nothing.
      if constexpr (AOurs)
        found += zrPos(pattern, name, true);
      else
        found += static_cast<int64_t>(FoldedFind(name, pattern) + 1);
    }
    benchmark::DoNotOptimize(found);
  }
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(names.size()));
}

template <bool AOurs>
void PosLongText(benchmark::State& AState) {
  const UnicodeString& text = LongText();
  // The case differs from the phrase LongText ends with, so a match needs folding, and it comes
  // only after nearly the whole text has been scanned.
  const std::u16string_view pattern = u"skin.background.PICTURE";
  for (auto _ : AState) {
    int64_t found;
    if constexpr (AOurs)
      found = zrPos(pattern, text, true);
    else
      found = static_cast<int64_t>(FoldedFind(text, pattern) + 1);
    benchmark::DoNotOptimize(found);
  }
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(text.size() * sizeof(Char)));
}

// Each name beside its partner: the name with its case turned over, or with its last character
// changed (the names end in a digit), so that only that character tells them apart.
const std::vector<UnicodeString>& SameTextPartners(bool ALastChar) {
  static const auto make = [](bool AChangeLast) {
    std::vector<UnicodeString> out;
    for (const UnicodeString& name : SomeNames()) {
      UnicodeString partner = CoreBench::SwapCase(name);
      // A final 3 becomes 4 and a final 9 becomes 0, so the length stays the same and a size check
      // alone cannot tell the two names apart.
      if (AChangeLast) partner.back() = partner.back() == u'9' ? u'0' : static_cast<Char>(partner.back() + 1);
      out.push_back(std::move(partner));
    }
    return out;
  };
  // Both lists are made on the first call, whichever is asked for, so a later row finds its
  // partners ready.
  static const std::vector<UnicodeString> swapped = make(false);
  static const std::vector<UnicodeString> lastChar = make(true);
  return ALastChar ? lastChar : swapped;
}

template <bool AOurs>
void SameTextNames(benchmark::State& AState, bool ALastChar) {
  const auto& names = SomeNames();
  const auto& partners = SameTextPartners(ALastChar);
  for (auto _ : AState) {
    int64_t same = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      // FoldedEqual takes one length for both texts, so the reference compares the sizes first.
      // Its sum is 1000 for the swapped partners and 0 for those with another last digit.
      if constexpr (AOurs)
        same += zrSameText(names[i], partners[i]);
      else
        same += names[i].size() == partners[i].size() && FoldedEqual(names[i].data(), partners[i].data(), names[i].size());
    }
    benchmark::DoNotOptimize(same);
  }
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(names.size()));
}

// Lets unique_ptr close the ICU collator. In the instance that times our list the pointer stays
// null and the closer is not called.
struct CollatorCloser {
  void operator()(UCollator* ACollator) const { ucol_close(ACollator); }
};

template <bool AOurs>
void SortLogical(benchmark::State& AState, int64_t ACount) {
  const std::vector<UnicodeString> names = CoreBench::Names(ACount, 5);
  std::unique_ptr<UCollator, CollatorCloser> collator;
  if constexpr (!AOurs) {
    UErrorCode error = U_ZERO_ERROR;
    collator.reset(ucol_open("", &error));
    // Secondary strength ignores case but still tells accents apart; numeric collation orders runs
    // of digits by value, so a2 comes before a10.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &error);
  }
  for (auto _ : AState) {
    if constexpr (AOurs) {
      // The sort works in place, so each round needs a fresh unsorted list. Filling it, and
      // freeing it below, are kept off the clock.
      AState.PauseTiming();
      auto list = MakeOwned<TZRLStringList>();
      for (const UnicodeString& name : names) list->Add(name);
      AState.ResumeTiming();
      list->SortLogical();
      benchmark::DoNotOptimize(list->GetString(0));
      AState.PauseTiming();
      list.reset();
      AState.ResumeTiming();
    } else {
      // Each item's key once, then a stable sort of the keys.
      std::vector<std::pair<std::string, size_t>> keys(names.size());
      for (size_t i = 0; i < names.size(); ++i) {
        const UnicodeString& name = names[i];
        std::string& key = keys[i].first;
        // A first guess at the key's size: a name of 20 units gets 96 bytes. ucol_getSortKey
        // returns the length it needs even when the buffer is too small, so one second call with
        // that length is enough.
        key.resize(name.size() * 4 + 16);
        int32_t length = ucol_getSortKey(collator.get(), name.data(), static_cast<int32_t>(name.size()),
                                         reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (length > static_cast<int32_t>(key.size())) {
          key.resize(static_cast<size_t>(length));
          length = ucol_getSortKey(collator.get(), name.data(), static_cast<int32_t>(name.size()),
                                   reinterpret_cast<uint8_t*>(key.data()), length);
        }
        // Cuts the unused tail, which would otherwise take part in the comparison of keys.
        key.resize(static_cast<size_t>(length));
        keys[i].second = i;
      }
      // std::string compares its bytes as unsigned, which is the order ICU sort keys are made for.
      // The index beside each key says which name it belongs to, and names with equal keys keep
      // their input order.
      std::stable_sort(keys.begin(), keys.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
      benchmark::DoNotOptimize(keys.data());
    }
  }
  AState.SetItemsProcessed(AState.iterations() * ACount);
}

// Values with 15 significant digits across the magnitudes the program shows, or doubles that
// need all 17 (computed results: the same magnitudes with every bit of the mantissa random).
const std::vector<double>& FloatValues(bool AFullPrecision = false) {
  static const auto make = [](bool AFull) {
    std::mt19937_64 random(3);
    std::vector<double> out;
    for (int i = 0; i < 1000; ++i) {
      // The draw gives an integer from 100000000000000 to 999999999999999, always 15 digits;
      // 123456789012345 becomes 1.23456789012345.
      const double mantissa = static_cast<double>(random() % 900000000000000u + 100000000000000u) / 1e14;
      // The power runs from -4 to 7. The cast comes before the subtraction because the draw is
      // unsigned and would wrap below zero.
      double value = mantissa * std::pow(10.0, static_cast<int>(random() % 12) - 4);
      // One step towards zero, then a factor of at most about 1.0000001, moves the value off its
      // short decimal while its magnitude stays practically the same.
      if (AFull) value = std::nextafter(value, 0.0) * (1 + static_cast<double>(random() % 1000000) * 1e-13);
      out.push_back(value);
    }
    return out;
  };
  static const std::vector<double> fifteen = make(false);
  static const std::vector<double> full = make(true);
  return AFullPrecision ? full : fifteen;
}

template <bool AOurs>
void FloatText(benchmark::State& AState, bool AFullPrecision) {
  const auto& values = FloatValues(AFullPrecision);
  for (auto _ : AState) {
    for (const double value : values) {
      UnicodeString text;
      if constexpr (AOurs) {
        text = FloatToStr(value);
      } else {
        char narrow[32];
        // The precision is 15 for both value lists, so a full-precision double is rounded to 15
        // digits here. The text gets no terminating zero; the returned end marks where it stops.
        const char* end = std::to_chars(narrow, narrow + sizeof narrow, value, std::chars_format::general, 15).ptr;
        // The cast gives both iterators the same type, as the range form of assign requires; each
        // char then widens to one UTF-16 unit.
        text.assign(static_cast<const char*>(narrow), end);
      }
      benchmark::DoNotOptimize(text.data());
    }
  }
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(values.size()));
}

template <bool AOurs>
void TextFloat(benchmark::State& AState) {
  // The texts are written before timing starts, by our own FloatToStr, so both readers parse the
  // same input. Each instance of the template holds its own copy.
  static const std::vector<UnicodeString> texts = [] {
    std::vector<UnicodeString> out;
    for (const double value : FloatValues()) out.push_back(FloatToStr(value));
    return out;
  }();
  for (auto _ : AState) {
    double sum = 0;
    for (const UnicodeString& text : texts) {
      if constexpr (AOurs) {
        sum += StrToFloat(text);
      } else {
        char narrow[64];
        // from_chars reads char, not UTF-16, so the units are narrowed first and that cost is part
        // of the reference's time. It suits ASCII number text of up to 64 units.
        for (size_t i = 0; i < text.size(); ++i) narrow[i] = static_cast<char>(text[i]);
        double value = 0;
        std::from_chars(narrow, narrow + text.size(), value);
        sum += value;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(texts.size()));
}

// 64 KiB of UTF-8 text in one script.
const std::string& Utf8Text(int64_t AScript) {
  static std::string texts[3];
  std::string& text = texts[AScript];
  // Each script is filled on first request with a generator seeded anew, so its text does not
  // depend on which row ran before. Whole words are added until 65,536 bytes are reached, so no
  // multi-byte character is cut at the end.
  if (text.empty()) {
    static const char* const words[3][6] = {
        {"slider ", "caption ", "Playlist ", "cover ", "margin ", "Volume "},
        {"größe ", "Ширина ", "façade ", "Πλάτος ", "höhe ", "цвет "},
        {"音量 ", "再生リスト ", "表示 ", "背景画像 ", "字体 ", "설정 "}};
    std::mt19937_64 random(11);
    while (text.size() < 65536) text += words[AScript][random() % 6];
  }
  return text;
}

template <bool AOurs>
void Utf8ToUtf16(benchmark::State& AState, int64_t AScript) {
  const std::string& text = Utf8Text(AScript);
  for (auto _ : AState) {
    UnicodeString out;
    if constexpr (AOurs) {
      out = zrUTF8ToUnicode(text);
    } else {
      // UTF-16 never needs more units than UTF-8 has bytes, so one pass fits: "größe " is 8 bytes
      // and 6 units. The resize below drops the rest.
      out.resize(text.size());
      int32_t length = 0;
      UErrorCode error = U_ZERO_ERROR;
      u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                    static_cast<int32_t>(text.size()), &error);
      out.resize(static_cast<size_t>(length));
    }
    benchmark::DoNotOptimize(out.data());
  }
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(text.size()));
}

template <bool AOurs>
void Utf16ToUtf8(benchmark::State& AState, int64_t AScript) {
  // Converted before the loop, so only the way back to UTF-8 is timed.
  const UnicodeString text = UTF8ToString(Utf8Text(AScript));
  for (auto _ : AState) {
    std::string out;
    if constexpr (AOurs) {
      out = zrUnicodeToUTF8(text);
    } else {
      // Three bytes are the most one unit can need; a surrogate pair takes two units and gives
      // four bytes, within the six reserved.
      out.resize(text.size() * 3);
      int32_t length = 0;
      UErrorCode error = U_ZERO_ERROR;
      // A lone surrogate would be written as U+FFFD instead of ending the conversion with an
      // error; that too is three bytes and fits.
      u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
      out.resize(static_cast<size_t>(length));
    }
    benchmark::DoNotOptimize(out.data());
  }
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(text.size() * sizeof(Char)));
}

// Rows "<row>/Ours/<input>" and "<row>/Reference/<input>".
template <class F, class... TArgs>
void Row(const std::string& ARow, const std::string& AInput, F AOurs, F AReference, TArgs... AArgs) {
  // The extra arguments reach the function after its State, so one function serves several inputs,
  // such as both kinds of SameText partner.
  benchmark::RegisterBenchmark((ARow + "/Ours/" + AInput).c_str(), AOurs, AArgs...);
  benchmark::RegisterBenchmark((ARow + "/Reference/" + AInput).c_str(), AReference, AArgs...);
}

// The initializer registers the rows before main starts; the value itself carries nothing. Texts
// and lists are not built here but when a row first runs.
const bool registered = [] {
  Row("PosIgnoreCase", "names", PosNames<true>, PosNames<false>);
  Row("PosIgnoreCase", "64KiB", PosLongText<true>, PosLongText<false>);
  Row("SameText", "names", SameTextNames<true>, SameTextNames<false>, false);
  Row("SameText", "lastchar", SameTextNames<true>, SameTextNames<false>, true);
  Row("SortLogical", "100000", SortLogical<true>, SortLogical<false>, int64_t{100000});
  Row("FloatToStr", "15digits", FloatText<true>, FloatText<false>, false);
  Row("FloatToStr", "17digits", FloatText<true>, FloatText<false>, true);
  Row("StrToFloat", "15digits", TextFloat<true>, TextFloat<false>);
  const char* const scripts[] = {"ascii", "european", "cjk"};
  // The index is both the name's place in scripts and the row of words Utf8Text picks, so the two
  // arrays must keep the same order.
  for (int64_t script = 0; script < 3; ++script) {
    Row("UTF8ToUnicode", scripts[script], Utf8ToUtf16<true>, Utf8ToUtf16<false>, script);
    Row("UnicodeToUTF8", scripts[script], Utf16ToUtf8<true>, Utf16ToUtf8<false>, script);
  }
  return true;
}();
}  // namespace
