/*
 * Checks that stored text which is not valid UTF-8 can still be dumped as JSON. The first test
 * exercises the escaping function on its own; the second goes through a real store in a temporary
 * directory, from setting values to parsing the dump.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/automation/StoreDump.h"
#include "engine/store/Store.h"

using namespace engine;

TEST(StoreDump, BytesOutsideUtf8AreEscapedAndTheRestKept) {
  struct Case {
    std::string in, out;
  };
  // Escaping works byte by byte: each byte of a bad sequence becomes a backslash, an x and two hex
  // digits. The bytes e2 82 cut short before z give two escapes, and the z stays.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},  // 2, 3, 4 bytes
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},                                                  // U+10FFFF
      {"\xff", "\\xff"},
      {"a\x80z", "a\\x80z"},                     // a lone continuation byte
      {"\xc3", "\\xc3"},                         // cut short at the end
      {"\xe2\x82z", "\\xe2\\x82z"},              // cut short before a letter
      {"\xc0\x80", "\\xc0\\x80"},                // overlong NUL
      {"\xe0\x80\x80", "\\xe0\\x80\\x80"},       // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},       // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xf5", "\\xf5"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeInvalidUtf8(c.in), c.out) << c.out;
}

TEST(StoreDump, TextThatIsNotUtf8DumpsAsJson) {
  auto dir = std::filesystem::temp_directory_path() / ("fb-dump-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(Store::OpenAll(dir));
  Store::Main().SetString("Nick", "\xff\xfe ok");
  Store::Main().SetString("K\xc3", "fine");
  Store::Main().SetInt("COIN", 7);
  std::string text;
  ASSERT_NO_THROW(text = StoreDumpText(2));
  Store::CloseAll();
  std::filesystem::remove_all(dir);
  nlohmann::json j = nlohmann::json::parse(text);
  // The expected text holds one real backslash before each x: JSON doubles it in the dump and
  // parsing undoes that.
  EXPECT_EQ(j["Nick"], "\\xff\\xfe ok");
  EXPECT_EQ(j["K\\xc3"], "fine");
  EXPECT_EQ(j["COIN"], 7);
}
