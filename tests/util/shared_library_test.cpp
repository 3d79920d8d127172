// Opening a library on first use: what is found works, and what is missing leaves an empty slot and
// the loader's reason, naming the library or the function, without stopping the rest.
#include "util/shared_library.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(SharedLibrary, ResolvesTheFunctionsOfALibraryThatIsThere) {
  SharedLibrary lib("libm.so.6");
  double (*cosine)(double) = nullptr;
  lib.resolve(cosine, "cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_TRUE(lib.ok());
  EXPECT_EQ(lib.error(), "");
}

TEST(SharedLibrary, AMissingLibraryLeavesEverySlotEmptyAndNamesTheLibrary) {
  SharedLibrary lib("libparlune-absent.so.0");
  double (*cosine)(double) = [](double) { return 2.0; };
  lib.resolve(cosine, "cos");
  EXPECT_EQ(cosine, nullptr);
  EXPECT_FALSE(lib.ok());
  EXPECT_NE(lib.error().find("libparlune-absent.so.0"), std::string::npos) << lib.error();
}

TEST(SharedLibrary, AMissingFunctionIsNamedAndTheOthersStillResolve) {
  SharedLibrary lib("libm.so.6");
  void (*absent)() = nullptr;
  double (*cosine)(double) = nullptr;
  void (*also_absent)() = nullptr;
  lib.resolve(absent, "parlune_no_such_function");
  lib.resolve(cosine, "cos");
  lib.resolve(also_absent, "parlune_nor_this_one");
  EXPECT_EQ(absent, nullptr);
  EXPECT_EQ(also_absent, nullptr);
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_FALSE(lib.ok());
  // The first thing missing is the one reported.
  EXPECT_NE(lib.error().find("parlune_no_such_function"), std::string::npos) << lib.error();
}

struct MathTable {
  double (*cosine)(double) = nullptr;
};

const MathTable* math_table(int& fills) {
  return load_once<MathTable>("libm.so.6", [&fills](SharedLibrary& lib, MathTable& t) {
    ++fills;
    lib.resolve(t.cosine, "cos");
  });
}

TEST(SharedLibrary, LoadOnceFillsOneTableOnTheFirstCallOnly) {
  int fills = 0;
  const MathTable* first = math_table(fills);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->cosine(0.0), 1.0);
  EXPECT_EQ(math_table(fills), first);
  EXPECT_EQ(fills, 1);
}

TEST(SharedLibrary, LoadOnceGivesNoTableWhenAFunctionIsMissing) {
  const MathTable* table = load_once<MathTable>("libm.so.6", [](SharedLibrary& lib, MathTable& t) {
    lib.resolve(t.cosine, "cos");
    void (*absent)() = nullptr;
    lib.resolve(absent, "parlune_no_such_function");
  });
  EXPECT_EQ(table, nullptr);
}

}  // namespace
}  // namespace util
