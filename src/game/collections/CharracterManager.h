#pragma once
// A head picker: puts one head sprite, chosen by index, on its "head" child (the worn skin's face
// on a skin button).
#include <string>
#include <vector>

#include "engine/core/Object.h"

class CharracterManager : public engine::Component {
 public:
  std::vector<std::string> sprS = std::vector<std::string>(5);
  std::string headpref;  // resource path of the head's template
  engine::Ref<engine::Transform> head;

  // A new head of sprite sprS[index] under `head` (the one shown before goes).
  void createCharractor(int index);

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Ref<engine::GameObject> _shown;
};
