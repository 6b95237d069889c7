// The skins in the real game scene: characters made in the worn skins at the start, and the
// shops' rules (what is owned, locked, bought) on the shipped tables.
#include <string>

#include "engine/core/Object.h"
#include "game/collections/ButtonSkin.h"
#include "game/collections/PanelPreview.h"
#include "game/collections/SkinContainer.h"
#include "game/collections/SkinManager.h"
#include "GameFixture.h"
#include "game/flow/LevelData.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/scoring/CoinManager.h"
#include "engine/ui/Widgets.h"
#include "game/flow/TaskUtil.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {
// The portrait a home skin button shows (its face is the newest child under its "head").
std::string Face(const Ref<GameObject>& button) {
  // A null button, a missing "head" or a head with no children gives an empty string, so a
  // comparison with a portrait path fails with a message instead of crashing.
  Transform* head = button ? button->transform.Find("head") : nullptr;
  if (!head || head->gameObject()->childCount() == 0) return "";
  GameObject* face = head->gameObject()->childAt(head->gameObject()->childCount() - 1);
  auto* img = face->GetComponent<Image>();
  return img ? img->sprite : "";
}

class WornAtStart : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view, const EventField*, size_t) override {}
  // Both ids go into the store before the scene is built, because the test takes no further step
  // and expects the characters to be already made from them.
  void BeforeScene() override {
    LevelData::SetCurSkin(3);
    LevelData::SetCurSkinSim(2);
  }
};

class Shops : public GameSceneTest<> {
 protected:
  // Keeps the "action" of each shop event in arrival order. The tests compare the list's size
  // before and after a tap, so an unchanged size means the tap raised no shop action.
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    if (type != "shop") return;
    for (size_t i = 0; i < n; ++i)
      if (f[i].key == "action") shopActions.emplace_back(f[i].s);
  }
  SkinManager* Shop(ClassSkin c) {
    for (SkinManager* m : Object::FindObjectsOfType<SkinManager>(true))
      if (m->classSkin == c) return m;
    return nullptr;
  }
  // A skin's id and its button's position can differ, and CallBack needs both. The result is -1
  // when no button has the id; callers use it as an index unchecked, so they must pass an id the
  // shop has.
  int IndexOf(SkinManager* m, int id) {
    for (size_t i = 0; i < m->btns.size(); ++i)
      if (m->btns[i]->id == id) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> shopActions;
};
}  // namespace

TEST_F(WornAtStart, TheCharactersAreMadeInTheStoredSkins) {
  // rfind with start 0 can match only at the very beginning, so this is a prefix test and the
  // object's name may carry a suffix.
  EXPECT_EQ(pcm->playerMovement->gameObject()->name.rfind("Ragdoll3", 0), 0u) << pcm->playerMovement->gameObject()->name;
  ASSERT_NE(pcm->playerSimulator, nullptr);
  EXPECT_EQ(pcm->playerSimulator->gameObject()->name.rfind("Pusher2", 0), 0u) << pcm->playerSimulator->gameObject()->name;
  // The home screen's skin buttons show the worn looks.
  EXPECT_EQ(Face(GUIManager::Instance->btnSinPlayer), "characters/portraits/ragdoll3");
  EXPECT_EQ(Face(GUIManager::Instance->btnSkinSim), "characters/portraits/pusher2");
}

TEST_F(Shops, AFreshInstallOwnsTheFirstButtonOfEachShopOnly) {
  for (ClassSkin c : {ClassSkin::Player, ClassSkin::Sim}) {
    SkinManager* m = Shop(c);
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->btns.size(), 7u);
    for (size_t i = 0; i < m->btns.size(); ++i)
      EXPECT_EQ(m->bUnlocks[i], i == 0) << ClassSkinName(c) << " button " << i;
    // The first button is the worn skin of a fresh install.
    int worn = c == ClassSkin::Player ? LevelData::CurSkin() : LevelData::CurSkinSim();
    EXPECT_EQ(m->btns[0]->id, worn);
  }
}

TEST_F(Shops, ALevelLockNamesTheLevelAndLiftsWhenItIsReached) {
  SkinManager* m = Shop(ClassSkin::Player);
  const auto& table = pcm->skinContainer->valueUnlocks;
  // The table is indexed by skin id, not by button position. The lock level must be above 0 so
  // that need - 1 below is still a real level.
  int id = 3, need = table[3].levelNeedUnlock;
  ASSERT_GT(need, 0);
  int index = IndexOf(m, id);
  LevelData::SetMaxLevelUnlocked(need - 1);
  m->SyncData();
  m->CallBack(id, index);
  PanelPreview* p = m->_panelPreview.get();
  EXPECT_TRUE(p->shown(2));
  EXPECT_FALSE(p->shown(0) || p->shown(1) || p->shown(3));
  // Levels are stored from 0 but shown from 1: a stored need of 5 reads "LEVEL 6".
  EXPECT_EQ(p->textLevel->text, "LEVEL " + std::to_string(need + 1));
  EXPECT_TRUE(m->btns[index]->tLock->activeSelf());
  // A stored owned key does not make a locked skin owned.
  TaskUtil::SetInt(StoreKeys::SkinUnlock("Player", id), 1);
  m->SyncData();
  EXPECT_FALSE(m->bUnlocks[index]);
  // Reaching exactly the needed level is enough. The owned key written above now counts, and
  // SyncData has to run again for bUnlocks and the lock icon to follow.
  LevelData::SetMaxLevelUnlocked(need);
  m->SyncData();
  EXPECT_TRUE(m->bUnlocks[index]);
  EXPECT_FALSE(m->btns[index]->tLock->activeSelf());
}

