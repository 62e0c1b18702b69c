// The shared client mode: key routing, the "VGUIMenu" hook, the game events
// it prints or acts on, and the viewport's layout against the root panel.
#include "client/core/clientmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/tempents.h"
#include "client/hud/hudchat.h"
#include "client/hud/hudweaponselection.h"
#include "client/hud/zyrrootpanel.h"
#include "client/player/basecombatweapon.h"
#include "client/menus/baseviewport.h"
#include "client/physics/physpropclientside.h"
#include "client/world/team.h"
#include "client/world/vguiscreenpanel.h"
#include "client/player/baseplayer.h"
#include "engine/ienginevgui.h"
#include "engine/viewsetup.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "host/core/gameeventmanager.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/keyvalues.h"

namespace
{
// A menu panel that keeps the data it was given.
class CRecordingMenu final : public IViewPortPanel
{
public:
	const char *ViewportPanelName() override { return "team"; }
	void ResetContents() override {}
	void UpdateContents() override {}
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool) override {}
	vgui::EnginePanel PanelHandle() override { return 0; }
	bool IsShown() override { return false; }
	void AttachToParentHandle(vgui::EnginePanel) override {}
	// Kept by lower-case name: a key's name is the run's shared symbol, spelled
	// as the run first met it ("Title" after a file that says so).
	void ApplyPanelData(KeyValues *data) override
	{
		for (KeyValues *key = data->FirstChild(); key; key = key->NextSibling())
		{
			std::string name = key->GetKeyNameText();
			std::transform(name.begin(), name.end(), name.begin(),
				[](unsigned char c) { return static_cast<char>(std::tolower(c)); });
			m_Data[name] = key->ReadString();
		}
		++m_nSetData;
	}
	std::map<std::string, std::string> m_Data;
	int m_nSetData = 0;
};

// The weapon selection, keeping the keys the mode let it filter.
class CRecordingSelection final : public CHudWeaponSelection
{
public:
	CRecordingSelection() : CHudWeaponSelection("CHudWeaponSelection") {}
	int FilterKey(int down, int keyNumber, const char *binding) override
	{
		m_Keys.push_back(ShownKey{down, keyNumber, binding ? binding : ""});
		return CHudWeaponSelection::FilterKey(down, keyNumber, binding);
	}
	struct ShownKey
	{
		int m_nDown;
		int m_nKey;
		std::string m_Binding;
	};
	const std::vector<ShownKey> &ShownKeys() const { return m_Keys; }
	void ClearShownKeys() { m_Keys.clear(); }

private:
	std::vector<ShownKey> m_Keys;
};

// A viewport with one menu ("team") that records what it is asked.
class CRecordingViewport final : public CBaseViewport
{
public:
	void ShowPanelByName(const char *panelName, bool show) override { m_Shown.push_back(panelName); }
	IViewPortPanel *FindPanelByName(const char *panelName) override
	{
		return std::string(panelName) == "team" ? &m_Menu : nullptr;
	}
	void ShowPanelObject(IViewPortPanel *panel, bool show) override { m_Shown.push_back(show ? "show" : "hide"); }
	void ApplyScheme(vgui::IScheme *scheme) override
	{
		++m_nSchemesApplied;
		CBaseViewport::ApplyScheme(scheme);
	}
	int m_nSchemesApplied = 0;

	CRecordingMenu m_Menu;
	std::vector<std::string> m_Shown;
};

// The mode under test, its viewport set as the game's mode sets it.
class CTestMode final : public ClientModeShared
{
public:
	explicit CTestMode(CBaseViewport *viewport) { m_pViewport = viewport; }
	void SetViewport(CBaseViewport *viewport) { m_pViewport = viewport; }
	void SetChat(CHudChat *chat) { m_pChatElement = chat; }
	void SetWeaponSelection(CHudWeaponSelection *selection) { m_pWeaponSelection = selection; }
};

class ClientModeTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pViewport = new CRecordingViewport;
		m_Mode.SetViewport(m_pViewport);
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pModeBefore = ActiveClientMode;
		ActiveClientMode = &m_Mode;
		// A panel under the viewport: made once the panel system is up.
		m_pChat = new CHudChat("CHudChat");
		m_Mode.SetChat(m_pChat);
		// A panel: made once the panel system is up, deleted with the root.
		m_pWeaponSelection = new CRecordingSelection;
		m_pWeaponSelection->AttachToParent(Root());
		m_Mode.SetWeaponSelection(m_pWeaponSelection);
	}
	void TearDown() override
	{
		if (m_pPlayer)
		{
			m_pPlayer->ReleaseObject();
			ProcessDataChangedEvents();
			C_BaseEntity::SetLocalPlayerEntity(nullptr);
		}
		engine = m_pEngineBefore;
		ActiveClientMode = m_pModeBefore;
		delete m_pChat;
		delete m_pViewport;
		PanelTestHost::TearDown();
	}
	C_BasePlayer *LocalPlayer(int observerMode)
	{
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_iObserverMode = observerMode;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		return m_pPlayer;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 0.0f, 0, 8};
	CFakeEngineClient m_Engine;
	CRecordingViewport *m_pViewport = nullptr;
	CTestMode m_Mode{nullptr};
	CHudChat *m_pChat = nullptr;
	CRecordingSelection *m_pWeaponSelection = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
	IEngineClient *m_pEngineBefore = nullptr;
	IClientMode *m_pModeBefore = nullptr;
};

TEST_F(ClientModeTest, ConsoleTakesEveryKeyAndChatKeysAreSwallowedOnBothEdges)
{
	m_Engine.m_bConsoleVisible = true;
	EXPECT_EQ(m_Mode.HandleKeyInput(1, 0, "say"), 1);
	EXPECT_EQ(m_pChat->GetMessageMode(), 0);
	m_Engine.m_bConsoleVisible = false;

	// Key up: swallowed, nothing opened.
	EXPECT_EQ(m_Mode.HandleKeyInput(0, 0, "say"), 0);
	EXPECT_EQ(m_pChat->GetMessageMode(), 0);
	EXPECT_FALSE(m_pChat->IsInputVisible());

	struct Case
	{
		const char *binding;
		int mode;
		const char *prompt;
	} cases[] = {{"say", 1, "Say :"}, {"messagemode", 1, "Say :"}, {"say_team", 2, "Say (TEAM) :"},
		{"messagemode2", 2, "Say (TEAM) :"}};
	for (const Case &c : cases)
	{
		m_pChat->LevelShutdown();
		// The game holds the mouse; the chat line frees it.
		System().Surface().SetCursorLocked(true);
		EXPECT_EQ(m_Mode.HandleKeyInput(1, 0, c.binding), 0) << c.binding;
		EXPECT_EQ(m_pChat->GetMessageMode(), c.mode) << c.binding;
		EXPECT_EQ(m_pChat->Prompt(), c.prompt);
		EXPECT_TRUE(m_pChat->IsInputVisible());
		EXPECT_FALSE(System().Surface().IsCursorLocked()) << c.binding;
	}
	EXPECT_EQ(m_Mode.HandleKeyInput(1, 0, "+forward"), 1);
}

TEST_F(ClientModeTest, OneClientGamesSwallowChatKeysWithoutOpeningChat)
{
	m_Globals->m_nMaxClients = 1;
	EXPECT_EQ(m_Mode.HandleKeyInput(1, 0, "messagemode"), 0);
	EXPECT_FALSE(m_pChat->IsInputVisible());
}

