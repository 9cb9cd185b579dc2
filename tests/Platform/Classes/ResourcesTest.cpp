/*
 * Checks that resources built into a module are found by name and type, read through a stream that
 * refuses writing, and reported by name when missing. The last test makes the test module's table
 * part of the lookup through the program's module and takes it out again. That registration
 * outlives the single call, so each test has to leave it as it found it.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Classes/Resources.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"

// The module built from this folder's res/.
HINST TestResources() noexcept;

TEST(ResourceStream, ReadsAnEntryFoundWithoutRegardToCase) {
  TResourceStream s(TestResources(), u"greeting", u"rcdata");
  std::string text(static_cast<size_t>(s.Size()), '\0');
  s.ReadBuffer(text.data(), s.Size());
  EXPECT_EQ(text, "Hello from a built-in resource.\nSecond line: \xc3\xa4\xc3\xb6\xc3\xbc\n");
  EXPECT_THROW(s.WriteBuffer("x", 1), EWriteError);

  // An entry of no bytes is still found and opens as an empty stream; it is not treated as a
  // missing one.
  TResourceStream empty(TestResources(), u"Empty", RT_RCDATA);
  EXPECT_EQ(empty.Size(), 0);
}

TEST(ResourceStream, MissingNamesRaise) {
  struct Case {
    HINST Instance;
    const char16_t* Name;
    const char16_t* Type;
  } cases[] = {
      {TestResources(), u"Nope", RT_RCDATA},
      {TestResources(), u"Greeting", RT_BITMAP},  // the name exists with another type
      {TestResources(), u"Ignored", u"NOTES"},    // lower-case folders are not resources
      {TestResources(), u"Greeting.txt", RT_RCDATA},
      {HInstance(), u"Greeting", RT_RCDATA},  // the program's module is another table
  };
  for (const Case& c : cases) {
    try {
      TResourceStream s(c.Instance, c.Name, c.Type);
      ADD_FAILURE() << "found " << UTF8Encode(c.Name);
    } catch (const EResNotFound& error) {
      EXPECT_EQ(error.Message(), u"Resource " + UnicodeString(c.Name) + u" not found");
    }
  }
}

TEST(ResourceStream, RegisteredTablesJoinTheProgramsModule) {
  RegisterResourceModule(TestResources());
  RegisterResourceModule(TestResources());  // once is enough
  EXPECT_EQ(FindResource(HInstance(), u"GREETING", RT_RCDATA), FindResource(TestResources(), u"Greeting", RT_RCDATA));
  EXPECT_NE(FindResource(HInstance(), u"Greeting", RT_RCDATA), nullptr);

  // Left registered, the module would let the HInstance() case of MissingNamesRaise find Greeting
  // whenever that test runs afterwards, as with shuffled or repeated tests.
  UnregisterResourceModule(TestResources());
  EXPECT_EQ(FindResource(HInstance(), u"Greeting", RT_RCDATA), nullptr);
  EXPECT_THROW(TResourceStream(HInstance(), u"Greeting", RT_RCDATA), EResNotFound);
}
