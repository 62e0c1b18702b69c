// The game HUD's per-frame cost on the host's panel system: the element
// visibility pass, the think and the paint of the game's status element
// (compass, the ghost carrier's scan with enemy beacons of 31 other
// players, 3 ghosts, 4 retrieval zones), of the open weapon selection over
// 48 weapons and of an open HUD menu, each alone and all three together
// (where the open menu keeps the selection from drawing, as it does in a
// game), beside the same frame with no HUD element; journal only, and with the
// journal rasterised into a 640 x 480 frame. Reports µs per frame and the
// allocations a frame makes after the first (none expected). The yardstick
// is 0.5 ms, 3 % of a 60 fps frame. Then the close captions' look-ups,
// layout, paint and polling (their section below), and the spectators' and
// developers' overlays: the spectator bar and menu watching one of 32
// players, the map overview with 32 players on full tracks and 64 markers,
// and the network graph at detail 2 over a window of 1,024
// packets (each aims at 0.3 ms and no allocation after the first frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrobjectives.h"
#include "client/game/zyrplayer.h"
#include "client/hud/asynccaptionresourcemanager.h"
#include "client/hud/closecaptionfile.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "client/hud/hudcrosshair.h"
#include "client/hud/hudgame.h"
#include "client/hud/hudsquad.h"
#include "client/hud/hudvoicestatus.h"
#include "client/hud/zhudreadouts.h"
#include "client/core/clientmode.h"
#include "client/game/zyrmodemanager.h"
#include "client/menus/iviewport.h"
#include "client/menus/mapoverview.h"
#include "client/menus/spectatorgui.h"
#include "client/menus/netgraphpanel.h"
#include "engine/igameevents.h"
#include "engine/inetchannelinfo.h"
#include "memoryfilesystem.h"
#include "tier1/convar.h"
#include "client/menus/zyrclientscoreboard.h"
#include "client/scenes/voicestatus.h"
#include "client/world/playerresource.h"
#include "game_shared/player/zyrweaponbase.h"
#include "client/hud/hudmenu.h"
#include "client/hud/hudweaponselection.h"
#include "client/view/viewrender.h"
#include "convarscope.h"
#include "countingnew.h"
#include "fakeengineclient.h"
#include "game_shared/player/zyrghost.h"
#include "host/core/hostdatacache.h"
#include "host/core/hostfilesystem.h"
#include "host/studiomodel/captioncompiler.h"
#include "host/vgui/vguisurface.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"
#include "panels/panelprogram.h"
#include "testglobals.h"

extern ConVar closecaption;

namespace
{
PanelProgramHost &Connect()
{
	return ConnectPanelProgram("hud");
}

// Which HUD elements a frame runs.
enum HudParts
{
	HUD_NONE = 0,
	HUD_GAME = 1,
	HUD_SELECTION = 2,
	HUD_MENU = 4,
	HUD_ALL = HUD_GAME | HUD_SELECTION | HUD_MENU,
};

// A weapon at a fixed (bucket, position), as the selection sees it.
class CBucketWeapon final : public C_BaseCombatWeapon
{
public:
	int GetBucket() const override { return m_nBucket; }
	int GetBucketPosition() const override { return m_nPosition; }
	bool IsSelectable() override { return true; }
	bool IsShownInSelection() override { return true; }
	int m_nBucket = 0;
	int m_nPosition = 0;
};

// The fonts and colours the three elements ask the scheme for.
const char kHudScheme[] = R"("Scheme"
{
	"Colors"
	{
		"MenuColor" "255 220 0 255" "ItemColor" "255 220 0 255" "MenuBoxBg" "0 0 0 100"
		"SelectionTextFg" "255 220 0 255" "SelectionNumberFg" "255 220 0 255"
		"SelectionEmptyBoxBg" "0 0 0 80" "SelectionBoxBg" "0 0 0 80" "SelectionSelectedBoxBg" "0 0 0 190"
	}
	"Fonts"
	{
		"ZHudOCRSmall" { "1" { "name" "DejaVu Sans Mono" "tall" "10" } }
		"MVP" { "1" { "name" "DejaVu Sans" "tall" "16" } }
		"BOOT" { "1" { "name" "DejaVu Sans Mono" "tall" "10" } }
		"HudSelectionNumbers" { "1" { "name" "DejaVu Sans" "tall" "11" "weight" "700" } }
		"HudSelectionText" { "1" { "name" "DejaVu Sans" "tall" "8" } }
		"MenuTextFont" { "1" { "name" "DejaVu Sans" "tall" "12" } }
		"MenuItemFont" { "1" { "name" "DejaVu Sans" "tall" "12" "weight" "700" } }
		"MenuItemFontPulsing" { "1" { "name" "DejaVu Sans" "tall" "12" "weight" "700" } }
	}
})";

