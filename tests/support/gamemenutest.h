// GameMenuTest: a fixture for the game's viewport menus on the host's panel
// system (PanelTestHost): the engine fake records client commands, "jump"
// is bound to space and "showscores" to tab, a recording viewport takes the
// menus' viewport calls, and LocalPlayer makes a game player the local one
// (released at tear-down).
//
//   class MyMenuTest : public GameMenuTest {};
//   TEST_F(MyMenuTest, X) { LocalPlayer(2, 1); auto *m = new CZyrClassMenu(&m_Viewport); m->ShowOrHide(true); }
#pragma once

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/menus/iviewport.h"
#include "engine/igameuifuncs.h"
#include "engine/vgui/isurface.h"
#include "engine/vgui/keycode.h"
#include "fakeengineclient.h"
#include "panels/controls.h"
#include "panels/paneltesthost.h"

// The viewport calls a menu makes, in order ("hide scores", "background on").
class CRecordingViewport final : public IViewPort
{
public:
	void RefreshVisiblePanels() override {}
	void ShowPanelObject(IViewPortPanel *, bool) override {}
	void ShowPanelByName(const char *name, bool state) override
	{
		m_Calls.push_back(std::string(state ? "show " : "hide ") + name);
	}
	void ShowBackground(bool state) override { m_Calls.push_back(state ? "background on" : "background off"); }
	IViewPortPanel *FindPanelByName(const char *) override { return nullptr; }
	IViewPortPanel *ActivePanel() override { return nullptr; }
	std::vector<std::string> m_Calls;
};

// "jump" on space, "showscores" on tab.
class CMenuBindings final : public IGameUIFuncs
{
public:
	int KeyCodeForBinding(const char *binding) override
	{
		const std::string name = binding;
		return name == "jump" ? vgui::KEY_SPACE : name == "showscores" ? vgui::KEY_TAB : 0;
	}
};

class GameMenuTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pBindingsBefore = gameuifuncs;
		gameuifuncs = &m_Bindings;
	}
	void TearDown() override
	{
		if (m_pPlayer)
		{
			C_BaseEntity::SetLocalPlayerEntity(nullptr);
			m_pPlayer->ReleaseObject();
		}
		gameuifuncs = m_pBindingsBefore;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	// The local player (entity 1) of that team, class and rank.
	C_ZYRPlayer *LocalPlayer(int team, int classType, int rank = 0)
	{
		if (!m_pPlayer)
		{
			m_pPlayer = new C_ZYRPlayer;
			m_pPlayer->InitNetworkedEntity(1, 1);
			C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		}
		m_pPlayer->m_iTeamNum = team;
		m_pPlayer->m_iClassType = classType;
		m_pPlayer->m_iRank = rank;
		return m_pPlayer;
	}
	// The file of a picture button's or icon's texture ("" for none).
	static std::string TextureFile(vgui::TextureId id)
	{
		char file[260] = "";
		if (id == 0 || !vgui::SurfaceService()->DrawGetTextureFile(id, file, sizeof(file)))
			return "";
		return file;
	}

	CFakeEngineClient m_Engine;
	CMenuBindings m_Bindings;
	CRecordingViewport m_Viewport;
	C_ZYRPlayer *m_pPlayer = nullptr;

private:
	IEngineClient *m_pEngineBefore = nullptr;
	IGameUIFuncs *m_pBindingsBefore = nullptr;
};