TEST_F(ClientModeTest, SpectatorKeysRunSpectatorCommandsOnKeyDown)
{
	LocalPlayer(4);
	struct Case
	{
		int down;
		const char *binding;
		int result;
		std::vector<std::string> commands;
		std::vector<std::string> panels;
	} cases[] = {
		{1, "+attack", 0, {"spec_next"}, {}},
		{1, "+attack2", 0, {"spec_prev"}, {}},
		{1, "+jump", 0, {"spec_mode"}, {}},
		{1, "+duck", 0, {}, {"specmenu"}},
		{0, "+attack", 1, {}, {}},
		{1, "+reload", 1, {}, {}},
	};
	for (const Case &c : cases)
	{
		m_Engine.m_ClientCommands.clear();
		m_pViewport->m_Shown.clear();
		EXPECT_EQ(m_Mode.HandleKeyInput(c.down, 0, c.binding), c.result) << c.binding;
		EXPECT_EQ(m_Engine.m_ClientCommands, c.commands) << c.binding;
		EXPECT_EQ(m_pViewport->m_Shown, c.panels) << c.binding;
	}

	// The spectator's swallowed keys never reached the weapon selection.
	ASSERT_EQ(m_pWeaponSelection->ShownKeys().size(), 2u);
	EXPECT_EQ(m_pWeaponSelection->ShownKeys()[0].m_Binding, "+attack");
	EXPECT_EQ(m_pWeaponSelection->ShownKeys()[0].m_nDown, 0);
	EXPECT_EQ(m_pWeaponSelection->ShownKeys()[1].m_Binding, "+reload");

	// A living player's attack is not a spectator command: it goes to the
	// weapon selection.
	m_pWeaponSelection->ClearShownKeys();
	m_pPlayer->m_iObserverMode = 0;
	m_Engine.m_ClientCommands.clear();
	EXPECT_EQ(m_Mode.HandleKeyInput(1, 83, "+attack"), 1);
	EXPECT_TRUE(m_Engine.m_ClientCommands.empty());
	ASSERT_EQ(m_pWeaponSelection->ShownKeys().size(), 1u);
	EXPECT_EQ(m_pWeaponSelection->ShownKeys()[0].m_nKey, 83);
	EXPECT_EQ(m_pWeaponSelection->ShownKeys()[0].m_nDown, 1);
	// Death cam (1) is not spectating either.
	m_pPlayer->m_iObserverMode = 1;
	EXPECT_EQ(m_Mode.HandleKeyInput(1, 0, "+attack"), 1);
}

TEST_F(ClientModeTest, TheActiveWeaponDecidesTheKeysTheSelectionLetsPass)
{
	// A weapon that keeps "+attack2" for itself and halves the mouse.
	class CScopeWeapon : public C_BaseCombatWeapon
	{
	public:
		int HandleKeyInput(int down, int keyNumber, const char *binding) override
		{
			return binding && !strcmp(binding, "+attack2") ? 0 : 1;
		}
		void AdjustMouseInput(float &x, float &y) override
		{
			x *= 0.5f;
			y *= 0.5f;
		}
	};
	C_BasePlayer *player = LocalPlayer(0);
	float x = 4.0f, y = 2.0f;
	m_Mode.AdjustMouseInput(x, y);
	EXPECT_EQ(x, 4.0f);
	EXPECT_EQ(m_Mode.HandleKeyInput(1, 0, "+attack2"), 1);

	CScopeWeapon *weapon = new CScopeWeapon;
	weapon->InitNetworkedEntity(3, 1);
	player->m_hActiveWeapon = weapon;
	EXPECT_EQ(m_Mode.HandleKeyInput(1, 0, "+attack2"), 0);
	EXPECT_EQ(m_Mode.HandleKeyInput(1, 0, "+attack"), 1);
	m_Mode.AdjustMouseInput(x, y);
	EXPECT_EQ(x, 2.0f);
	EXPECT_EQ(y, 1.0f);
	weapon->ReleaseObject();
}

// A "VGUIMenu" body: name, show byte, count byte, then the pairs.
std::vector<uint8> MenuMessage(const std::string &name, int show, int count,
	const std::vector<std::pair<std::string, std::string>> &pairs, int *bitsBeforeCount = nullptr)
{
	std::vector<uint8> bytes(8192);
	CBitWriter writer(bytes.data(), static_cast<int32>(bytes.size()));
	writer.WriteText(name.c_str());
	writer.WriteByte(show);
	if (bitsBeforeCount)
		*bitsBeforeCount = writer.m_iCurBit;
	writer.WriteByte(count);
	for (const auto &pair : pairs)
	{
		writer.WriteText(pair.first.c_str());
		writer.WriteText(pair.second.c_str());
	}
	bytes.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
	return bytes;
}