// A match around the local player, who carries one of three ghosts and
// looks along +x at everything: 31 other players (every other one an
// enemy), 2 more ghosts and 4 retrieval zones ahead of it.
class CHudScene
{
public:
	explicit CHudScene(int parts)
	{
		Connect();
		engine = &m_Engine;
		Connect().system.Services().LoadScheme("ClientScheme", kHudScheme);
		Connect().system.Services().LoadScheme("Default", kHudScheme);
		Matrix4x4 view{};
		view[0][1] = -1.0f;
		view[1][2] = 1.0f;
		view[3][0] = 1.0f;
		SetWorldToScreenMatrix(view);
		m_pRules = new C_ZYRGameRules;
		m_pRules->m_iGameType = 1;
		m_pPlayer = new C_ZYRPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_iTeamNum = 2;
		m_pPlayer->m_Local.m_bWearingSuit = true;
		m_pPlayer->SetAbsoluteAngles(QAngle(0.0f, 30.0f, 0.0f));
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		for (int i = 2; i <= 32; ++i)
		{
			auto *other = new C_ZYRPlayer;
			other->InitNetworkedEntity(i, 1);
			other->m_iHealth = 100;
			other->m_iTeamNum = i % 2 ? 2 : 3;
			other->SetAbsoluteOrigin(Vector(400.0f + 40.0f * static_cast<float>(i), 30.0f * static_cast<float>(i - 16), 0.0f));
			m_Entities.push_back(other);
		}
		for (int i = 0; i < 3; ++i)
		{
			auto *ghost = new C_WeaponGhost;
			ghost->InitNetworkedEntity(40 + i, 1);
			ghost->SetAbsoluteOrigin(Vector(600.0f, -100.0f + 100.0f * static_cast<float>(i), 0.0f));
			m_Entities.push_back(ghost);
			if (i == 0)
			{
				ghost->m_hOwner = m_pPlayer->GetRefEHandle();
				m_pPlayer->m_hMyWeapons[0] = ghost;
				m_pPlayer->m_hActiveWeapon = ghost;
			}
		}
		for (int i = 0; i < 4; ++i)
		{
			auto *point = new C_ZyrGhostRetrievalPoint;
			point->InitNetworkedEntity(50 + i, 1);
			point->m_Position = Vector(800.0f, -150.0f + 100.0f * static_cast<float>(i), 0.0f);
			point->m_OwningTeamNumber = 2 + i % 2;
			m_Entities.push_back(point);
		}
		const vgui::EnginePanel root = Connect().system.GetRootPanel(2);
		if (parts & HUD_GAME)
		{
			m_pHud = new CHudGame("CHudGame");
			m_pHud->AttachToParentHandle(root);
			m_pHud->SetSchemeByName("ClientScheme");
			m_pHud->PlaceAndResize(0, 0, 640, 480);
			m_pHud->m_iScanCounter = 30;
			gHUD.AppendElement(m_pHud);
		}
		if (parts & HUD_SELECTION)
		{
			// The ghost in slot 0 and 47 more weapons over six buckets,
			// eight deep; the menu is open on the fourth bucket.
			for (int i = 1; i < MAX_WEAPONS; ++i)
			{
				auto *weapon = new CBucketWeapon;
				weapon->InitNetworkedEntity(60 + i, 1);
				weapon->m_nBucket = i % 6;
				weapon->m_nPosition = i / 6;
				m_pPlayer->m_hMyWeapons[i] = weapon;
				m_Entities.push_back(weapon);
			}
			m_pSelection = new CHudWeaponSelection("CHudWeaponSelection");
			m_pSelection->AttachToParentHandle(root);
			m_pSelection->SetSchemeByName("ClientScheme");
			m_pSelection->PlaceAndResize(0, 16, 640, 464);
			gHUD.AppendElement(m_pSelection);
			m_pSelection->SetHighlightedWeapon(m_pPlayer->m_hMyWeapons[3]);
			m_pSelection->ShowSelectionMenu();
			m_pSelection->MarkActivity();
		}
		if (parts & HUD_MENU)
		{
			m_pMenu = new CHudMenu("CHudMenu");
			m_pMenu->AttachToParentHandle(root);
			m_pMenu->SetSchemeByName("ClientScheme");
			m_pMenu->PlaceAndResize(0, 0, 640, 480);
			gHUD.AppendElement(m_pMenu);
			m_pMenu->OpenWithText("Choose a team\n->1. Vodadi\n->2. DIZ\n\n->5. Auto-assign\n->0. Cancel", 0x213);
		}
		Connect().system.RunFrame(); // schemes and layouts settle
	}
	~CHudScene()
	{
		if (m_pMenu)
		{
			m_pMenu->ResetElement();
			gHUD.DropElement(m_pMenu);
			delete m_pMenu;
		}
		if (m_pSelection)
		{
			gHUD.DropElement(m_pSelection);
			delete m_pSelection;
		}
		delete m_pHud;
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->m_hMyWeapons[0] = nullptr;
		m_pPlayer->ReleaseObject();
		delete m_pRules;
		engine = nullptr;
		Connect().system.RunFrame();
	}
	// One frame: the visibility pass, the panels' think and paint into the
	// journal, and, when given, the journal drawn into the pixels.
	size_t Frame(std::vector<uint8> *pixels)
	{
		m_Globals->m_flCurTime += 0.016f;
		gHUD.UpdateElementVisibility();
		CHostVGui &system = Connect().system;
		system.ThinkTree();
		CHostVGuiSurface &surface = system.Surface();
		surface.BeginFrame();
		if (m_pHud)
			m_pHud->PaintTree(true, true);
		if (m_pSelection)
			m_pSelection->PaintTree(true, true);
		if (m_pMenu)
			m_pMenu->PaintTree(true, true);
		if (pixels)
			surface.DrawJournal(pixels->data(), 640, 480);
		return surface.Journal().size();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 100.0f, 0, 32};
	CFakeEngineClient m_Engine;
	C_ZYRGameRules *m_pRules = nullptr;
	C_ZYRPlayer *m_pPlayer = nullptr;
	CHudGame *m_pHud = nullptr;
	CHudWeaponSelection *m_pSelection = nullptr;
	CHudMenu *m_pMenu = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
};

