#include "engine/number_format.h"

#include <gtest/gtest.h>

namespace kivra {
namespace {

TEST(FormatFixed3, RoundsTheExactBinaryValueToThreeDecimalsTiesToEven) {
  struct Case {
    float value;
    char separator;
    const char* text;
  } cases[] = {
      {0.25f, '.', "0.250"},
      {12.0f, '.', "12.000"},
      {3.0625f, '.', "3.062"},   // an exact tie goes to the even thousandth
      {0.9375f, '.', "0.938"},   // ... upwards when that is the even one
      {2.9996f, '.', "3.000"},   // the carry reaches the integer part
      {-0.3f, '.', "-0.300"},
      {-1.25f, '.', "-1.250"},
      {0.0005f, '.', "0.001"},   // the float lies just above the half
      {0.0f, '.', "0.000"},
      {123456789.0f, '.', "123456792.000"},  // no exponent, no thousands separator
      {0.5f, ',', "0,500"},
      {-1.25f, ',', "-1,250"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_fixed3(c.value, c.separator), c.text) << "value " << c.value;
}

TEST(FormatFixed3, AValueThatRoundsToZeroHasNoMinusSign) {
  for (float v : {-0.0001f, -0.0f, -0.0004f}) EXPECT_EQ(format_fixed3(v, '.'), "0.000") << v;
  EXPECT_EQ(format_fixed3(-0.0006f, '.'), "-0.001");
}

TEST(FormatInt, WritesDecimalDigitsWithoutPaddingAndASignWhenNegative) {
  EXPECT_EQ(format_int(0), "0");
  EXPECT_EQ(format_int(1250000), "1250000");
  EXPECT_EQ(format_int(-300000), "-300000");
  EXPECT_EQ(format_int(-2147483648LL), "-2147483648");
}

}  // namespace
}  // namespace kivra
