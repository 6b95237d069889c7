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
  // The game's obscured store and the plain second store. Both are opened by the app at start
  // (OpenAll) in the save directory.
  static Store& Main();
  static Store& Plain();
  // Opens both stores in dir (created if missing). Returns false only if the directory cannot be
  // used at all; a damaged file is moved aside with a warning and a fresh one is started.
  static bool OpenAll(const std::filesystem::path& dir);
  static void CloseAll();
  // --save-dir when given, else the per-user data directory.
  static std::filesystem::path DefaultSaveDir();

  enum class Kind { Obscured, Plain };
  explicit Store(Kind kind);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  bool Open(const std::filesystem::path& dir);
  void Close();
  bool IsOpen() const;

  // A missing key, a value of another type or a record that fails its check reads as `def`.
  int32_t GetInt(std::string_view key, int32_t def = 0);
  float GetFloat(std::string_view key, float def = 0);
  std::string GetString(std::string_view key, std::string_view def = "");
  bool HasKey(std::string_view key);
  void DeleteKey(std::string_view key);

  // Each setter commits before it returns.
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // Every key and value as one JSON object (key name to typed value).
  nlohmann::json Dump();
  // Blocks until every returned write has reached the disk (fsync).
  void Sync();

  // Called after each successful write with the key's name (the automation log's "store" event).
  using WriteListener = std::function<void(std::string_view key)>;
  void SetWriteListener(WriteListener l);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
  Kind _kind;
};

}  // namespace engine