void RunHudFrames(benchmark::State &state, int parts, bool raster)
{
	CHudScene scene(parts);
	std::vector<uint8> pixels(640 * 480 * 4);
	std::vector<uint8> *target = raster ? &pixels : nullptr;
	// The answer first: the HUD draws its compass, the scan, 16 enemy
	// beacons and the zones' rings; the selection its four buckets and the
	// open column (cut at the panel's foot); the menu its box and lines.
	const size_t records = scene.Frame(target);
	const size_t least = (parts & HUD_GAME ? 40 : 0) + (parts & HUD_SELECTION ? 10 : 0) + (parts & HUD_MENU ? 30 : 0);
	if (records < least)
	{
		state.SkipWithError("the HUD drew too little");
		return;
	}
	long allocations = 0;
	for (auto _ : state)
	{
		CCountedAllocations counted;
		benchmark::DoNotOptimize(scene.Frame(target));
		allocations += counted.Count();
	}
	const double perFrame = static_cast<double>(allocations) / static_cast<double>(state.iterations());
	state.counters["records"] = static_cast<double>(records);
	state.counters["allocations_per_frame"] = perFrame;
}

void BM_HudFrameEmpty(benchmark::State &state)
{
	RunHudFrames(state, HUD_NONE, state.range(0) != 0);
}
BENCHMARK(BM_HudFrameEmpty)->Arg(0)->Arg(1)->ArgName("raster")->Unit(benchmark::kMicrosecond);

void BM_HudFrameGame(benchmark::State &state)
{
	RunHudFrames(state, HUD_GAME, state.range(0) != 0);
}
BENCHMARK(BM_HudFrameGame)->Arg(0)->Arg(1)->ArgName("raster")->Unit(benchmark::kMicrosecond);

void BM_HudFrameWeaponSelection(benchmark::State &state)
{
	RunHudFrames(state, HUD_SELECTION, state.range(0) != 0);
}
BENCHMARK(BM_HudFrameWeaponSelection)->Arg(0)->Arg(1)->ArgName("raster")->Unit(benchmark::kMicrosecond);

void BM_HudFrameMenu(benchmark::State &state)
{
	RunHudFrames(state, HUD_MENU, state.range(0) != 0);
}
BENCHMARK(BM_HudFrameMenu)->Arg(0)->Arg(1)->ArgName("raster")->Unit(benchmark::kMicrosecond);

void BM_HudFrameAll(benchmark::State &state)
{
	RunHudFrames(state, HUD_ALL, state.range(0) != 0);
}
BENCHMARK(BM_HudFrameAll)->Arg(0)->Arg(1)->ArgName("raster")->Unit(benchmark::kMicrosecond);

// The whole game HUD of a 32-player match: the read-outs (health, round
// timer, weapon with its round row, squad list and markers, target line,
// crosshair, three talkers) and the 32-row scoreboard shown, painted into the
// journal each frame (µs per frame, allocations after the first frame); and
// the scoreboard's refresh of its 32 rows alone. Aims: the whole HUD within
// 1 ms, no allocation in a steady frame, the refresh within 0.2 ms.
namespace fullhud
{
// A game weapon with a 30-round clip, 10 loaded.
class CBenchWeapon : public C_WeaponZYRBase
{
public:
	int GetClipSize() const override { return 30; }
	const char *GetPrintName() const override { return "MPN"; }
};

// The viewport the scoreboard reports to: nothing to record.
class CQuietViewport final : public IViewPort
{
public:
	void RefreshVisiblePanels() override {}
	void ShowPanelObject(IViewPortPanel *, bool) override {}
	void ShowPanelByName(const char *, bool) override {}
	void ShowBackground(bool) override {}
	IViewPortPanel *FindPanelByName(const char *) override { return nullptr; }
	IViewPortPanel *ActivePanel() override { return nullptr; }
};

class CFullHudScene
{
public:
	CFullHudScene()
	{
		Connect();
		engine = &m_Engine;
		Connect().system.Services().LoadScheme("ClientScheme",
			R"("Scheme" { "Fonts" { "ZHudOCRSmall" { "1" { "name" "DejaVu Sans" "tall" "12" } }
			"ZHudOCR" { "1" { "name" "DejaVu Sans" "tall" "14" } } "ZHudBullets" { "1" { "name" "DejaVu Sans" "tall" "10" } }
			"Default" { "1" { "name" "DejaVu Sans" "tall" "16" } } } })");
		Connect().fileSystem.AddFile("Resource/UI/ScoreBoard.res", R"("Resource/UI/ScoreBoard.res"
{
	"scores" { "ControlName" "CZYRClientScoreBoardDialog" "fieldName" "scores" "xpos" "40" "ypos" "20" "wide" "560" "tall" "120" }
	"PlayerList" { "ControlName" "SectionedListPanel" "fieldName" "PlayerList" "wide" "560" "tall" "120" "linespacing" "12" }
	"ServerName" { "ControlName" "Label" "fieldName" "ServerName" "labelText" "" }
})");
		Matrix4x4 view{};
		view[0][1] = -1.0f;
		view[1][2] = 1.0f;
		view[3][0] = 1.0f;
		SetWorldToScreenMatrix(view);
		m_Rules.m_fRoundTimeLeft = 125.9f;
		m_pResource = new C_PlayerResource;
		m_pResource->InitNetworkedEntity(60, 1);
		m_pResource->m_TeamColours[2] = Color(90, 140, 230, 255);
		m_pResource->m_TeamColours[3] = Color(230, 90, 60, 255);
		m_pPlayer = Player(1, 2);
		m_pPlayer->m_iClassType = 1;
		m_pPlayer->m_iStar = 1;
		m_pPlayer->m_Local.m_bWearingSuit = true; // the read-outs hide without the suit
		m_pPlayer->m_fThermopticNRG = 6.5f;
		m_pPlayer->m_fSprintNRG = 80.0f;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		for (int i = 2; i <= 32; ++i)
		{
			C_ZYRPlayer *other = Player(i, i % 2 ? 2 : 3);
			other->SetAbsoluteOrigin(Vector(400.0f + 40.0f * static_cast<float>(i), 30.0f * static_cast<float>(i - 16), 0.0f));
		}
		m_pWeapon = new CBenchWeapon;
		m_pWeapon->InitNetworkedEntity(40, 1);
		m_pWeapon->m_iClip1 = 10;
		m_pWeapon->m_iPrimaryAmmoType = 1;
		m_pWeapon->bAimed = true;
		m_pPlayer->SetAmmoCount(95, 1);
		m_pPlayer->m_hActiveWeapon = m_pWeapon;
		m_pPlayer->m_iFriendlyTarget = 3;
		m_pPlayer->m_bHasFriendlyTarget = true;
		m_pModeBefore = ActiveClientMode;
		ActiveClientMode = GetClientModeZYRNormal();
		CreateVoiceStatus();
		GetVoiceStatus()->Init(nullptr, 1);
		for (int talker : {5, 2, 9})
			GetVoiceStatus()->UpdateSpeakerStatus(talker, true);

