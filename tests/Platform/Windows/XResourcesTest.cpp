/*
 * Checks how the screen's DPI is read out of X resource text, with 96 as the answer when no usable
 * value is found.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Windows/X11/XResources.h"

TEST(XResources, XftDpiIsReadRoundedAndClamped) {
  struct TCase {
    std::string Text;
    int32_t Dpi;
  };
  // The literal in the last row is split because \0 followed by 20 would read as one octal escape.
  // The explicit length of 13 carries the text past the NUL to the digits behind it.
  const TCase cases[] = {
      {"", 96},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
      {"Xft.dpi: 120", 120},        // no newline at the end
      {"  Xft.dpi\t :  192 \r\n", 192},
      {"Xft.dpi:\t110.5\n", 111},   // rounded
      {"Xft.dpi:\t110.49\n", 110},
      {"Xft.dpi:\t72\n", 96},       // clamped up
      {"Xft.dpi:\t960\n", 480},     // and down
      {"Xft.dpi:\t99999999999999999999999\n", 480},
      {"Xft.dpi:\tlarge\n", 96},    // no number
      {"Xft.dpi:\t-120\n", 96},
      {"Xft.dpi:\t\n", 96},
      {"Xft.dpix:\t200\n", 96},     // another resource
      {"*Xft.dpi:\t200\n", 96},
      {"Xft.dpi:\t120\nXft.dpi:\t168\n", 168},  // the last holds
      {std::string("Xft.dpi:\t1\0" "20\n", 13), 96},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(XftDpiFromResources(c.Text), c.Dpi);
  }
}
