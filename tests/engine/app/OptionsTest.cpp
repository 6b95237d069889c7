/*
 * Feeds argument strings to the two command-line parsers and checks what they accept, what they
 * store and what they refuse. ParseStoreAssignment turns one NAME=value string into a typed
 * assignment, and ParseOptions fills an Options from an argc/argv pair. Both answer with a bool
 * and describe a failure in the caller's err string. Accepted input is checked field by field, and
 * the limits are probed from both sides.
 */
#include <gtest/gtest.h>

#include "engine/app/Options.h"

using namespace engine;

TEST(Options, StoreSetTypesFollowTheLiteral) {
  struct Case {
    const char* arg;
    StoreAssignment::Type type;
    int32_t i;
    float f;
    const char* text;
  };
  // The first '=' ends the name, so "K=a=b" gives the text "a=b". An empty value is valid text,
  // not an error.
  const Case cases[] = {
      {"COIN=5", StoreAssignment::Type::Int, 5, 0, ""},
      {"N=-12", StoreAssignment::Type::Int, -12, 0, ""},
      {"R=1.5", StoreAssignment::Type::Float, 0, 1.5f, ""},
      {"R=.25", StoreAssignment::Type::Float, 0, 0.25f, ""},
      {"R=2.", StoreAssignment::Type::Float, 0, 2.f, ""},
      {"Name=zebra", StoreAssignment::Type::Text, 0, 0, "zebra"},
      {"V=1e5", StoreAssignment::Type::Text, 0, 0, "1e5"},  // no point: text
      {"E=", StoreAssignment::Type::Text, 0, 0, ""},
      {"K=a=b", StoreAssignment::Type::Text, 0, 0, "a=b"},
  };
  for (const Case& c : cases) {
    StoreAssignment s;
    std::string err;
    ASSERT_TRUE(ParseStoreAssignment(c.arg, s, err)) << c.arg << ": " << err;
    // The whole struct is compared, so members the type does not use must stay at zero or empty:
    // "N=-12" leaves f at 0 and text "".
    EXPECT_EQ(s.type, c.type) << c.arg;
    EXPECT_EQ(s.i, c.i) << c.arg;
    EXPECT_FLOAT_EQ(s.f, c.f) << c.arg;
    EXPECT_EQ(s.text, c.text) << c.arg;
  }
  StoreAssignment s;
  std::string err;
  EXPECT_FALSE(ParseStoreAssignment("=5", s, err));
  EXPECT_FALSE(ParseStoreAssignment("COIN", s, err));
  // 99999999999 is above the int32_t maximum of 2147483647; it must fail, not wrap round or turn
  // into text.
  EXPECT_FALSE(ParseStoreAssignment("BIG=99999999999", s, err));
}

TEST(Options, CommandLineAndItsErrors) {
  const char* ok[] = {"flingbody", "--headless", "--save-dir", "/tmp/x", "--script", "s.txt", "--events", "e.jsonl",
                      "--frame-time", "0.02", "--seed", "7", "--max-frames", "600", "--store-set", "A=1",
                      "--store-set", "B=x", "--store-dump"};
  Options o;
  std::string err;
  ASSERT_TRUE(ParseOptions(static_cast<int>(std::size(ok)), ok, o, err)) << err;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.saveDir, "/tmp/x");
  // The optional values are dereferenced here, which is only valid because the flags were given
  // and the ASSERT above ends the test when parsing fails.
  EXPECT_DOUBLE_EQ(*o.frameTime, 0.02);
  EXPECT_EQ(*o.seed, 7u);
  EXPECT_EQ(*o.maxFrames, 600);
  // The smallest values accepted; the list of bad lines below holds their neighbours, 0.0009 and
  // 0.
  const char* edges[] = {"flingbody", "--frame-time", "0.001", "--max-frames", "1"};
  Options e;
  ASSERT_TRUE(ParseOptions(static_cast<int>(std::size(edges)), edges, e, err)) << err;
  EXPECT_DOUBLE_EQ(*e.frameTime, 0.001);
  EXPECT_EQ(*e.maxFrames, 1);
  // A repeated --store-set adds to the list instead of replacing it: A=1 and B=x make two.
  EXPECT_EQ(o.storeSets.size(), 2u);
  EXPECT_TRUE(o.storeDump);
  for (std::vector<const char*> bad : std::vector<std::vector<const char*>>{
           {"flingbody", "--bogus"},
           {"flingbody", "--seed"},
           {"flingbody", "--seed", "-3"},
           {"flingbody", "--frame-time", "0"},
           {"flingbody", "--frame-time", "abc"},
           {"flingbody", "--max-frames", "1.5"},
           // A frame time so small the clock never reaches a wait's end; no frames at all; an
           // empty path that would quietly stand for the default (the user's real save dir, the demo).
           {"flingbody", "--frame-time", "1e-300"},
           {"flingbody", "--frame-time", "0.0009"},
           {"flingbody", "--max-frames", "0"},
           {"flingbody", "--max-frames", "000"},
           {"flingbody", "--save-dir", ""},
           {"flingbody", "--script", ""},
           {"flingbody", "--events", ""},
           {"flingbody", "--scene", ""}}) {
    Options b;
    EXPECT_FALSE(ParseOptions(static_cast<int>(bad.size()), bad.data(), b, err)) << bad.back();
    EXPECT_FALSE(err.empty());
  }
}