		Add<CZHudHealthSection>(0, 412, 150, 64);
		Add<CZHudRoundTimer>(290, 4, 60, 20);
		Add<CZHudWeapon>(460, 420, 180, 56);
		Add<CHudStarInfo>(0, 0, 640, 480);
		Add<CZyrHudTargetID>(0, 0, 640, 480);
		Add<CHudCrosshair>(0, 0, 640, 480);
		Add<CHudVoiceStatus>(495, 0, 145, 400);
		m_pBoard = new CZYRClientScoreBoardDialog(&m_Viewport);
		m_pBoard->AttachToParentHandle(Connect().system.GetRootPanel(2));
		m_pBoard->ShowOrHide(true);
		Connect().system.RunFrame(); // schemes and layouts settle
	}
	~CFullHudScene()
	{
		for (vgui::Panel *panel : m_Panels)
		{
			gHUD.DropElement(dynamic_cast<CHudElement *>(panel));
			delete panel;
		}
		delete m_pBoard;
		DestroyVoiceStatus();
		ActiveClientMode = m_pModeBefore;
		m_pPlayer->m_hActiveWeapon = nullptr;
		m_pWeapon->ReleaseObject();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		m_pResource->ReleaseObject();
		engine = nullptr;
		Connect().system.RunFrame();
	}
	C_ZYRPlayer *Player(int index, int team)
	{
		auto *player = new C_ZYRPlayer;
		player->InitNetworkedEntity(index, 1);
		player->m_iHealth = 100;
		player->m_iTeamNum = team;
		m_Entities.push_back(player);
		EnginePlayerInfo info{};
		snprintf(info.m_szName, sizeof(info.m_szName), "player%02d", index);
		m_Engine.m_Players.emplace_back(index, info);
		m_pResource->m_bConnected[index] = true;
		m_pResource->m_bAlive[index] = true;
		m_pResource->m_iTeam[index] = team;
		m_pResource->m_iHealth[index] = 100;
		m_pResource->m_iStar[index] = index % 3 == 0 ? 1 : 2;
		m_pResource->m_iClassType[index] = 1 + index % 4;
		m_pResource->m_iRank[index] = index % 6;
		m_pResource->m_iScore[index] = index;
		m_pResource->m_iDeaths[index] = 32 - index;
		return player;
	}
	template <typename T>
	void Add(int x, int y, int wide, int tall)
	{
		T *element = new T(T::StaticClassName());
		element->AttachToParentHandle(Connect().system.GetRootPanel(2));
		element->SetSchemeByName("ClientScheme");
		element->PlaceAndResize(x, y, wide, tall);
		element->InitElement();
		gHUD.AppendElement(element);
		m_Panels.push_back(element);
	}
	// One frame: the visibility pass, the think and the paint of every HUD
	// panel and the scoreboard into the journal.
	size_t Frame()
	{
		m_Globals->m_flCurTime += 0.016f;
		gHUD.UpdateElementVisibility();
		CHostVGui &system = Connect().system;
		system.ThinkTree();
		CHostVGuiSurface &surface = system.Surface();
		surface.BeginFrame();
		for (vgui::Panel *panel : m_Panels)
			panel->PaintTree(true, true);
		m_pBoard->PaintTree(true, true);
		return surface.Journal().size();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 100.0f, 0, 32};
	CFakeEngineClient m_Engine;
	CQuietViewport m_Viewport;
	C_ZYRGameRules m_Rules;
	C_PlayerResource *m_pResource = nullptr;
	C_ZYRPlayer *m_pPlayer = nullptr;
	CBenchWeapon *m_pWeapon = nullptr;
	IClientMode *m_pModeBefore = nullptr;
	CZYRClientScoreBoardDialog *m_pBoard = nullptr;
	std::vector<vgui::Panel *> m_Panels;
	std::vector<C_BaseEntity *> m_Entities;
};

