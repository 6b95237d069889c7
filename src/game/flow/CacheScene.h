#pragma once
// The scene index the boot screen hands to the loader; 100 means none chosen yet.

class CacheScene {
 public:
  static int IdScene;
};
