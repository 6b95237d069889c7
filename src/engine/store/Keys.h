#pragma once
// The obscured store's secrets: the per-install key file and what is derived from it. Three
// sub-keys come from the 32-byte secret in `store.key` (crypto_kdf): one keys the row ids, one
// seals the values, one makes the key check that recognises a database written under another key
// file. The secret is created on first run (mode 0600, written to a temporary name and moved into
// place without replacing, so that a crash or a second process never leaves half a key).
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/store/Store.h"

namespace engine::storage {

class Keys {
 public:
  static constexpr size_t kIdBytes = 32;
  static constexpr size_t kCheckBytes = 32;

  Keys() = default;
  ~Keys() { Wipe(); }
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;

  // Reads `dir`/store.key, or creates it on first run. A damaged key file (wrong size, not a
  // regular file, a symbolic link) is kept aside with a warning and a new one made. False, with
  // an error logged, when the key file can be neither read nor created.
  bool LoadOrCreate(const std::filesystem::path& dir, Store::OpenFailure& failure);
  // Forgets the sub-keys (on close).
  void Wipe();

  // The row id of a key name: BLAKE2b-256 keyed with the id key (nothing to read in the index).
  void RowId(std::string_view key, unsigned char id[kIdBytes]) const;
  // sealed = nonce(24) || XChaCha20-Poly1305(plain), with the row id as additional data, so that a
  // record copied onto another row fails its check.
  void Seal(const unsigned char id[kIdBytes], const std::vector<unsigned char>& plain,
            std::vector<unsigned char>& sealed) const;
  // Opens a sealed record into `plain` (resized to fit); false when it fails its check.
  bool Unseal(const unsigned char id[kIdBytes], const void* sealed, size_t bytes,
              std::vector<unsigned char>& plain) const;
  // The key check stored in the database: a keyed hash of a fixed text.
  void Check(unsigned char out[kCheckBytes]) const;

 private:
  void Derive(const unsigned char master[32]);
  bool KeepAside(const std::filesystem::path& dir, const std::filesystem::path& path, std::string_view why,
                 Store::OpenFailure& failure);

  unsigned char _idKey[32]{};
  unsigned char _sealKey[32]{};
  unsigned char _checkKey[32]{};
};

}  // namespace engine::storage