TEST_F(Shops, ExactCoinsBuyAndWearAndASecondTapDoesNothing) {
  SkinManager* m = Shop(ClassSkin::Sim);
  const auto& table = pcm->skinContainer->ValueUnlocksSim;
  int id = 0;
  ASSERT_EQ(table[id].typeUnlock, TypeUnlock::Coin);
  LevelData::SetMaxLevelUnlocked(table[id].levelNeedUnlock);
  // PurchaseCoin takes a change, not a total: with a price of 500 and 200 held it adds 300,
  // leaving exactly the price. The balance of 0 after buying depends on this.
  CoinManager::Instance()->PurchaseCoin(table[id].valueToUnlock - CoinManager::Instance()->coin());
  m->SyncData();
  int index = IndexOf(m, id);
  m->CallBack(id, index);
  // Counted after the first tap, so only what the second one adds would show.
  size_t seen = shopActions.size();
  m->CallBack(id, index);
  EXPECT_EQ(shopActions.size(), seen) << "a second tap on the selected skin";
  m->ClickUnlock();
  Frames(2);
  EXPECT_EQ(CoinManager::Instance()->coin(), 0);
  EXPECT_EQ(LevelData::CurSkinSim(), id);
  ASSERT_NE(pcm->playerSimulator, nullptr);
  EXPECT_EQ(pcm->playerSimulator->gameObject()->name.rfind("Pusher0", 0), 0u);
  EXPECT_EQ(Face(GUIManager::Instance->btnSkinSim), "characters/portraits/pusher0") << "the home button shows the new look";
  // Closed and opened again, the skin last selected still takes no second tap.
  seen = shopActions.size();
  m->OnShow();
  m->CallBack(id, index);
  EXPECT_EQ(shopActions.size(), seen);
}

// A skin shop never opens on an empty stage: the worn look walks in with its name alone; a look
// tried on and left shows again, with its price, when the shop opens again (and a tap on it still
// does nothing).
TEST_F(Shops, TheStageOpensOnTheWornLookThenOnTheLookTriedOnLast) {
  SkinContainer* sc = pcm->skinContainer.get();
  GUIManager* gui = GUIManager::Instance;
  ASSERT_TRUE(sc && gui);
  LevelData::SetMaxLevelUnlocked(30);
  for (ClassSkin c : {ClassSkin::Player, ClassSkin::Sim}) {
    SCOPED_TRACE(c == ClassSkin::Player ? "outfits" : "pushers");
    SkinManager* m = Shop(c);
    ASSERT_NE(m, nullptr);
    bool player = c == ClassSkin::Player;
    const auto& table = player ? sc->valueUnlocks : sc->ValueUnlocksSim;
    auto open = [&](bool b) {
      if (player)
        gui->ShowSkin(b);
      else
        gui->ShowSkinSim(b);
      Frames(2);
    };
    // The outfit preview is held as an object and the pusher preview as a component, so both are
    // reduced to an object name; an empty string means nothing is on stage.
    auto model = [&]() -> std::string {
      GameObject* g = player ? sc->_playerPreview.get()
                             : (sc->_playerSimulatorPreview ? sc->_playerSimulatorPreview->gameObject() : nullptr);
      return g ? g->name : "";
    };
    // Keeps what follows the last slash, so "a/b/c" gives "c". Without a slash, npos + 1 wraps to
    // 0 and the whole string is returned.
    auto stem = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    auto path = [&](int id) { return player ? sc->PlayerPreviewPath(id) : sc->SimPath(id); };
    auto coinShown = [&] { return m->_panelPreview->rects[0]->activeSelf(); };

    int worn = player ? LevelData::CurSkin() : LevelData::CurSkinSim();
    open(true);
    EXPECT_EQ(model(), stem(path(worn)));
    EXPECT_EQ(m->_panelPreview->textName->text, table[static_cast<size_t>(worn)].nameDisplay);
    EXPECT_FALSE(coinShown()) << "the worn look has no price";

    // Picks the first skin that is not worn and costs coins, since a free or worn one would show
    // no price to check. If the table has none, -1 stops the test below.
    int tried = -1;
    for (size_t id = 0; id < table.size(); ++id)
      if (static_cast<int>(id) != worn && table[id].typeUnlock == TypeUnlock::Coin && table[id].valueToUnlock > 0) {
        tried = static_cast<int>(id);
        break;
      }
    ASSERT_GE(tried, 0);
    // Tried on but not bought: the shop is left without ClickUnlock, so the reopened stage must
    // remember the selection itself.
    m->CallBack(tried, IndexOf(m, tried));
    m->ClickExit();
    Frames(2);
    EXPECT_EQ(model(), "") << "closing puts the model away";
    open(true);
    EXPECT_EQ(model(), stem(path(tried)));
    EXPECT_EQ(m->_panelPreview->textName->text, table[static_cast<size_t>(tried)].nameDisplay);
    EXPECT_TRUE(coinShown()) << "its price, to buy it without another tap";
    // Taken after reopening, so events from closing and opening are not mistaken for the tap's.
    size_t seen = shopActions.size();
    m->CallBack(tried, IndexOf(m, tried));
    EXPECT_EQ(shopActions.size(), seen);
    m->ClickExit();
    Frames(2);
  }
}