void BM_HudFrameFull(benchmark::State &state)
{
	CFullHudScene scene;
	const size_t records = scene.Frame();
	if (records < 200)
	{
		state.SkipWithError("the HUD drew too little");
		return;
	}
	long allocations = 0;
	for (auto _ : state)
	{
		CCountedAllocations counted;
		benchmark::DoNotOptimize(scene.Frame());
		allocations += counted.Count();
	}
	const double perFrame = static_cast<double>(allocations) / static_cast<double>(state.iterations());
	state.counters["records"] = static_cast<double>(records);
	state.counters["allocations_per_frame"] = perFrame;
}
BENCHMARK(BM_HudFrameFull)->Unit(benchmark::kMicrosecond);

void BM_ScoreboardRefresh32(benchmark::State &state)
{
	CFullHudScene scene;
	for (auto _ : state)
	{
		scene.m_pBoard->UpdateContents();
		benchmark::DoNotOptimize(scene.m_pBoard->PlayerList());
	}
}
BENCHMARK(BM_ScoreboardRefresh32)->Unit(benchmark::kMicrosecond);
} // namespace fullhud

// ---------------------------------------------------------------------------
// Close captions: a token's look-up in a 65,536-entry directory beside
// std::lower_bound over the same hashes (aim: within 1.2 times), a caption
// of 2,000 characters laid out (yardstick 0.5 ms) and ten items painted
// (0.2 ms) in DejaVu Sans, and the per-frame poll of ten captions whose
// block is still being read (no allocation expected).
namespace captions
{
constexpr int kEntries = 65536;

// The directory of a file with kEntries tokens "token<n>", sorted, and the
// names looked up (every 97th).
struct CaptionDirectory
{
	CaptionDirectory()
	{
		files.AddToTail(CaptionFileRecord());
		CaptionFileRecord &file = files[0];
		for (int i = 0; i < kEntries; ++i)
		{
			const std::string name = "token" + std::to_string(i);
			file.m_Directory.AddToTail(CaptionDirectoryEntry{CaptionTokenHash(name.c_str()), i / 64, 0, 2});
			if (i % 97 == 0)
				names.push_back(name);
		}
		file.SortDirectory();
		for (const CaptionDirectoryEntry &entry : file.m_Directory)
			hashes.push_back(entry.hash);
		for (const std::string &name : names)
			wanted.push_back(CaptionTokenHash(name.c_str()));
	}
	CUtlVector<CaptionFileRecord> files;
	std::vector<std::string> names;
	std::vector<uint32> hashes;
	std::vector<uint32> wanted;
};

CaptionDirectory &Directory()
{
	static CaptionDirectory *s_pDirectory = new CaptionDirectory;
	return *s_pDirectory;
}

void BM_CaptionDirectoryFind(benchmark::State &state)
{
	CaptionDirectory &directory = Directory();
	const CaptionFileRecord &file = directory.files[0];
	for (size_t i = 0; i < directory.wanted.size(); ++i)
	{
		const int found = file.FindEntry(directory.wanted[i]);
		if (found < 0 || file.m_Directory[found].hash != directory.wanted[i])
		{
			state.SkipWithError("a token was not found");
			return;
		}
	}
	size_t next = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(file.FindEntry(directory.wanted[next]));
		next = next + 1 == directory.wanted.size() ? 0 : next + 1;
	}
}
BENCHMARK(BM_CaptionDirectoryFind);

void BM_CaptionDirectoryLowerBound(benchmark::State &state)
{
	CaptionDirectory &directory = Directory();
	size_t next = 0;
	for (auto _ : state)
	{
		const uint32 hash = directory.wanted[next];
		benchmark::DoNotOptimize(std::lower_bound(directory.hashes.begin(), directory.hashes.end(), hash));
		next = next + 1 == directory.wanted.size() ? 0 : next + 1;
	}
}
BENCHMARK(BM_CaptionDirectoryLowerBound);

void BM_CaptionTokenByName(benchmark::State &state)
{
	CaptionDirectory &directory = Directory();
	size_t next = 0;
	int file = -1, entry = -1;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(FindCaptionToken(directory.files, directory.names[next].c_str(), file, entry));
		next = next + 1 == directory.names.size() ? 0 : next + 1;
	}
}
BENCHMARK(BM_CaptionTokenByName);

const char kCaptionScheme[] = R"("Scheme"
{
	"Fonts"
	{
		"CloseCaption_Normal" { "1" { "name" "DejaVu Sans" "tall" "14" } }
		"CloseCaption_Italic" { "1" { "name" "DejaVu Sans" "tall" "14" "italic" "1" } }
		"CloseCaption_Bold" { "1" { "name" "DejaVu Sans" "tall" "14" "weight" "700" } }
		"CloseCaption_BoldItalic" { "1" { "name" "DejaVu Sans" "tall" "14" "weight" "700" "italic" "1" } }
	}
})";