TEST_F(ClientModeTest, VGuiMenuForAnUnknownPanelReadsOnlyTheNameAndShowByte)
{
	int stop = 0;
	const std::vector<uint8> body = MenuMessage("nosuchpanel", 1, 2, {{"a", "b"}, {"c", "d"}}, &stop);
	CBitReader reader(body.data(), static_cast<int32>(body.size()));
	ClientModeShared::HandleVGuiMenuMessage(reader);
	EXPECT_EQ(reader.m_iCurBit, stop);
	EXPECT_TRUE(m_pViewport->m_Shown.empty());
}

TEST_F(ClientModeTest, VGuiMenuHandsItsPairsToThePanelAndShowsIt)
{
	const std::string longValue(400, 'v');
	// A key is a name, not a path; an empty key names nothing.
	const std::vector<uint8> body =
		MenuMessage("team", 1, 4, {{"title", "Pick"}, {"long", longValue}, {"a/b", "c"}, {"", "root"}});
	CBitReader reader(body.data(), static_cast<int32>(body.size()));
	ClientModeShared::HandleVGuiMenuMessage(reader);
	EXPECT_EQ(m_pViewport->m_Menu.m_nSetData, 1);
	EXPECT_EQ(m_pViewport->m_Menu.m_Data["title"], "Pick");
	EXPECT_EQ(m_pViewport->m_Menu.m_Data["long"], std::string(254, 'v'));  // cut to its 255 bytes
	EXPECT_EQ(m_pViewport->m_Menu.m_Data["a/b"], "c");
	EXPECT_EQ(m_pViewport->m_Menu.m_Data.size(), 3u);
	EXPECT_EQ(m_pViewport->m_Shown, std::vector<std::string>{"show"});

	// No pairs: no data, hidden; a count beyond the body stops at its end.
	m_pViewport->m_Shown.clear();
	const std::vector<uint8> hide = MenuMessage("team", 0, 0, {});
	CBitReader hideReader(hide.data(), static_cast<int32>(hide.size()));
	ClientModeShared::HandleVGuiMenuMessage(hideReader);
	EXPECT_EQ(m_pViewport->m_Menu.m_nSetData, 1);
	EXPECT_EQ(m_pViewport->m_Shown, std::vector<std::string>{"hide"});

	const std::vector<uint8> ragged = MenuMessage("team", 1, 200, {{"only", "one"}});
	CBitReader raggedReader(ragged.data(), static_cast<int32>(ragged.size()));
	ClientModeShared::HandleVGuiMenuMessage(raggedReader);
	EXPECT_EQ(m_pViewport->m_Menu.m_nSetData, 2);
	EXPECT_EQ(m_pViewport->m_Menu.m_Data["only"], "one");
}

