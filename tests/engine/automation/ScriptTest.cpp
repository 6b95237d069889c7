/*
 * Feeds script text to ParseScript and checks the command list it returns or the ScriptError it
 * throws. One test covers accepted text: comments, blank lines, paths with spaces, a leading
 * byte-order mark and nested blocks. The other runs a table of faulty scripts and matches line
 * number and message. The commands are parsed but not run.
 */
#include <gtest/gtest.h>

#include "engine/automation/Script.h"

using namespace engine;

TEST(Script, ParsesEveryCommandWithCommentsAndBlankLines) {
  auto cmds = ParseScript(
      "# a demo\n"
      "\n"
      "wait 1.5   # trailing comment\n"
      "wait-event scene index=1 name=Game\n"
      "wait-bar 0.95\n"
      "wait-bar 0 0.15\n"
      "tap Canvas/Play Screen/btnStrike\n"
      "tap-at 960 540\n"
      "joystick -0.5 2\n"
      "screenshot /tmp/a b.png\n"
      "dump-store s.json\n"
      "\f quit \r\n");
  ASSERT_EQ(cmds.size(), 10u);
  EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Wait);
  EXPECT_DOUBLE_EQ(cmds[0].a, 1.5);
  EXPECT_EQ(cmds[0].line, 3);
  EXPECT_EQ(cmds[1].text, "scene");
  ASSERT_EQ(cmds[1].match.size(), 2u);
  // The event name goes to text and each FIELD=VALUE to match in written order, so index=1 is
  // match[0] and name=Game is match[1].
  EXPECT_EQ(cmds[1].match[1], (std::pair<std::string, std::string>{"name", "Game"}));
  EXPECT_DOUBLE_EQ(cmds[2].b, 1.0) << "MAX defaults to 1";
  EXPECT_DOUBLE_EQ(cmds[3].b, 0.15);
  EXPECT_EQ(cmds[4].text, "Canvas/Play Screen/btnStrike") << "paths keep their spaces";
  EXPECT_DOUBLE_EQ(cmds[6].a, -0.5);
  EXPECT_EQ(cmds[7].text, "/tmp/a b.png");
  EXPECT_EQ(cmds[9].kind, ScriptCommand::Kind::Quit);

  // A byte-order mark opens the file, not the first command; tap-if takes a path like tap.
  auto bom = ParseScript("\xEF\xBB\xBFwait 1\ntap-if Ad Screen/btnAdClose\n");
  ASSERT_EQ(bom.size(), 2u);
  EXPECT_EQ(bom[0].kind, ScriptCommand::Kind::Wait);
  EXPECT_EQ(bom[1].kind, ScriptCommand::Kind::TapIf);
  EXPECT_EQ(bom[1].text, "Ad Screen/btnAdClose");

  // if-shown blocks nest; each knows the command after its end.
  auto blocks = ParseScript("if-shown A\nwait 1\nif-shown B/C\ntap B/C\nend\nend\nquit\n");
  ASSERT_EQ(blocks.size(), 7u);
  EXPECT_EQ(blocks[0].kind, ScriptCommand::Kind::IfShown);
  // skipTo is an index into the command list, not a line: the outer block's end is command 5, so
  // it skips to 6, and the inner end is command 4, so it skips to 5.
  EXPECT_EQ(blocks[0].skipTo, 6u);
  EXPECT_EQ(blocks[2].text, "B/C");
  EXPECT_EQ(blocks[2].skipTo, 5u);
  EXPECT_EQ(blocks[5].kind, ScriptCommand::Kind::End);
}

TEST(Script, UsageErrorsNameTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* words;
  };
  const Case cases[] = {
      {"wait\n", 1, "usage: wait SECONDS"},
      {"wait 1\nwait x\n", 2, "SECONDS is not a number"},
      {"wait -1\n", 1, "out of range"},
      {"wait nan\n", 1, "not a number"},
      {"wait 1 2\n", 1, "usage"},
      {"wait-event\n", 1, "usage: wait-event"},
      {"wait-event a b\n", 1, "expected FIELD=VALUE"},
      {"wait-event a =b\n", 1, "expected FIELD=VALUE"},
      {"wait-bar 0.5 0.2\n", 1, "MAX is below MIN"},
      {"tap\n", 1, "usage: tap PATH"},
      {"tap-if\n", 1, "usage: tap-if PATH"},
      {"if-shown\n", 1, "usage: if-shown PATH"},
      {"wait 1\nend\n", 2, "end without if-shown"},
      {"wait 1\nif-shown A\nif-shown B\nend\n", 2, "if-shown without end"},
      {"if-shown A\nend now\n", 2, "usage: end"},
      {"wait 1\n\xEF\xBB\xBFwait 1\n", 2, "unknown command"},  // a mark inside the file is no command
      {"tap-at 1\n", 1, "usage: tap-at X Y"},
      {"joystick 2 1\n", 1, "H out of range"},
      {"screenshot\n", 1, "usage: screenshot FILE"},
      {"quit now\n", 1, "usage: quit"},
      {"\n\njump 3\n", 3, "unknown command \"jump\""},
      {std::string("wait 1\0x\n", 9).c_str(), 1, ""},
  };
  for (const Case& c : cases) {
    if (!*c.words) continue;
    try {
      ParseScript(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.lineNumber, c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos);
    }
  }
  // Whitespace the word splitter knows but a plain trim would not (found by the fuzzer).
  EXPECT_TRUE(ParseScript("\f\f\f\n\v\n").empty());
  // The explicit length 8 keeps the zero byte in the string; built from the plain literal it would
  // stop after "wait 1", which is a valid command.
  EXPECT_THROW(ParseScript(std::string("wait 1\0\n", 8)), ScriptError);
}