// The caption display over the host's file system (a private directory
// whose compiled captions hold "Tok0" .. "Tok9" in one block) and data
// cache; the block's read is never completed, so its captions stay pending.
class CCaptionScene
{
public:
	CCaptionScene()
	{
		Connect();
		engine = &m_Engine;
		Connect().system.Services().Fonts().SetTestFace(false);
		Connect().system.Services().LoadScheme("Default", kCaptionScheme);
		char directory[] = "/tmp/benchcaptions-XXXXXX";
		if (!mkdtemp(directory))
			abort();
		m_Directory = directory;
		std::filesystem::create_directories(m_Directory / "resource");
		std::string tokens = "\"lang\" { \"Tokens\" {";
		for (int i = 0; i < 10; ++i)
			tokens += " \"Tok" + std::to_string(i) + "\" \"Caption text number " + std::to_string(i) + "\"";
		tokens += " } }";
		CCaptionCompiler compiler;
		if (!compiler.Compile("bench", tokens.c_str(), CCaptionCompiler::DEFAULT_BLOCK_SIZE))
			abort();
		std::ofstream(m_Directory / "resource" / "closecaption_english.dat", std::ios::binary) << compiler.Bytes();
		m_Files.AddSearchPath(directory, "GAME");
		m_pFilesBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		datacache = &m_Cache;
		g_AsyncCaptionResourceManager.InitSystem();
		m_pElement = new CHudCloseCaption("CHudCloseCaption");
		m_pElement->AttachToParentHandle(Connect().system.GetRootPanel(2));
		m_pElement->PlaceAndResize(0, 0, 640, 480);
		m_pElement->HandleLevelStart();
		Connect().system.RunFrame();
	}
	~CCaptionScene()
	{
		delete m_pElement;
		g_AsyncCaptionResourceManager.SetCaptionFiles(CUtlVector<CaptionFileRecord>());
		g_AsyncCaptionResourceManager.ShutdownSystem();
		g_pFullFileSystem = m_pFilesBefore;
		datacache = nullptr;
		engine = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all(m_Directory, ignored);
		Connect().system.Services().Fonts().SetTestFace(true);
		Connect().system.RunFrame();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 100, 2};
	CFakeEngineClient m_Engine;
	CHostFileSystem m_Files;
	CHostDataCache m_Cache;
	IFileSystem *m_pFilesBefore = nullptr;
	std::filesystem::path m_Directory;
	CHudCloseCaption *m_pElement = nullptr;
};

// Words of 3 to 9 letters with some tags, 2,000 characters.
std::u16string LongCaption()
{
	std::u16string text;
	for (int word = 0; text.size() < 1990; ++word)
	{
		if (word % 40 == 7)
			text += u"<B>";
		if (word % 40 == 19)
			text += u"<clr:255,200,100>";
		text += std::u16string(static_cast<size_t>(3 + word % 7), static_cast<wchar>(u'a' + word % 26));
		text += u' ';
	}
	text.resize(2000);
	return text;
}

void BM_CaptionLayout2000(benchmark::State &state)
{
	CCaptionScene scene;
	const std::u16string text = LongCaption();
	CaptionItem item;
	V_CopyWide(item.m_szText, text.c_str(), sizeof(item.m_szText));
	scene.m_pElement->LayoutCaptionItem(600, &item);
	if (item.m_Runs.Count() < 20 || item.m_nWidth > 600)
	{
		state.SkipWithError("the caption was not laid out in lines");
		return;
	}
	for (auto _ : state)
	{
		scene.m_pElement->LayoutCaptionItem(600, &item);
		benchmark::DoNotOptimize(item.m_nHeight);
	}
	state.counters["runs"] = static_cast<double>(item.m_Runs.Count());
}
BENCHMARK(BM_CaptionLayout2000)->Unit(benchmark::kMicrosecond);

