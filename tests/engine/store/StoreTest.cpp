/*
 * Drives engine::Store end to end on real files in a temporary directory: typed setters put values
 * in, the store is closed or destroyed, and a later open must give them back or fall back to
 * defaults. Several tests alter the files between those two steps, through SQLite or as raw bytes,
 * so the first store sits in its own block and is gone before the edit starts. The captured log is
 * evidence too: many tests require it to be empty after ordinary work, or to name what was
 * refused. The damage table pairs each way of spoiling a save with the entry to be set aside, and
 * one loop runs it against copies of a single model save.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "StoreFixture.h"
#include "engine/store/Store.h"

using engine::Store;
using namespace storetest;

namespace {

// A store declared in a test body is destroyed before these members, so its directory and the log
// sink are still there while it shuts down.
class StoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  LogCapture log;

  fs::path DbPath() const { return dir.path() / Store::kObscuredFile; }
};

// Numbered pieces make a lost or swapped stretch show up in a comparison. The result is 208,890
// bytes: 20,000 times six fixed characters plus 88,890 digits.
std::string LongText() {
  std::string s;
  for (int i = 0; i < 20000; ++i) s += "line " + std::to_string(i) + " ";
  return s;
}

// Runs fn on each row's value of the obscured table, writing back what it returns.
template <class Fn>
void EditRows(const fs::path& db, Fn fn) {
  // This is a second connection straight to the file, so callers let their Store go out of scope
  // first and open a new one afterwards.
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  std::vector<std::pair<std::string, std::string>> rows;
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(c, "SELECT id, v FROM kv ORDER BY id", -1, &st, nullptr), SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW) {
    // The byte count is passed along because ids and values are binary and may hold zero bytes, at
    // which a plain C string would end.
    rows.emplace_back(std::string(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0)),
                      std::string(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1)));
  }
  sqlite3_finalize(st);
  // fn gets the whole list at once, not row by row, so it can also move a value from one row to
  // another. Only changes to the values are useful, as the id is what finds the row again below.
  fn(rows);
  ASSERT_EQ(sqlite3_prepare_v2(c, "UPDATE kv SET v=?2 WHERE id=?1", -1, &st, nullptr), SQLITE_OK);
  for (auto& [id, v] : rows) {
    // Bound as a blob because SQLite never treats a blob and a text as equal, even with the same
    // bytes; a text binding would match no blob id and the update would silently change nothing.
    sqlite3_bind_blob(st, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    // A stepped statement must be reset before new values can be bound for the next row.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(c);
}

}  // namespace

TEST_F(StoreTest, TypedValuesRoundTripAndSurviveReopen) {
  const float denormal = std::numeric_limits<float>::denorm_min();
  const std::string unicode = "Ünïcødé ✓ 日本語 🎮";
  // The explicit length keeps all three bytes; without it the string would end at the zero byte
  // and hold just "a".
  const std::string withNul("a\0b", 3);
  const std::string longText = LongText();
  auto write = [&](Store& s) {
    s.SetInt("int.max", std::numeric_limits<int32_t>::max());
    s.SetInt("int.min", std::numeric_limits<int32_t>::min());
    s.SetInt("int.zero", 0);
    s.SetFloat("float.half", 1.5f);
    s.SetFloat("float.negzero", -0.0f);
    s.SetFloat("float.denormal", denormal);
    s.SetFloat("float.max", std::numeric_limits<float>::max());
    s.SetString("text.empty", "");
    s.SetString("text.unicode", unicode);
    s.SetString("text.nul", withNul);
    s.SetString("text.long", longText);
    s.SetString(unicode, "unicode key");
  };
  // Where a default is passed it differs from the stored value, so a lost key cannot pass by
  // accident: "int.zero" is read with default 1 and must give 0.
  auto check = [&](Store& s) {
    EXPECT_EQ(s.GetInt("int.max", 1), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s.GetInt("int.min", 1), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.GetInt("int.zero", 1), 0);
    EXPECT_EQ(s.GetFloat("float.half"), 1.5f);
    // -0.0f compares equal to 0.0f, so only the sign bit shows that the value came back unchanged.
    // The default 1 has that bit clear.
    EXPECT_TRUE(std::signbit(s.GetFloat("float.negzero", 1)));
    EXPECT_EQ(s.GetFloat("float.denormal"), denormal);
    EXPECT_EQ(s.GetFloat("float.max"), std::numeric_limits<float>::max());
    EXPECT_EQ(s.GetString("text.empty", "x"), "");
    // Tells a stored empty text apart from a key that does not exist.
    EXPECT_TRUE(s.HasKey("text.empty"));
    EXPECT_EQ(s.GetString("text.unicode"), unicode);
    EXPECT_EQ(s.GetString("text.nul"), withNul);
    EXPECT_EQ(s.GetString("text.long"), longText);
    EXPECT_EQ(s.GetString(unicode), "unicode key");
  };
  // Both kinds use the same directory one after the other, which works because each keeps its own
  // database file.
  for (Store::Kind kind : {Store::Kind::Obscured, Store::Kind::Plain}) {
    SCOPED_TRACE(kind == Store::Kind::Obscured ? "obscured" : "plain");
    {
      // The block ends without Close(), so the destructor has to leave everything on disk. The new
      // object below starts with nothing in memory.
      Store s(kind);
      ASSERT_TRUE(s.Open(dir.path()));
      write(s);
      check(s);
    }
    Store again(kind);
    ASSERT_TRUE(again.Open(dir.path()));
    check(again);
  }
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(StoreTest, MissingKeyAndOtherTypeReadTheDefault) {
  Store s(Store::Kind::Obscured);
  ASSERT_TRUE(s.Open(dir.path()));
  EXPECT_EQ(s.GetInt("never", 42), 42);
  EXPECT_EQ(s.GetFloat("never", 2.5f), 2.5f);
  EXPECT_EQ(s.GetString("never", "def"), "def");
  EXPECT_FALSE(s.HasKey("never"));

  s.SetFloat("f", 3.25f);
  s.SetString("t", "7");
  s.SetInt("i", 7);
  // The types are not converted into each other: the text "7" read as an int gives the default -1,
  // and so does the int 7 read as a float.
  EXPECT_EQ(s.GetInt("f", -1), -1);
  EXPECT_EQ(s.GetString("f", "d"), "d");
  EXPECT_EQ(s.GetInt("t", -1), -1);
  EXPECT_EQ(s.GetFloat("i", -1), -1);
  // A later write of another type replaces the value.
  s.SetInt("f", 9);
  EXPECT_EQ(s.GetInt("f", -1), 9);
  EXPECT_EQ(s.GetFloat("f", -1), -1);

  s.DeleteKey("i");
  EXPECT_FALSE(s.HasKey("i"));
  EXPECT_EQ(s.GetInt("i", 5), 5);
  // Neither an absent key nor a read of the wrong type counts as a fault worth logging.
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(StoreTest, DumpGivesTypedJsonAndListenerSeesEveryWrite) {
  Store s(Store::Kind::Obscured);
  ASSERT_TRUE(s.Open(dir.path()));
  std::vector<std::string> heard;
  s.SetWriteListener([&](std::string_view k) { heard.emplace_back(k); });
  s.SetInt("COIN", 5);
  s.SetFloat("Ratio", 1.5f);
  s.SetString("PlayerNickname", "zebraquokka");
  s.SetInt("gone", 1);
  s.DeleteKey("gone");
  s.DeleteKey("never-written");  // nothing changed: no event
  // "gone" is heard twice, once for the write and once for the delete that really removed it.
  // Order matters in this comparison.
  EXPECT_EQ(heard, (std::vector<std::string>{"COIN", "Ratio", "PlayerNickname", "gone", "gone"}));

  nlohmann::json d = s.Dump();
  ASSERT_EQ(d.size(), 3u) << d.dump();
  EXPECT_TRUE(d["COIN"].is_number_integer());
  EXPECT_EQ(d["COIN"], 5);
  EXPECT_TRUE(d["Ratio"].is_number_float());
  EXPECT_DOUBLE_EQ(d["Ratio"].get<double>(), 1.5);
  EXPECT_EQ(d["PlayerNickname"], "zebraquokka");
}

TEST_F(StoreTest, FilesShowNoKeyOrValueInTheClear) {
  const std::string keys[] = {"PlayerNickname", "COIN", "CurrentStar_3"};
  const std::string text = "zebraquokka";
  const int32_t coins = 0x5A17C0DE;
  const float ratio = 1234.5678f;
  // The raw four bytes of each number, in the machine's own byte order, are searched for as well
  // as the decimal text of the int, since a number could leak in either form.
  std::string coinBytes(4, '\0'), ratioBytes(4, '\0');
  std::memcpy(coinBytes.data(), &coins, 4);
  std::memcpy(ratioBytes.data(), &ratio, 4);
  // Run once with the store open, when its log files are still in use, and once after Close(),
  // when data may have moved between files.
  auto scan = [&](const char* when) {
    SCOPED_TRACE(when);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      if (!e.is_regular_file()) continue;
      ++files;
      const std::string bytes = ReadFile(e.path());
      for (const std::string& needle : {keys[0], keys[1], keys[2], text, coinBytes, ratioBytes})
        EXPECT_EQ(bytes.find(needle), std::string::npos) << e.path() << " shows " << needle;
      EXPECT_EQ(bytes.find(std::to_string(coins)), std::string::npos) << e.path();
    }
    // Guards against a scan that passes because it found nothing to read; the database and the key
    // file alone make two.
    EXPECT_GE(files, 2);
  };

  Store s(Store::Kind::Obscured);
  ASSERT_TRUE(s.Open(dir.path()));
  s.SetString(keys[0], text);
  s.SetInt(keys[1], coins);
  s.SetFloat(keys[2], ratio);
  s.SetInt(keys[1], coins);  // rewritten: old and new frames both in the log
  scan("while open");
  s.Close();
  scan("after close");

  // The secret is per install, owner-only, and different between installs.
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / Store::kKeyFile).c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  TempDir other;
  Store s2(Store::Kind::Obscured);
  ASSERT_TRUE(s2.Open(other.path()));
  EXPECT_NE(ReadFile(dir.path() / Store::kKeyFile), ReadFile(other.path() / Store::kKeyFile));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(StoreTest, EditedRecordReadsDefaultWithWarning) {
  {
    Store s(Store::Kind::Obscured);
    ASSERT_TRUE(s.Open(dir.path()));
    s.SetInt("COIN", 500);
  }
  EditRows(DbPath(), [](auto& rows) {
    ASSERT_EQ(rows.size(), 1u);
    // The middle byte is changed and the length kept, so only a check of the contents can notice
    // it.
    rows[0].second[rows[0].second.size() / 2] ^= 0x01;  // flip one bit of the sealed value
  });
  Store s(Store::Kind::Obscured);
  ASSERT_TRUE(s.Open(dir.path()));
  EXPECT_EQ(s.GetInt("COIN", -1), -1);
  // The warning has to name the key, so that the log tells which record was lost.
  EXPECT_TRUE(log.Contains("COIN")) << (log.lines.empty() ? "" : log.lines.front());
  EXPECT_TRUE(FilesStartingWith(dir.path(), "store.db.damaged").empty()) << "one bad record is not a damaged file";
  // The key can be written again.
  s.SetInt("COIN", 7);
  EXPECT_EQ(s.GetInt("COIN", -1), 7);
}

// Both values are validly sealed by the same store, so the copy can only be caught if a record is
// tied to its own key.
TEST_F(StoreTest, RecordCopiedFromAnotherRowReadsDefault) {
  {
    Store s(Store::Kind::Obscured);
    ASSERT_TRUE(s.Open(dir.path()));
    s.SetInt("CurrentStar_1", 1);
    s.SetInt("CurrentStar_2", 3);
  }
  EditRows(DbPath(), [](auto& rows) {
    ASSERT_EQ(rows.size(), 2u);
    // Rows come sorted by id, which does not tell which key is row 0. If it is CurrentStar_1, the
    // reads give 1 and -1; otherwise they give -1 and 3. Both outcomes are accepted below.
    rows[1].second = rows[0].second;
  });
  Store s(Store::Kind::Obscured);
  ASSERT_TRUE(s.Open(dir.path()));
  const int a = s.GetInt("CurrentStar_1", -1), b = s.GetInt("CurrentStar_2", -1);
  // One row kept its own record; the one that received the copy fails its check.
  EXPECT_TRUE((a == 1 && b == -1) || (a == -1 && b == 3)) << a << " " << b;
  // Counted before Dump() runs, so the single line comes from opening the store and the two reads.
  EXPECT_EQ(log.lines.size(), 1u);
  // Dump() leaves out the record that fails its check instead of listing it with a default.
  EXPECT_EQ(s.Dump().size(), 1u);
}

namespace {

// Damage done to the files of a store that holds a few hundred records and "COIN" = 99. `outside`
// is a folder next to the save directory, for links that lead out of it.
using Damage = void (*)(const fs::path& dir, const fs::path& outside);

// One row of the damage table. The damage function must leave an entry at `kept`, because the test
// describes that entry before opening the store and looks for the same thing under the new name
// afterwards.
struct DamageCase {
  const char* name;
  Damage damage;
  const char* kept;  // the entry that must be kept aside, as it was, under <kept>.damaged-*
  bool defaults;     // whether the store then starts on defaults (false: the records are still there)
};

// kDb has to be declared first: kWal and kRedo are built from it, and these globals are
// initialized in the order written.
const std::string kDb = Store::kObscuredFile, kKey = Store::kKeyFile, kWal = kDb + "-wal", kRedo = kDb + ".redo";

// A fixed pattern keeps the run repeatable. It starts with the bytes 0x00, 0xDD, 0xBB, so the file
// does not even begin with SQLite's header.
void Garbage(const fs::path& dir, const fs::path&) {
  std::string junk(16384, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919u) >> 3);
  WriteFile(dir / kDb, junk);
}
void Truncated(const fs::path& dir, const fs::path&) { fs::resize_file(dir / kDb, fs::file_size(dir / kDb) / 2); }
// The first 4096 bytes stay as they were, so SQLite's header is intact and the damage shows only
// when later pages are read.
void PagesOverwritten(const fs::path& dir, const fs::path&) {
  std::string bytes = ReadFile(dir / kDb);
  for (size_t i = 4096; i < 12288 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
  WriteFile(dir / kDb, bytes);
}
// The file has the right length of 32 bytes but other contents (1, 32, 63 and so on), so a length
// check cannot tell it is wrong. The database is then what gets set aside, as its records no
// longer open.
void OtherKeyFile(const fs::path& dir, const fs::path&) {
  std::string key(32, '\0');
  for (int i = 0; i < 32; ++i) key[i] = static_cast<char>(i * 31 + 1);
  WriteFile(dir / kKey, key);
}
void KeyFileLost(const fs::path& dir, const fs::path&) { fs::remove(dir / kKey); }
// With 10 bytes instead of 32 the key file itself is recognizably bad, so this case expects
// store.key to be kept aside.
void KeyFileCut(const fs::path& dir, const fs::path&) { fs::resize_file(dir / kKey, 10); }
// Opening a FIFO for reading normally blocks until a writer appears, so a store that opened the
// path without looking at its type would hang here. The old file goes first because mkfifo fails
// on an existing name.
void Fifo(const fs::path& p) {
  fs::remove(p);
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
}
void Directory(const fs::path& p) {
  fs::remove(p);
  fs::create_directory(p);
}
// Moves the file out of the save directory and leaves a link to it in its place.
void LinkedOut(const fs::path& p, const fs::path& outside) {
  // The rename needs an existing source and a target on the same file system; both folders come
  // from TempDir, which puts them under the same parent. It must come before the link, which takes
  // over the name.
  fs::rename(p, outside / p.filename());
  fs::create_symlink(outside / p.filename(), p);
}
// Removing a file that is not there is no error, so this also works for a log that a clean close
// left absent. A store that wrote through the link would create "nothing-here" outside, which the
// snapshot comparison would show.
void Dangling(const fs::path& p, const fs::path& outside) {
  fs::remove(p);
  fs::create_symlink(outside / "nothing-here", p);
}
// A database another program made, with a table of its own.
void ForeignDatabase(const fs::path& dir, const fs::path&) {
  fs::remove(dir / kDb);
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open((dir / kDb).c_str(), &c), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(c, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('my notes');", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(c);
}
// The plain store's file in place of the obscured one: a layout of its own.
void PlainDatabase(const fs::path& dir, const fs::path&) {
  // Needs a plain store file in the save, which the model has because it is made with OpenAll.
  // copy_file fails on an existing target unless told to overwrite.
  fs::copy_file(dir / Store::kPlainFile, dir / kDb, fs::copy_options::overwrite_existing);
}

// The lambdas capture nothing, so they convert to the plain function pointer Damage, and each
// binds a shared helper to one file. The last three rows spoil only a log; since the model was
// closed cleanly, the database alone must still give all records.
const DamageCase kDamage[] = {
    {"garbage", Garbage, "store.db", true},
    {"truncated", Truncated, "store.db", true},
    {"pages overwritten", PagesOverwritten, "store.db", true},
    {"other key file", OtherKeyFile, "store.db", true},
    {"key file lost", KeyFileLost, "store.db", true},
    {"key file cut", KeyFileCut, "store.key", true},
    {"key file is a FIFO", [](const fs::path& d, const fs::path&) { Fifo(d / kKey); }, "store.key", true},
    {"key file is a directory", [](const fs::path& d, const fs::path&) { Directory(d / kKey); }, "store.key", true},
    {"key file links out", [](const fs::path& d, const fs::path& o) { LinkedOut(d / kKey, o); }, "store.key", true},
    {"database is a FIFO", [](const fs::path& d, const fs::path&) { Fifo(d / kDb); }, "store.db", true},
    {"database is a directory", [](const fs::path& d, const fs::path&) { Directory(d / kDb); }, "store.db", true},
    {"database links out", [](const fs::path& d, const fs::path& o) { LinkedOut(d / kDb, o); }, "store.db", true},
    {"database is a dangling link", [](const fs::path& d, const fs::path& o) { Dangling(d / kDb, o); }, "store.db",
     true},
    {"another program's database", ForeignDatabase, "store.db", true},
    {"the plain store's database", PlainDatabase, "store.db", true},
    {"write-ahead log is a link out", [](const fs::path& d, const fs::path& o) { Dangling(d / kWal, o); },
     "store.db-wal", false},
    {"redo log is a FIFO", [](const fs::path& d, const fs::path&) { Fifo(d / kRedo); }, "store.db.redo", false},
    {"redo log links out", [](const fs::path& d, const fs::path& o) { LinkedOut(d / kRedo, o); }, "store.db.redo",
     false},
};

}  // namespace

TEST_F(StoreTest, DamagedFileIsKeptAsideAndDefaultsRead) {
  // The save is built once and copied for each case, so one case's damage cannot reach the next.
  // CloseAll() must come before the copying, so that no open store is still changing the files.
  TempDir model;
  ASSERT_TRUE(Store::OpenAll(model.path()));
  for (int i = 0; i < 300; ++i) Store::Main().SetString("k" + std::to_string(i), std::string(200, char('a' + i % 26)));
  Store::Main().SetInt("COIN", 99);
  Store::Plain().SetInt("check", 1);
  Store::CloseAll();
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.name);
    TempDir d, outside;
    fs::copy(model.path(), d.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    c.damage(d.path(), outside.path());
    // Taken after the damage and before Open(), so it describes the spoiled entry that must
    // survive unchanged, not the healthy file.
    const std::string before = Describe(d.path() / c.kept);
    const auto outsideBefore = Snapshot(outside.path());
    log.lines.clear();

    Store s(Store::Kind::Obscured);
    // Records the failure and moves on, where an ASSERT would end the test and leave the remaining
    // cases unrun.
    if (!s.Open(d.path())) {
      ADD_FAILURE() << "the store refused to open";
      continue;
    }
    if (c.defaults) {
      EXPECT_EQ(s.GetInt("COIN", -3), -3);
      EXPECT_TRUE(s.Dump().empty());
    } else {
      EXPECT_EQ(s.GetInt("COIN", -3), 99);
      // The 300 "k" records plus COIN. The "check" key belongs to the plain store and is not
      // counted.
      EXPECT_EQ(s.Dump().size(), 301u);
    }
    EXPECT_TRUE(log.Contains("kept it as")) << (log.lines.empty() ? "no warning" : log.lines.front());

    auto kept = FilesStartingWith(d.path(), std::string(c.kept) + ".damaged-");
    EXPECT_EQ(kept.size(), 1u);
    if (!kept.empty()) {
      EXPECT_EQ(Describe(kept[0]), before);
    }
    EXPECT_EQ(Snapshot(outside.path()), outsideBefore) << "nothing outside the save directory is touched";
    // Whatever was not set aside must now be a regular file. symlink_status looks at the entry
    // itself, so a link left in place fails even when it points to a regular file.
    for (const auto& e : fs::directory_iterator(d.path())) {
      if (e.path().filename().string().find(".damaged-") != std::string::npos) continue;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path()))) << e.path();
    }
    // The fresh store works and reopens without being taken for damaged again.
    s.SetInt("COIN", 4);
    s.Close();
    log.lines.clear();
    EXPECT_TRUE(s.Open(d.path()));
    EXPECT_EQ(s.GetInt("COIN", -3), 4);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  }
}

// The second round must choose a new name for its damaged file; reusing the first one would
// overwrite what was already saved.
TEST_F(StoreTest, DamagedTwiceKeepsBothFiles) {
  std::vector<std::string> junks;
  for (int round = 0; round < 2; ++round) {
    std::string junk(8192, static_cast<char>('x' + round));
    WriteFile(DbPath(), junk);
    junks.push_back(junk);
    Store s(Store::Kind::Obscured);
    ASSERT_TRUE(s.Open(dir.path()));
  }
  auto kept = FilesStartingWith(dir.path(), "store.db.damaged-");
  ASSERT_EQ(kept.size(), 2u);
  std::vector<std::string> contents{ReadFile(kept[0]), ReadFile(kept[1])};
  // Directory order is unspecified, so the contents are sorted. junks is already in order, as its
  // first string is all 'x' and its second all 'y'.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, junks);
}

TEST_F(StoreTest, DamagedPlainStoreIsKeptAside) {
  WriteFile(dir.path() / Store::kPlainFile, std::string(5000, 'z'));
  Store s(Store::Kind::Plain);
  ASSERT_TRUE(s.Open(dir.path()));
  EXPECT_EQ(s.GetInt("x", 1), 1);
  EXPECT_EQ(FilesStartingWith(dir.path(), "plain.db.damaged-").size(), 1u);
}

TEST_F(StoreTest, SyncerMakesEveryWriteDurable) {
  Store s(Store::Kind::Obscured);
  ASSERT_TRUE(s.Open(dir.path()));
  // Each write counts, even to the same key, so 50 writes to "n" give a count of 50 and not 1.
  for (int i = 0; i < 50; ++i) s.SetInt("n", i);
  EXPECT_EQ(s.WrittenCount(), 50u);
  // Without any call, the background syncer catches up (the bench measures how fast).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The deadline turns a syncer that never catches up into a failed check rather than an endless
  // loop.
  while (s.DurableCount() < s.WrittenCount() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(s.DurableCount(), 50u);
  s.SetInt("n", 99);
  s.Sync();
  EXPECT_EQ(s.DurableCount(), s.WrittenCount());
  // Many writes past the checkpoint interval keep working and stay readable; the redo log is
  // started over along the way instead of growing with every write.
  const std::string pad(400, 'p');
  for (int i = 0; i < 4000; ++i) s.SetString("k" + std::to_string(i % 40), pad + std::to_string(i));
  // The values alone come to more than 1,600,000 bytes, so a log that kept every write could not
  // stay below this limit.
  EXPECT_LT(fs::file_size(DbPath().string() + ".redo"), 1000000u) << "4000 writes of ~0.5 KB each";
  s.Close();
  ASSERT_TRUE(s.Open(dir.path()));
  // Key k was last written at i = 3960 + k: for k = 5 that is 3965, and 3965 % 40 is 5.
  for (int k = 0; k < 40; ++k) EXPECT_EQ(s.GetString("k" + std::to_string(k)), pad + std::to_string(3960 + k));
}

// This store was never opened. The write must be logged as dropped, reads must give the default,
// and Sync() must return although there is nothing to sync.
TEST_F(StoreTest, ClosedStoreReadsDefaultsAndDropsWritesWithError) {
  Store s(Store::Kind::Obscured);
  s.SetInt("COIN", 3);
  EXPECT_EQ(s.GetInt("COIN", 8), 8);
  EXPECT_TRUE(log.Contains("dropped"));
  EXPECT_TRUE(s.Dump().empty());
  s.Sync();
}

TEST_F(StoreTest, UnusableDirectoryFailsToOpen) {
  WriteFile(dir.path() / "file", "x");
  Store s(Store::Kind::Obscured);
  // The parent of "sub" is a regular file, so the directory cannot be created by any user. A case
  // built on permissions would not fail for root.
  EXPECT_FALSE(s.Open(dir.path() / "file" / "sub"));
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(log.lines.empty());
}

// Main() and Plain() are shared by the whole process, so the test ends with CloseAll() to leave
// nothing open for the next one.
TEST_F(StoreTest, MainAndPlainAreSeparateFiles) {
  ASSERT_TRUE(Store::OpenAll(dir.path()));
  Store::Main().SetInt("once", 1);
  EXPECT_FALSE(Store::Plain().HasKey("once"));
  Store::Plain().SetInt("check", 1);
  EXPECT_FALSE(Store::Main().HasKey("check"));
  Store::CloseAll();
  ASSERT_TRUE(Store::OpenAll(dir.path()));
  EXPECT_EQ(Store::Main().GetInt("once"), 1);
  EXPECT_EQ(Store::Plain().GetInt("check"), 1);
  EXPECT_EQ(Store::Plain().Dump(), nlohmann::json({{"check", 1}}));
  Store::CloseAll();
  EXPECT_TRUE(fs::exists(dir.path() / Store::kPlainFile));
  EXPECT_TRUE(fs::exists(dir.path() / Store::kObscuredFile));
}

TEST_F(StoreTest, RedoLogNeverTakesValuesBack) {
  const fs::path redo = DbPath().string() + ".redo";
  std::string older;
  {
    Store s(Store::Kind::Obscured);
    ASSERT_TRUE(s.Open(dir.path()));
    s.SetInt("COIN", 1);
    s.SetString("name", "first");
    s.Sync();
    // Read after Sync() and before the second pair of writes, so the copy stems from the time when
    // COIN was 1 and name was "first".
    older = ReadFile(redo);  // what a disk that lost later log pages could still hold
    ASSERT_FALSE(older.empty());
    s.SetInt("COIN", 2);
    s.SetString("name", "second");
  }
  // The old log now lies beside a newer database. Replaying it blindly would turn COIN from 2 back
  // into 1.
  WriteFile(redo, older);
  Store s(Store::Kind::Obscured);
  ASSERT_TRUE(s.Open(dir.path()));
  EXPECT_EQ(s.GetInt("COIN"), 2);
  EXPECT_EQ(s.GetString("name"), "second");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(StoreTest, GarbageInTheRedoLogIsIgnored) {
  {
    Store s(Store::Kind::Obscured);
    ASSERT_TRUE(s.Open(dir.path()));
    s.SetInt("COIN", 9);
  }
  std::string junk(3000, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 131u + 7);
  WriteFile(DbPath().string() + ".redo", junk);
  Store s(Store::Kind::Obscured);
  ASSERT_TRUE(s.Open(dir.path()));
  EXPECT_EQ(s.GetInt("COIN"), 9);
  // Exactly one record shows that nothing in the junk was taken for an entry.
  EXPECT_EQ(s.Dump().size(), 1u);
}

// The refused store must stay usable: once the first owner closes, the same object b opens the
// directory and reads what a wrote.
TEST_F(StoreTest, OneOwnerPerSaveDirectory) {
  Store a(Store::Kind::Obscured), b(Store::Kind::Obscured);
  ASSERT_TRUE(a.Open(dir.path()));
  a.SetInt("COIN", 3);
  EXPECT_FALSE(b.Open(dir.path()));
  EXPECT_TRUE(log.Contains("in use"));
  a.Close();
  ASSERT_TRUE(b.Open(dir.path()));
  EXPECT_EQ(b.GetInt("COIN"), 3);
}
