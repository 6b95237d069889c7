/*
 * Turns the key file into three sub-keys held in memory, then uses them to name, seal and
 * recognise rows. LoadOrCreate has to succeed first: RowId, Seal, Unseal and Check read sub-keys
 * that stay zero until Derive fills them. Row ids and the key check come out the same every time,
 * so they can be looked up and compared, while sealing the same value twice gives different bytes.
 * The master secret lives only on the stack of LoadOrCreate and is zeroed once the sub-keys exist.
 */
#include "engine/store/Keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/Failure.h"
#include "engine/store/Files.h"
#include "engine/store/Records.h"
#include "engine/store/Store.h"

namespace engine::storage {
namespace fs = std::filesystem;

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kMacBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// crypto_kdf takes a context of exactly 8 bytes; the extra one holds the terminating NUL. Another
// text here would give other sub-keys, and existing stores could no longer be read.
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "fbstore1";
constexpr std::string_view kCheckText = "flingbody store key check 1";

}  // namespace

void Keys::Wipe() {
  sodium_memzero(_idKey, sizeof _idKey);
  sodium_memzero(_sealKey, sizeof _sealKey);
  sodium_memzero(_checkKey, sizeof _checkKey);
}

void Keys::Derive(const unsigned char master[kKeyBytes]) {
  // The numbers 1, 2 and 3 select independent sub-keys of one master. Swapping or reusing them
  // changes what existing key files derive to.
  crypto_kdf_derive_from_key(_idKey, sizeof _idKey, 1, kKdfContext, master);
  crypto_kdf_derive_from_key(_sealKey, sizeof _sealKey, 2, kKdfContext, master);
  crypto_kdf_derive_from_key(_checkKey, sizeof _checkKey, 3, kKdfContext, master);
}

bool Keys::LoadOrCreate(const fs::path& dir, Store::OpenFailure& failure) {
  const fs::path keyPath = dir / Store::kKeyFile;
  unsigned char master[kKeyBytes];
  // A pass repeats only after the name has changed hands: a bad file was moved aside, or another
  // process created the key first. A damaged file thus takes one pass to move and a second to
  // replace, and the limit stops an endless contest over the name.
  for (int attempt = 0; attempt < 4; ++attempt) {
    int fd = OpenRegular(keyPath, O_RDONLY);
    if (fd == kNotRegular) {  // a link, a FIFO, a directory in place of the key file
      if (!KeepAside(dir, keyPath, "the key file is not a regular file", failure)) return false;
      continue;
    }
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Refuse(failure, Store::OpenError::CannotOpen,
                      "store: cannot read key file " + Quote(keyPath.string()) + ": " + std::strerror(err));
      }
      // Only exactly 32 bytes will do: a file of 31 or 33 goes aside without being read.
      bool good = st.st_size == static_cast<off_t>(kKeyBytes);
      if (good && !ReadAll(fd, master, kKeyBytes)) {
        // A read error is not damage; a file shorter than it said is.
        const int err = errno;
        ::close(fd);
        sodium_memzero(master, sizeof master);
        if (err != 0) {
          return Refuse(failure, Store::OpenError::CannotOpen,
                        "store: cannot read key file " + Quote(keyPath.string()) + ": " + std::strerror(err));
        }
        good = false;
        // The descriptor is closed already, so this keeps the shared close below from closing it
        // again.
        fd = -1;
      }
      // The mask picks the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0.
      if (good && (st.st_mode & 077) != 0) {
        if (::fchmod(fd, 0600) == 0) {
          Log::Warning("store: key file " + Quote(keyPath.string()) + " was readable by others; it is now owner-only");
        }
      }
      if (fd >= 0) ::close(fd);
      if (good) {
        Derive(master);
        sodium_memzero(master, sizeof master);
        return true;
      }
      if (!KeepAside(dir, keyPath, "the key file is damaged", failure)) return false;
      continue;
    }
    // Only a missing file may lead to a new key. After an error such as EACCES a good key may
    // still be there, and the sealed records depend on it.
    if (errno != ENOENT) {
      return Refuse(failure, Store::OpenError::CannotOpen,
                    "store: cannot read key file " + Quote(keyPath.string()) + ": " + std::strerror(errno));
    }
    // First run: make a new secret under a temporary name, then move it into place without
    // replacing a key another process may have created meanwhile.
    randombytes_buf(master, sizeof master);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".new-%d-%08x", static_cast<int>(::getpid()), randombytes_random());
    const fs::path tmp = keyPath.string() + suffix;
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
      const int err = errno;
      sodium_memzero(master, sizeof master);
      return Refuse(failure, Store::OpenError::CannotOpen,
                    "store: cannot create key file in " + Quote(dir.string()) + ": " + std::strerror(err));
    }
    // The bytes are synced before the rename, so that after a crash the final name does not stand
    // for a file whose content never reached the disk.
    bool ok = WriteAll(out, master, sizeof master) && ::fsync(out) == 0;
    ::close(out);
    if (ok && RenameNoReplace(tmp, keyPath)) {
      FsyncDir(dir);
      Derive(master);
      sodium_memzero(master, sizeof master);
      return true;
    }
    int err = errno;
    ::unlink(tmp.c_str());
    sodium_memzero(master, sizeof master);
    if (ok && err == EEXIST) continue;  // someone else won the race: read theirs
    return Refuse(failure, Store::OpenError::CannotOpen,
                  "store: cannot create key file " + Quote(keyPath.string()) + ": " + std::strerror(err));
  }
  return Refuse(failure, Store::OpenError::CannotOpen, "store: cannot set up key file " + Quote(keyPath.string()));
}