void BM_CaptionPaintTenItems(benchmark::State &state)
{
	CCaptionScene scene;
	// Captions on, as a player who reads them has them: the element's tick
	// shows it.
	CVarScope captionsOn(closecaption, "1");
	scene.m_pElement->m_flItemHiddenTime = 0.0f;
	scene.m_pElement->m_flItemFadeInTime = 0.0f;
	for (int i = 0; i < 10; ++i)
	{
		const std::u16string text = u"<B>Speaker " + std::u16string(1, static_cast<wchar>(u'0' + i)) +
									u":<B> a caption line of some length, said now";
		scene.m_pElement->CreateCaptionItems(text.c_str(), 60.0f, "bench", false, true);
	}
	for (CaptionItem *item : scene.m_pElement->Items())
		item->m_flPreDisplayTime = 0.0f;
	scene.m_pElement->HandleTick();
	CHostVGuiSurface &surface = Connect().system.Surface();
	auto paint = [&] {
		surface.BeginFrame();
		scene.m_pElement->PaintTree(true, true);
		return surface.Journal().size();
	};
	// The box grows to hold them over its grow time: after it, every item draws.
	paint();
	scene.m_Globals->m_flCurTime += 1.0f;
	const size_t records = paint();
	if (records < 10 * 30)
	{
		state.SkipWithError("the captions drew too little");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(paint());
	state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_CaptionPaintTenItems)->Unit(benchmark::kMicrosecond);

void BM_CaptionPollTenPending(benchmark::State &state)
{
	CCaptionScene scene;
	for (int i = 0; i < 10; ++i)
		scene.m_pElement->QueueCaptionToken(("Tok" + std::to_string(i)).c_str(), 2.0f, false, false);
	scene.m_pElement->ProcessPendingCaptions();
	if (scene.m_pElement->PendingCaptionCount() != 10 || scene.m_Files.PendingAsyncReads() != 1)
	{
		state.SkipWithError("the captions are not waiting for their block");
		return;
	}
	long allocations = 0;
	for (auto _ : state)
	{
		CCountedAllocations counted;
		scene.m_pElement->ProcessPendingCaptions();
		allocations += counted.Count();
	}
	state.counters["allocations_per_poll"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CaptionPollTenPending)->Unit(benchmark::kMicrosecond);
} // namespace captions

// ---- The spectators' and developers' overlays ----

// The viewport the spectator panels ask: nothing else is active.
class CBenchViewport final : public IViewPort
{
public:
	void RefreshVisiblePanels() override {}
	void ShowPanelObject(IViewPortPanel *, bool) override {}
	void ShowPanelByName(const char *, bool) override {}
	void ShowBackground(bool) override {}
	IViewPortPanel *FindPanelByName(const char *) override { return nullptr; }
	IViewPortPanel *ActivePanel() override { return nullptr; }
};

void BM_SpectatorBarAndMenu32(benchmark::State &state)
{
	Connect();
	CScopedTestGlobals globals{gpGlobals, 100.0f, 0, 32};
	CFakeEngineClient engineClient;
	engine = &engineClient;
	CHostVGui &system = Connect().system;
	system.Services().LoadScheme("ClientScheme", kHudScheme);
	C_ZYRGameRules *rules = new C_ZYRGameRules;
	rules->m_fRoundTimeLeft = 125.9f;
	// The local player (1) chases player 2 among 31 others.
	std::vector<C_ZYRPlayer *> players;
	for (int i = 1; i <= 32; ++i)
	{
		auto *player = new C_ZYRPlayer;
		player->InitNetworkedEntity(i, 1);
		player->m_iHealth = 100;
		player->m_iTeamNum = i == 1 ? 1 : 2 + i % 2;
		players.push_back(player);
	}
	C_BaseEntity::SetLocalPlayerEntity(players[0]);
	players[0]->m_iObserverMode = 4;
	players[0]->m_hObserverTarget = players[1]->GetRefEHandle();
	CBenchViewport viewport;
	CSpectatorGUI *bar = new CSpectatorGUI(&viewport);
	CSpectatorMenu *menu = new CSpectatorMenu(&viewport);
	for (vgui::Panel *panel : {static_cast<vgui::Panel *>(bar), static_cast<vgui::Panel *>(menu)})
	{
		panel->AttachToParentHandle(system.GetRootPanel(2));
		panel->SetSchemeByName("ClientScheme");
		panel->SetVisibleState(true);
	}
	bar->ShowOrHide(true);
	system.RunFrame();
	auto frame = [&] {
		system.ThinkTree();
		bar->UpdateContents();
		system.Surface().BeginFrame();
		bar->PaintTree(true, true);
		menu->PaintTree(true, true);
		return system.Surface().Journal().size();
	};
	// The answer first: the bar's strips and texts and the menu's controls.
	const size_t records = frame();
	if (records < 4)
		state.SkipWithError("the spectator panels drew too little");
	long allocations = 0;
	for (auto _ : state)
	{
		CCountedAllocations counted;
		benchmark::DoNotOptimize(frame());
		allocations += counted.Count();
	}
	state.counters["records"] = static_cast<double>(records);
	state.counters["allocations_per_frame"] =
		static_cast<double>(allocations) / static_cast<double>(state.iterations());
	delete menu;
	delete bar;
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	for (C_ZYRPlayer *player : players)
		player->ReleaseObject();
	delete rules;
	engine = nullptr;
	system.RunFrame();
}
BENCHMARK(BM_SpectatorBarAndMenu32)->Unit(benchmark::kMicrosecond);

// A channel that has kept 1,024 incoming packets of a steady game: sizes
// and latencies vary by sequence, every 50th packet lost.
class CBusyChannel final : public INetChannelInfo
{
public:
	float GetAvgLatency(int) const override { return 0.08f; }
	float GetAvgLoss(int) const override { return 0.02f; }
	float GetAvgData(int flow) const override { return flow == FLOW_INCOMING ? 20000.0f : 4000.0f; }
	float GetAvgPackets(int) const override { return 66.0f; }
	int GetSequenceNr(int flow) const override { return flow == FLOW_INCOMING ? 5000 : 5100; }
	int GetUpdateWindow(int) const override { return 1024; }
	bool IsValidPacket(int, int sequence) const override { return sequence % 50 != 0; }
	int GetPacketBytes(int flow, int sequence, int group) const override
	{
		if (group == NETGROUP_TOTAL)
			return 100 + sequence % 300;
		return group >= 1 && group <= 11 ? (sequence + group) % 30 : 0;
	}
	int GetPacketLatency(int, int sequence) const override
	{
		return sequence % 50 == 0 ? LATENCY_LOST : 20 + sequence % 17;
	}
};

void BM_NetGraphLevel2(benchmark::State &state)
{
	Connect();
	CScopedTestGlobals globals{gpGlobals, 100.0f, 0, 32};
	gpGlobals->m_flAbsoluteFrameTime = 0.016f;
	CFakeEngineClient engineClient;
	CBusyChannel channel;
	engineClient.m_pNetChannelInfo = &channel;
	engine = &engineClient;
	Connect().system.Services().LoadScheme("ClientScheme", kHudScheme);
	ConVar *graph = static_cast<ConVar *>(ConVar_FindCommandBase("net_graph"));
	graph->SetIntValue(2);
	CNetGraphPanel *panel = new CNetGraphPanel(Connect().system.GetRootPanel(2));
	panel->SetSchemeByName("ClientScheme");
	CHostVGui &system = Connect().system;
	auto frame = [&] {
		system.ThinkTree();
		system.Surface().BeginFrame();
		panel->PaintTree(true, true);
		return panel->Lines().Count();
	};
	system.RunFrame();
	// The answer first: a latency point, a base point and a column per
	// packet of the graph's width, and the command strip.
	if (frame() < 3 * panel->GraphWidth())
		state.SkipWithError("the graph drew too little");
	long allocations = 0;
	for (auto _ : state)
	{
		CCountedAllocations counted;
		benchmark::DoNotOptimize(frame());
		allocations += counted.Count();
	}
	state.counters["lines"] = static_cast<double>(panel->Lines().Count());
	state.counters["allocations_per_frame"] =
		static_cast<double>(allocations) / static_cast<double>(state.iterations());
	panel->AttachToParent(nullptr);
	delete panel;
	graph->SetIntValue(0);
	engine = nullptr;
	system.RunFrame();
}
BENCHMARK(BM_NetGraphLevel2)->Unit(benchmark::kMicrosecond);

// A player event with integer and text keys.
class CBenchEvent final : public IGameEvent
{
public:
	explicit CBenchEvent(const char *name) : m_pName(name) {}
	const char *GetName() const override { return m_pName; }
	int GetInt(const char *key, int fallback) const override
	{
		if (!strcmp(key, "index"))
			return m_nIndex;
		if (!strcmp(key, "userid"))
			return m_nUserId;
		if (!strcmp(key, "team"))
			return m_nTeam;
		return fallback;
	}
	const char *GetString(const char *key, const char *fallback) const override
	{
		return !strcmp(key, "name") ? m_Name.c_str() : fallback;
	}
	float GetFloat(const char *, float fallback) const override { return fallback; }
	void SetInt(const char *, int) override {}
	void SetString(const char *, const char *) override {}
	void SetBool(const char *, bool) override {}
	void SetFloat(const char *, float) override {}
	const char *m_pName;
	int m_nIndex = 0, m_nUserId = 0, m_nTeam = 0;
	std::string m_Name;
};

void BM_MapOverview32(benchmark::State &state)
{
	Connect();
	CScopedTestGlobals globals{gpGlobals, 100.0f, 0, 32};
	CFakeEngineClient engineClient;
	engine = &engineClient;
	CMemoryFileSystem files;
	IFileSystem *filesBefore = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	files.AddFile("resource/overviews/hall.txt",
		"hall { material overviews/hall pos_x -2048 pos_y 2048 scale 4.0 rotate 0 zoom 1.0 }", "GAME");
	CHostVGui &system = Connect().system;
	system.Surface().DefineTexture("overviews/hall", 256, 256);
	system.Services().LoadScheme("ClientScheme", kHudScheme);
	// The watcher is a spectator: it sees every player, names and health.
	C_ZYRPlayer *local = new C_ZYRPlayer;
	local->InitNetworkedEntity(33, 1);
	local->m_iTeamNum = 1;
	C_BaseEntity::SetLocalPlayerEntity(local);

	CMapOverview *overview = new CMapOverview("CMapOverview");
	overview->AttachToParentHandle(system.GetRootPanel(2));
	overview->SetSchemeByName("ClientScheme");
	overview->LoadMapOverview("hall");
	overview->SetTeamColour(2, Color(200, 40, 40, 255));
	overview->SetTeamColour(3, Color(40, 40, 200, 255));
	overview->SetOverviewMode(2);
	for (int i = 0; i < CMapOverview::kMaxPlayers; ++i)
	{
		CBenchEvent connect("player_connect"), team("player_team"), spawn("player_spawn");
		connect.m_nIndex = i;
		connect.m_nUserId = team.m_nUserId = spawn.m_nUserId = 100 + i;
		connect.m_Name = "player" + std::to_string(i);
		team.m_nTeam = 2 + i % 2;
		overview->FireGameEvent(&connect);
		overview->FireGameEvent(&team);
		overview->FireGameEvent(&spawn);
	}
	// Full tracks: each player walks a circle, one track point a second.
	for (int step = 0; step <= CMapOverview::kTrackLength; ++step)
	{
		for (int i = 0; i < CMapOverview::kMaxPlayers; ++i)
		{
			const float angle = 0.2f * static_cast<float>(step) + static_cast<float>(i);
			overview->SetPlayerPlacement(i, Vector(1500.0f * cosf(angle), 1500.0f * sinf(angle), 0.0f),
				QAngle(0.0f, 10.0f * static_cast<float>(step), 0.0f));
		}
		overview->SetOverviewTime(static_cast<float>(step) + 1.0f);
		overview->UpdateTracks();
	}
	for (int i = 0; i < 64; ++i)
	{
		const int id = overview->AddMarker("overviews/hall", 0, -1.0f);
		overview->SetMarkerPlacement(id, Vector(-1800.0f + 55.0f * static_cast<float>(i), 100.0f, 0.0f),
			QAngle(0.0f, 0.0f, 0.0f));
		overview->SetMarkerText(id, "marker", Color(255, 255, 255, 255));
	}
	system.RunFrame();
	auto frame = [&] {
		system.Surface().BeginFrame();
		overview->PaintTree(true, true);
		return system.Surface().Journal().size();
	};
	// The answer first: the picture, 32 icons with names and bars, their
	// tracks and the markers.
	const size_t records = frame();
	if (records < 32 * 3 + 64)
		state.SkipWithError("the overview drew too little");
	long allocations = 0;
	for (auto _ : state)
	{
		CCountedAllocations counted;
		benchmark::DoNotOptimize(frame());
		allocations += counted.Count();
	}
	state.counters["records"] = static_cast<double>(records);
	state.counters["allocations_per_frame"] =
		static_cast<double>(allocations) / static_cast<double>(state.iterations());
	delete overview;
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	local->ReleaseObject();
	g_pFullFileSystem = filesBefore;
	engine = nullptr;
	system.RunFrame();
}
BENCHMARK(BM_MapOverview32)->Unit(benchmark::kMicrosecond);
} // namespace
