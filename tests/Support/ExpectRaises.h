#pragma once
// Checks that an action raises an exception of class E with exactly the message given.

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "Platform/System/Unicode.h"

template <class E>
void ExpectRaises(const std::function<void()>& AAction, std::u16string_view AMessage) {
  try {
    AAction();
    ADD_FAILURE() << "nothing was raised";
  } catch (const E& error) {
    EXPECT_EQ(error.Message(), AMessage) << UTF8Encode(error.Message());
  }
}
