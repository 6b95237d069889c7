/*
 * Switches the four pieces of the panel and writes their texts. The piece methods go through Piece
 * with a fixed index into `rects`, so the order of that list decides what appears. The pieces are
 * independent: showing one does not hide another.
 */
#include "game/collections/PanelPreview.h"

#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void PanelPreview::Piece(int i, bool b) {
  // The index is not range-checked; the callers' 0 to 3 rely on the four-entry check at
  // registration.
  if (auto* g = rects[static_cast<size_t>(i)].get()) g->SetActive(b);
}

bool PanelPreview::shown(int piece) const {
  auto* g = rects[static_cast<size_t>(piece)].get();
  return g && g->activeSelf();
}

void PanelPreview::ShowCoin(bool b, const std::string& text) {
  Piece(0, b);
  // Written even when the piece is being hidden; "500" reads "-500".
  textCoin->SetText("-" + text);
}

void PanelPreview::ShowVideo(bool b, const std::string& text) {
  Piece(1, b);
  textVideo->SetText("x" + text);
}

void PanelPreview::ShowLock(bool b, const std::string& level) {
  Piece(2, b);
  textLevel->SetText(level);
}

void PanelPreview::ShowChoose(bool b) { Piece(3, b); }

void PanelPreview::SetName(const std::string& s) { textName->SetText(s); }

FB_REGISTER_COMPONENT(PanelPreview) {
  t.Field("rects", &PanelPreview::rects);
  t.Field("textName", &PanelPreview::textName);
  t.Field("textLevel", &PanelPreview::textLevel);
  t.Field("textCoin", &PanelPreview::textCoin);
  t.Field("textVideo", &PanelPreview::textVideo);
  t.Require("rects").Require("textName").Require("textLevel").Require("textCoin").Require("textVideo");
  t.Check([](const PanelPreview& p, std::string& field, std::string& err) {
    field = "rects";
    err = "needs its four pieces (coin price, video price, level lock, choose button)";
    return p.rects.size() == 4;
  });
}
