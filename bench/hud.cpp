// The game HUD's per-frame cost on the host's panel system: the element
// visibility pass, the think and the paint of the game's status element
// (compass, the ghost carrier's scan with enemy beacons of 31 other
// players, 3 ghosts, 4 retrieval zones), of the open weapon selection over
// 48 weapons and of an open HUD menu, each alone and all three together
// (where the open menu keeps the selection from drawing, as it does in a
// game), beside the same frame with no HUD element; journal only, and with the
// journal rasterised into a 640 x 480 frame. Reports µs per frame and the
// allocations a frame makes after the first (none expected). The yardstick
// is 0.5 ms, 3 % of a 60 fps frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrobjectives.h"
#include "client/game/zyrplayer.h"
#include "client/hud/hud.h"
#include "client/hud/hudgame.h"
#include "client/hud/hudmenu.h"
#include "client/hud/hudweaponselection.h"
#include "client/view/viewrender.h"
#include "countingnew.h"
#include "fakeengineclient.h"
#include "game_shared/player/zyrghost.h"
#include "host/vgui/vguisurface.h"
#include "panels/panelprogram.h"
#include "testglobals.h"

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
} // namespace

BENCHMARK_MAIN();
