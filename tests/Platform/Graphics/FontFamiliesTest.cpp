/*
 * Tests the list of font families, which is walked through a callback or searched by name. The
 * callback's result decides whether the walk goes on. Most tests rely on the fonts installed on
 * the machine; the last one swaps in a fixed list and then brings the installed fonts back.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "Platform/Graphics/FontFamilies.h"
#include "Platform/System/Unicode.h"

namespace {

std::vector<TFontFamilyInfo> AllFamilies() {
  std::vector<TFontFamilyInfo> families;
  EnumFontFamilies([&](const TFontFamilyInfo& AFamily) {
    families.push_back(AFamily);
    return true;
  });
  return families;
}

// The result points into the caller's vector and is good only while that vector lives unchanged;
// null means no such name.
const TFontFamilyInfo* Find(const std::vector<TFontFamilyInfo>& AFamilies, std::u16string_view AName) {
  for (const TFontFamilyInfo& family : AFamilies)
    if (family.Name == AName) return &family;
  return nullptr;
}

}  // namespace

// The fonts scripts/setup-deps installs.
TEST(FontFamilies, InstalledScalableFamiliesOnceWithCoverageAndPanose) {
  const std::vector<TFontFamilyInfo> families = AllFamilies();
  std::set<UnicodeString> names;
  // insert reports false for a name already in the set, so a family listed twice fails here.
  for (const TFontFamilyInfo& family : families) EXPECT_TRUE(names.insert(family.Name).second) << UTF8Encode(family.Name);

  for (const std::u16string_view name : {u"DejaVu Sans", u"Liberation Sans", u"Open Sans"}) {
    SCOPED_TRACE(UTF8Encode(name));
    const TFontFamilyInfo* family = Find(families, name);
    ASSERT_NE(family, nullptr);
    ASSERT_NE(family->Coverage, nullptr);
    EXPECT_TRUE(family->Coverage->test(u'A'));
    EXPECT_TRUE(family->Coverage->test(0xE9));
    EXPECT_FALSE(family->Coverage->test(0x0378));  // unassigned
    EXPECT_EQ(family->Panose[0], 2);               // Latin text
  }
  // Faces of one family add up: DejaVu Sans has a Light face of its own name besides the regular one.
  EXPECT_EQ(Find(families, u"DejaVu Sans Light"), nullptr);
}

TEST(FontFamilies, EnumerationStopsWhenAsked) {
  int32_t calls = 0;
  EnumFontFamilies([&](const TFontFamilyInfo&) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1);
}

TEST(FontFamilies, WorksOnSeveralThreadsAtOnce) {
  std::vector<UnicodeString> names[2];
  auto collect = [](std::vector<UnicodeString>& ANames) {
    EnumFontFamilies([&](const TFontFamilyInfo& AFamily) {
      ANames.push_back(AFamily.Name);
      return true;
    });
  };
  // std::thread copies its arguments, hence std::ref. Each thread fills its own vector, so only
  // the enumeration is used by both at once.
  std::thread other(collect, std::ref(names[0]));
  collect(names[1]);
  other.join();
  EXPECT_EQ(names[0], names[1]);
  EXPECT_FALSE(names[0].empty());
}

TEST(FontFamilies, FindsAFamilyByNameOrItsSubstitute) {
  const TFontFamilyInfo exact = FindFontFamily(u"dejavu SANS");
  EXPECT_EQ(exact.Name, u"DejaVu Sans");
  ASSERT_NE(exact.Coverage, nullptr);
  EXPECT_TRUE(exact.Coverage->test(u'A'));

  const TFontFamilyInfo substitute = FindFontFamily(u"No Such Family 7f3a");
  // Which family stands in is left open; it only has to have a name and cover basic Latin.
  EXPECT_FALSE(substitute.Name.empty());
  ASSERT_NE(substitute.Coverage, nullptr);
  EXPECT_TRUE(substitute.Coverage->test(u'A'));
}

TEST(FontFamilies, AFixedListReplacesTheInstalledFonts) {
  auto coverage = std::make_shared<TFontCoverage>();
  coverage->set(u'x');
  ReplaceFontFamilies({{u"Alpha", coverage, {2, 11}}, {u"Beta", nullptr, {}}});
  const std::vector<TFontFamilyInfo> families = AllFamilies();
  const TFontFamilyInfo found = FindFontFamily(u"ALPHA");
  const TFontFamilyInfo missing = FindFontFamily(u"Gamma");
  // Results are gathered first and the installed fonts restored before any assertion, so a failing
  // ASSERT cannot leave the fixed list to later tests.
  RestoreFontFamilies();

  ASSERT_EQ(families.size(), 2u);
  EXPECT_EQ(families[0].Name, u"Alpha");
  EXPECT_EQ(families[1].Name, u"Beta");
  EXPECT_EQ(found.Name, u"Alpha");
  EXPECT_EQ(found.Coverage, coverage);
  EXPECT_EQ(found.Panose[1], 11);
  // With the fixed list, an unknown name comes back as it was asked for and without coverage, not
  // as a substitute.
  EXPECT_EQ(missing.Name, u"Gamma");
  EXPECT_EQ(missing.Coverage, nullptr);
  EXPECT_NE(Find(AllFamilies(), u"DejaVu Sans"), nullptr);
}