// True means the name is free again and the caller can retry; on false, `failure` is already
// filled in.
bool Keys::KeepAside(const fs::path& dir, const fs::path& path, std::string_view why, Store::OpenFailure& failure) {
  auto kept = MoveAside(path);
  if (!kept) {
    return Refuse(failure, Store::OpenError::CannotOpen,
                  "store: " + std::string(why) + " (" + Quote(path.string()) +
                      ") and it could not be moved aside: " + std::strerror(errno));
  }
  FsyncDir(dir);
  Log::Warning("store: " + std::string(why) + "; kept it as " + Quote(kept->string()) + " and started afresh");
  return true;
}

void Keys::RowId(std::string_view key, unsigned char id[kIdBytes]) const {
  crypto_generichash(id, kIdBytes, reinterpret_cast<const unsigned char*>(key.data()), key.size(), _idKey,
                     sizeof _idKey);
}

void Keys::Seal(const unsigned char id[kIdBytes], const std::vector<unsigned char>& plain,
                std::vector<unsigned char>& sealed) const {
  // 24 bytes of nonce, the ciphertext, then a 16-byte tag: 100 plain bytes become 140.
  sealed.resize(kNonceBytes + plain.size() + kMacBytes);
  // A nonce must not repeat under one key; 24 random bytes make that negligible without keeping a
  // counter.
  randombytes_buf(sealed.data(), kNonceBytes);
  unsigned long long sealedLen = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceBytes, &sealedLen, plain.data(), plain.size(), id,
                                             kIdBytes, nullptr, sealed.data(), _sealKey);
  sealed.resize(kNonceBytes + sealedLen);
}

bool Keys::Unseal(const unsigned char id[kIdBytes], const void* sealed, size_t bytes,
                  std::vector<unsigned char>& plain) const {
  // Without this test the subtraction below would wrap to a huge size. Exactly 40 bytes pass and
  // can hold an empty value.
  if (bytes < kNonceBytes + kMacBytes) return false;
  const auto* p = static_cast<const unsigned char*>(sealed);
  plain.resize(bytes - kNonceBytes - kMacBytes);
  unsigned long long plainLen = 0;
  // `plain` is already resized here, so its content means nothing when this returns false.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainLen, nullptr, p + kNonceBytes, bytes - kNonceBytes,
                                                 id, kIdBytes, p, _sealKey) != 0)
    return false;
  plain.resize(static_cast<size_t>(plainLen));
  return true;
}

void Keys::Check(unsigned char out[kCheckBytes]) const {
  crypto_generichash(out, kCheckBytes, reinterpret_cast<const unsigned char*>(kCheckText.data()), kCheckText.size(),
                     _checkKey, sizeof _checkKey);
}

}  // namespace engine::storage