TEST_F(ClientModeTest, GameEventsPrintTheirChatLinesAndTheRoundRestartResetsTheLevel)
{
	CGameEventManager events(nullptr);
	ASSERT_EQ(events.LoadEventsFromBuffer("events.res", R"("e" {
		"player_connect" { "name" "string" "userid" "short" }
		"player_disconnect" { "userid" "short" "reason" "string" }
		"player_team" { "userid" "short" "team" "byte" "disconnect" "bool" }
		"server_cvar" { "cvarname" "string" "cvarvalue" "string" }
		"player_changename" { "userid" "short" "oldname" "string" "newname" "string" }
		"game_round_restart" { }
		"other" { }
	})"), 7);
	IGameEventManager *before = gameeventmanager;
	gameeventmanager = &events;
	m_Mode.Initialize();
	m_Mode.SetChat(m_pChat);
	EXPECT_TRUE(events.FindListener(&m_Mode, "game_round_restart"));
	EXPECT_FALSE(events.FindListener(&m_Mode, "other"));
	LocalPlayer(0);

	// What an event prints: the console's text, then the chat's lines (the
	// chat lines are not echoed to the console).
	m_pChat->CreateChatLines();
	auto fire = [&](const char *name, std::vector<std::pair<const char *, const char *>> values) {
		m_pChat->Clear();
		IGameEvent *event = events.CreateEvent(name);
		for (const auto &value : values)
			event->SetString(value.first, value.second);
		CSpewCapture spew;
		events.FireEventClientSide(event);
		std::string printed = spew.Text();
		for (int i = 0; i < CBaseHudChat::kChatLines; ++i)
		{
			char shown[256];
			if (!m_pChat->ChatLine(i)->IsVisibleState())
				continue;
			m_pChat->ChatLine(i)->CopyText(0, shown, sizeof(shown));
			printed += shown;
		}
		return printed;
	};
	EXPECT_EQ(fire("player_connect", {{"name", "alice"}}), "alice has joined the game");
	EXPECT_EQ(fire("server_cvar", {{"cvarname", "mp_timelimit"}, {"cvarvalue", "20"}}),
		"Server cvar \"mp_timelimit\" changed to 20");
	EXPECT_EQ(fire("player_changename", {{"oldname", "a"}, {"newname", "b"}}), "a changed name to b");
	// A team number the server has sent no team for is printed as it is;
	// a team of that number gives its name.
	EXPECT_EQ(fire("player_team", {{"userid", "2"}, {"team", "3"}}), "Player  joined team 3");
	{
		C_Team *team = new C_Team;
		team->m_iTeamNum = 3;
		snprintf(team->m_szTeamname, sizeof(team->m_szTeamname), "%s", "Vodadi");
		EXPECT_EQ(fire("player_team", {{"userid", "2"}, {"team", "3"}}), "Player  joined team Vodadi");
		EXPECT_EQ(fire("player_team", {{"userid", "2"}, {"team", "2"}}), "Player  joined team 2");
		delete team;
	}
	EXPECT_EQ(fire("player_team", {{"userid", "2"}, {"team", "3"}, {"disconnect", "1"}}), "");
	EXPECT_EQ(fire("player_disconnect", {{"userid", "2"}, {"reason", "bye"}}), " left the game (bye)");
	EXPECT_EQ(fire("player_disconnect", {{"userid", "9"}, {"reason", "bye"}}), "");

	// A round restart makes the map's client props again: the old ones go
	// (this engine's map has none to make).
	// It also frees every temp entity.
	CallJournal_Clear();
	ASSERT_NE(CreateClientSidePropChecked(false), nullptr);
	CTempEnts tempEnts;
	ITempEnts *tempEntsBefore = g_pTempEntityManager;
	g_pTempEntityManager = &tempEnts;
	CFakeModelInfoClient models;
	ASSERT_NE(tempEnts.AllocTent(Vector(0, 0, 0), models.At(models.studio)), nullptr);
	ASSERT_NE(tempEnts.AllocTent(Vector(8, 0, 0), models.At(models.studio)), nullptr);
	EXPECT_EQ(fire("game_round_restart", {}), "Client side reset\n");
	EXPECT_EQ(m_Engine.m_ClientCommands, std::vector<std::string>{"r_cleardecals\n"});
	EXPECT_EQ(ClientSidePropList.Count(), 0);
	EXPECT_EQ(tempEnts.ActiveCount(), 0);
	g_pTempEntityManager = tempEntsBefore;
	CallJournal_Clear();

	// Shut down: it hears nothing more, and forgets the HUD's elements, which
	// go with the HUD.
	m_Mode.ShutDownMode();
	EXPECT_EQ(fire("player_connect", {{"name", "bob"}}), "");
	EXPECT_EQ(m_Mode.ChatElement(), nullptr);
	EXPECT_EQ(m_Mode.WeaponSelectionElement(), nullptr);
	gameeventmanager = before;
}

// The layout against the host's panel system: the game root under the
// client root, 640 x 480.
class CRootEngineVGui final : public IEngineVGui
{
public:
	explicit CRootEngineVGui(CHostVGui &system) : m_System(system) {}
	uintp GetPanel(int kind) override { return m_System.GetRootPanel(kind); }

private:
	CHostVGui &m_System;
};

class ClientModeLayoutTest : public PanelTestHost
{
};

