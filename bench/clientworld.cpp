// Two per-frame costs of the client's world against the 16.7 ms frame:
// - the soundscape system's frame with a soundscape of 8 looping and 8
//   random waves playing (aim: at most 10 µs);
// - finding the in-world screen the view selects among 64 screens within
//   reach (aim: at most 5 µs).
// Each checks its answer before it times.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/world/soundscapesystem.h"
#include "client/world/vguiscreen.h"
#include "engine/ienginesound.h"
#include "fakeengineclient.h"
#include "listpartition.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
// Takes every sound and keeps nothing.
class CSilentEngineSound final : public IEngineSound
{
public:
	// Both answers are yes, so no wave can be turned away as not precached; the class overrides
	// nothing else and leaves the other calls to the interface's own defaults.
	bool PrecacheSound(const char *, bool) override { return true; }
	bool IsSoundPrecached(const char *) override { return true; }
};

std::string SixteenWaveSoundscape()
{
	std::string text = "busy {\n";
	for (int i = 0; i < 8; ++i)
		text += " playlooping { volume 0.5 wave loop" + std::to_string(i) + ".wav position " + std::to_string(i) +
			" }\n";
	// The drawn interval of 0.01 to 0.02 lies around the 0.015 frame step, so the random waves
	// keep coming due while frames are timed.
	for (int i = 0; i < 8; ++i)
		text += " playrandom { time 0.01,0.02 volume 0.5 rndwave { wave a" + std::to_string(i) + ".wav wave b" +
			std::to_string(i) + ".wav } }\n";
	return text + "}\n";
}

void BM_SoundscapeFrame(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CMemoryFileSystem files;
	files.AddFile("scripts/soundscapes_manifest.txt", "manifest { file scripts/soundscapes_bench.txt }");
	files.AddFile("scripts/soundscapes_bench.txt", SixteenWaveSoundscape());
	CSilentEngineSound sound;
	CFakeEngineClient client;
	CEngineGlobals globals = {};
	globals.m_flCurTime = 10.0f;
	// The four globals are saved because their replacements are locals of this function; left
	// installed, they would dangle after it returns.
	IFileSystem *savedFiles = g_pFullFileSystem;
	IEngineSound *savedSound = enginesound;
	IEngineClient *savedEngine = engine;
	CEngineGlobals *savedGlobals = gpGlobals;
	g_pFullFileSystem = &files;
	enginesound = &sound;
	engine = &client;
	gpGlobals = &globals;
	{
		// The inner block ends the lives of the entity and the system while the replaced globals
		// are still in place.
		C_BaseEntity source;
		source.InitNetworkedEntity(40, 1);
		C_SoundscapeSystem system;
		system.InitSystem();
		audioparams_t params;
		params.soundscapeIndex = 0;
		params.localBits = 0xFF;
		params.ent = source.GetRefEHandle();
		system.ApplyAudioParams(params);
		// 300 frames of 0.015 take the clock from 10 to 14.5 before the waves are counted, so
		// start-up work stays out of the timing.
		for (int frame = 0; frame < 300; ++frame)
		{
			globals.m_flCurTime += 0.015f;
			system.FrameUpdate(0.015f);
		}
		if (system.LoopingSounds().Count() != 8 || system.RandomSounds().Count() != 8)
		{
			// Unlike an abort, this lets the release and the restoring of the globals below still
			// run.
			state.SkipWithError("the soundscape does not play 8 looping and 8 random waves");
		}
		else
		{
			for (auto _ : state)
			{
				globals.m_flCurTime += 0.015f;
				system.FrameUpdate(0.015f);
			}
		}
		system.Release();
	}
	g_pFullFileSystem = savedFiles;
	enginesound = savedSound;
	engine = savedEngine;
	gpGlobals = savedGlobals;
}

void BM_FindLookedAtVGuiScreen(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CListPartition list;
	ISpatialPartition *saved = partition;
	partition = &list;
	// 64 active screens 64 x 48 facing the view from 20 to 78 units ahead,
	// spread sideways; the nearest one straight ahead is the answer.
	std::vector<C_VGuiScreen *> screens;
	for (int i = 0; i < 64; ++i)
	{
		C_VGuiScreen *screen = new C_VGuiScreen;
		screen->InitNetworkedEntity(100 + i, 1);
		// The distance shrinks as i grows: screen 63 is nearest at 20 but stands 490 to the side.
		// Straight ahead are 0, 8, ... 56, and the nearest of them is 56, at 20 + 7 * 0.9 = 26.3.
		const float distance = 20.0f + static_cast<float>(63 - i) * 0.9f;
		const float side = static_cast<float>(i % 8) * 70.0f;
		// The origin is a corner: with side 0 the screen spans y 32 to -32 and z -24 to 24,
		// centred on the view axis. The next column, 70 further, spans y 102 to 38 and misses it.
		screen->SetAbsoluteOrigin(Vector(distance, 32.0f + side, -24.0f));
		screen->SetAbsoluteAngles(QAngle(0.0f, -90.0f, 90.0f));
		screen->m_flWidth = 64.0f;
		screen->m_flHeight = 48.0f;
		screen->m_fScreenFlags = VGUI_SCREEN_ACTIVE;
		screens.push_back(screen);
		list.m_Entities.push_back(screen);
	}
	C_VGuiScreen *expected = nullptr;
	for (C_VGuiScreen *screen : screens)
	{
		// The exact comparison holds because side is exactly 0 in the straight column.
		if (screen->GetAbsoluteOrigin().y == 32.0f &&
			(!expected || screen->GetAbsoluteOrigin().x < expected->GetAbsoluteOrigin().x))
			expected = screen;
	}
	if (FindLookedAtVGuiScreen(Vector(0, 0, 0), QAngle(0, 0, 0), 0) != expected)
	{
		state.SkipWithError("the nearest screen ahead is not the one found");
	}
	else
	{
		for (auto _ : state)
		{
			// Emptied on each pass, within the timed region, so that query records cannot pile up
			// over the iterations.
			list.m_Masks.clear();
			list.m_SphereOrigins.clear();
			list.m_SphereRadii.clear();
			benchmark::DoNotOptimize(FindLookedAtVGuiScreen(Vector(0, 0, 0), QAngle(0, 0, 0), 0));
		}
	}
	// The screens go while the list partition is still installed; the saved one returns last.
	for (C_VGuiScreen *screen : screens)
		screen->ReleaseObject();
	partition = saved;
}
} // namespace

BENCHMARK(BM_SoundscapeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindLookedAtVGuiScreen)->Unit(benchmark::kMicrosecond);
