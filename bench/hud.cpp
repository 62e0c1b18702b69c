// The game HUD's per-frame cost on the host's panel system: the element
// visibility pass, the think and the paint of the game's status element
// (compass, the ghost carrier's scan with enemy beacons of 31 other
// players, 3 ghosts, 4 retrieval zones), beside the same frame with no HUD
// element; journal only, and with the journal rasterised into a 640 x 480
// frame. Reports µs per frame and the allocations a frame makes after the
// first (none expected). The yardstick is 0.5 ms, 3 % of a 60 fps frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrobjectives.h"
#include "client/game/zyrplayer.h"
#include "client/hud/hud.h"
#include "client/hud/hudgame.h"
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

// A match around the local player, who carries one of three ghosts and
// looks along +x at everything: 31 other players (every other one an
// enemy), 2 more ghosts and 4 retrieval zones ahead of it.
class CHudScene
{
public:
	explicit CHudScene(bool withHud)
	{
		Connect();
		engine = &m_Engine;
		Connect().system.Services().LoadScheme("ClientScheme",
			R"("Scheme" { "Fonts" { "ZHudOCRSmall" { "1" { "name" "DejaVu Sans" "tall" "12" } }
			"MVP" { "1" { "name" "DejaVu Sans" "tall" "16" } } "BOOT" { "1" { "name" "DejaVu Sans" "tall" "10" } } } })");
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
		if (withHud)
		{
			m_pHud = new CHudGame("CHudGame");
			m_pHud->AttachToParentHandle(Connect().system.GetRootPanel(2));
			m_pHud->SetSchemeByName("ClientScheme");
			m_pHud->PlaceAndResize(0, 0, 640, 480);
			m_pHud->m_iScanCounter = 30;
			gHUD.AppendElement(m_pHud);
		}
		Connect().system.RunFrame(); // schemes and layouts settle
	}
	~CHudScene()
	{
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
		if (pixels)
			surface.DrawJournal(pixels->data(), 640, 480);
		return surface.Journal().size();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 100.0f, 0, 32};
	CFakeEngineClient m_Engine;
	C_ZYRGameRules *m_pRules = nullptr;
	C_ZYRPlayer *m_pPlayer = nullptr;
	CHudGame *m_pHud = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
};

void RunHudFrames(benchmark::State &state, bool withHud, bool raster)
{
	CHudScene scene(withHud);
	std::vector<uint8> pixels(640 * 480 * 4);
	std::vector<uint8> *target = raster ? &pixels : nullptr;
	// The answer first: the HUD draws its compass, the scan, 16 enemy
	// beacons and the zones' rings.
	const size_t records = scene.Frame(target);
	if (withHud && records < 40)
	{
		state.SkipWithError("the HUD drew too little");
		return;
	}
	// The host's journal keeps each record's texture name in a string: a
	// name past the library's short-string capacity (15) is one allocation
	// of the host's, not of the HUD's.
	long journalStrings = 0;
	for (const CHostVGuiSurface::DrawRecord &record : Connect().system.Surface().Journal())
		journalStrings += record.m_Texture.size() > 15;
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
	state.counters["allocations_besides_journal_names"] = perFrame - static_cast<double>(journalStrings);
}

void BM_HudFrameEmpty(benchmark::State &state)
{
	RunHudFrames(state, false, state.range(0) != 0);
}
BENCHMARK(BM_HudFrameEmpty)->Arg(0)->Arg(1)->ArgName("raster")->Unit(benchmark::kMicrosecond);

void BM_HudFrameGame(benchmark::State &state)
{
	RunHudFrames(state, true, state.range(0) != 0);
}
BENCHMARK(BM_HudFrameGame)->Arg(0)->Arg(1)->ArgName("raster")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