TEST_F(ClientModeLayoutTest, AResizeReloadsTheClientSchemeAndTheSameSizeDoesNot)
{
	CRootEngineVGui engineVGui(System());
	IEngineVGui *before = enginevgui;
	enginevgui = &engineVGui;
	CRecordingViewport viewport;
	CTestMode mode(&viewport);
	CreateZyrRootPanel();
	viewport.ApplySchemeIfPending();
	const int schemesBefore = viewport.m_nSchemesApplied;

	mode.LayoutViewport();
	EXPECT_EQ(viewport.m_nSchemesApplied, schemesBefore + 1);
	int x, y, width, height;
	viewport.GetPlacement(x, y, width, height);
	EXPECT_EQ(width, 640);
	EXPECT_EQ(height, 480);

	mode.LayoutViewport();
	EXPECT_EQ(viewport.m_nSchemesApplied, schemesBefore + 1);

	ZyrRootPanel()->Resize(800, 600);
	mode.LayoutViewport();
	EXPECT_EQ(viewport.m_nSchemesApplied, schemesBefore + 2);
	EXPECT_EQ(mode.RootWidth(), 800);
	EXPECT_EQ(mode.RootHeight(), 600);
	DestroyZyrRootPanel();
	EXPECT_EQ(ZyrRootPanelHandle(), 0u) << "no handle once the root is gone";
	enginevgui = before;
}
} // namespace

namespace
{
// Moves the view up by 5 units when asked to adjust it.
class CViewAdjustingPlayer final : public C_BasePlayer
{
public:
	void AdjustViewSetup(CViewSetupRecord &view) override
	{
		++m_nCalls;
		view.origin.z += 5.0f;
	}
	int m_nCalls = 0;
};
} // namespace

// The local player adjusts the view first; without a local player nothing
// is adjusted.
TEST_F(ClientModeTest, TheLocalPlayerAdjustsTheViewFirst)
{
	CViewSetupRecord view{};
	view.origin = Vector(1, 2, 3);
	m_Mode.AdjustView(view);
	EXPECT_EQ(view.origin, Vector(1, 2, 3));

	CViewAdjustingPlayer *player = new CViewAdjustingPlayer;
	player->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(player);
	m_pPlayer = player;
	m_Mode.AdjustView(view);
	EXPECT_EQ(player->m_nCalls, 1);
	EXPECT_EQ(view.origin, Vector(1, 2, 8));
}

// A level start makes the in-game input context once; a screen entering it
// makes it the active one with the screen's panel as its root, leaving it
// the default again; the level's end destroys it.
TEST_F(ClientModeTest, TheInGameInputContextLivesForTheLevel)
{
	m_Mode.OnLevelInit("a");
	m_Mode.OnLevelInit("b");
	const vgui::InputContext context = ClientModeShared::InGameInputContext();
	EXPECT_NE(context, vgui::DEFAULT_INPUT_CONTEXT);
	EXPECT_EQ(System().InputContextCount(), 1);

	auto *screen = new vgui::Panel(nullptr, "screen");
	m_Mode.EnterInGameVGuiContext(screen->GetEnginePanel());
	EXPECT_EQ(System().ActiveInputContext(), context);
	m_Mode.LeaveInGameVGuiContext();
	EXPECT_EQ(System().ActiveInputContext(), vgui::DEFAULT_INPUT_CONTEXT);
	delete screen;

	m_Mode.OnLevelShutdown();
	m_Mode.OnLevelShutdown();
	EXPECT_EQ(ClientModeShared::InGameInputContext(), vgui::DEFAULT_INPUT_CONTEXT);
	EXPECT_EQ(System().InputContextCount(), 0);
}

// Reloading the client scheme makes in-world panels read their layout files
// again.
TEST_F(ClientModeTest, ReloadingTheSchemeRereadsTheInWorldPanelsLayoutFiles)
{
	IFileSystem *filesBefore = g_pFullFileSystem;
	g_pFullFileSystem = &m_FileSystem;
	ClearKeyValuesFileCache();
	m_FileSystem.AddFile("resource/screen.res", R"("screen" { "Old" { "ControlName" "Label" } })");
	EXPECT_NE(LoadCachedKeyValues("resource/screen.res")->LookupKey("Old"), nullptr);
	m_FileSystem.AddFile("resource/screen.res", R"("screen" { "New" { "ControlName" "Label" } })");
	m_Mode.ReloadClientScheme();
	EXPECT_NE(LoadCachedKeyValues("resource/screen.res")->LookupKey("New"), nullptr);
	ClearKeyValuesFileCache();
	g_pFullFileSystem = filesBefore;
}
