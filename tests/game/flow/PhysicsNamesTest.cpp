// The one table of physics names agrees with the engine: every sorting layer it names is one the
// renderer draws (an unknown one would draw as "Default"), every layer fits the 32 the physics
// worlds filter on, and no two names share a layer.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/Renderable.h"
#include "game/flow/PhysicsNames.h"

TEST(PhysicsNames, SortingLayersAreTheRenderersAndLayersFitTheFilter) {
  for (const char* name : SortingLayers::All) EXPECT_GE(engine::SortingLayerOrder::IndexOf(name), 0) << name;
  std::set<int> seen;
  for (int layer : Layers::All) {
    EXPECT_TRUE(layer >= 0 && layer < 32) << layer;
    EXPECT_TRUE(seen.insert(layer).second) << "layer " << layer << " named twice";
  }
}
