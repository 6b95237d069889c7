#pragma once
// How the parts of a store report a failed open: the reason is logged and kept for the caller.
#include <string>

#include "engine/core/Log.h"
#include "engine/store/Store.h"

namespace engine::storage {

// Logs `message` as an error, records it with its kind, and returns false.
inline bool Refuse(Store::OpenFailure& failure, Store::OpenError error, std::string message) {
  Log::Error(message);
  failure.error = error;
  failure.message = std::move(message);
  return false;
}

}  // namespace engine::storage
