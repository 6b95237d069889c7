#pragma once
// The widget show canvas (content/ui/demo.json): the `uidemo` scene, and a busy sample canvas for
// the UI's tests and benchmarks.
namespace engine {

class GameObject;
class Transform;

// Builds the widget demo canvas under parent; throws ContentError.
GameObject* BuildUIDemo(Transform* parent = nullptr);

}  // namespace engine
