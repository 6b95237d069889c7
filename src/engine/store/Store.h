#pragma once
// The persistent key-value store: typed values (32-bit int, 32-bit float, text) under text keys.
// Keys and values are obscured on disk; every write is durable before the call returns.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Store {
 public:
  // File names inside the save directory.
  static constexpr const char* kObscuredFile = "store.db";  // the game's store
  static constexpr const char* kPlainFile = "plain.db";     // the plain second store
  static constexpr const char* kKeyFile = "store.key";      // per-install secret, owner-only

  // The game's obscured store and the plain second store. Both are opened by the app at start
  // (OpenAll) in the save directory.
  static Store& Main();
  static Store& Plain();
  // Opens both stores in dir (created if missing), or neither. A damaged file is moved aside with
  // a warning and a fresh one is started; a file that cannot be opened or read is not damage: the
  // open fails (LastOpenFailure says why) and leaves the files as they were.
  static bool OpenAll(const std::filesystem::path& dir);
  // Syncs and closes both stores. The app calls it at shutdown.
  static void CloseAll();
  // --save-dir when given, else the per-user data directory.
  static std::filesystem::path DefaultSaveDir();

  // Why an open failed. A failed open leaves the files already in the save directory as they were.
  enum class OpenError {
    None,
    DirectoryUnusable,  // the save directory cannot be created or is not a directory
    InUse,              // another copy of the game has the save directory open
    CannotOpen,         // a file of the store cannot be opened or read: permissions, too many open files, I/O
  };
  struct OpenFailure {
    OpenError error = OpenError::None;
    std::string message;  // the logged line: which file and why
  };
  // Why the last OpenAll failed.
  static const OpenFailure& LastOpenFailure();
  // What the program tells the user when OpenAll(dir) failed: one plain sentence.
  static std::string OpenAllFailureText(const std::filesystem::path& dir);

  enum class Kind { Obscured, Plain };
  explicit Store(Kind kind);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  bool Open(const std::filesystem::path& dir);
  // Why the last Open failed (error None after a successful one).
  const OpenFailure& openFailure() const;
  // Makes every write durable, then closes. Reads give defaults and writes are dropped (with an
  // error) until the store is opened again.
  void Close();
  bool IsOpen() const;
  Kind kind() const { return _kind; }
  // The database file (empty while closed).
  std::filesystem::path FilePath() const;

  // A missing key, a value of another type or a record that fails its check reads as `def`.
  int32_t GetInt(std::string_view key, int32_t def = 0);
  float GetFloat(std::string_view key, float def = 0);
  std::string GetString(std::string_view key, std::string_view def = "");
  bool HasKey(std::string_view key);
  void DeleteKey(std::string_view key);

  // Each setter makes its write safe from a killed process before it returns; it reaches the disk
  // a few milliseconds later (see saveState when it cannot).
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // Every key and value as one JSON object (key name to typed value).
  nlohmann::json Dump();
  // Blocks until every returned write has reached the disk (fsync).
  void Sync();

  // Whether writes are reaching the disk. A write that cannot be written (a full disk, an I/O
  // error) is kept: reads return it and the store retries until it is on disk. Meanwhile the
  // state is CannotSave (the reason is logged once); it is Saving again once every write is saved.
  // Any thread may ask.
  enum class SaveState { Saving, CannotSave };
  SaveState saveState() const;

  // Write counters since Open: the number of writes that have returned, and how many of them are
  // known to be on disk. The background syncer closes the gap shortly after each write.
  uint64_t WrittenCount() const;
  uint64_t DurableCount() const;

  // Called after each successful write (set or delete) with the key's name (the automation log's
  // "store" event). Runs on the writing thread, after the write has committed.
  using WriteListener = std::function<void(std::string_view key)>;
  void SetWriteListener(WriteListener l);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
  Kind _kind;
};

}  // namespace engine
