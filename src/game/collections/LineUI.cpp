/*
 * Moves and switches guide lines picked by index; an index outside the list is ignored.
 */
#include "game/collections/LineUI.h"

#include "engine/core/Registry.h"
#include "engine/render/Lines.h"

using namespace engine;

namespace {
void SetPoints(LineRenderer* l, Vec3 start, Vec3 end) {
  // The count must be 2 before the points are written, as indexes 0 and 1 are both set.
  if (l->positionCount() != 2) l->SetPositionCount(2);
  l->SetPosition(0, start);
  l->SetPosition(1, end);
}
}  // namespace

void LineUI::ShowLineSkinSim(int id, Vec3 start, Vec3 end) {
  if (id < 0 || id >= static_cast<int>(linesUI.size())) return;
  LineRenderer* l = linesUI[static_cast<size_t>(id)].get();
  SetPoints(l, start, end);
  // A line's outline (a wider dark line drawn beneath it, a child of the line) goes with it.
  GameObject* go = l->gameObject();
  // Only direct children are looked at, and those without a line renderer are skipped.
  for (size_t i = 0; i < go->childCount(); ++i)
    if (auto* o = go->childAt(i)->GetComponent<LineRenderer>()) SetPoints(o, start, end);
}

// Despite the name, `b` true switches the line on and false switches it off.
void LineUI::OffLine(int id, bool b) {
  if (id < 0 || id >= static_cast<int>(linesUI.size())) return;
  linesUI[static_cast<size_t>(id)]->gameObject()->SetActive(b);
}

FB_REGISTER_COMPONENT(LineUI) {
  t.Field("linesUI", &LineUI::linesUI);
  t.Require("linesUI");
  t.Check([](const LineUI& l, std::string& field, std::string& err) {
    field = "linesUI";
    err = "needs its two lines (to the pusher, to the ragdoll)";
    return l.linesUI.size() == 2;
  });
}
