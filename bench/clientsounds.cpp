// The client's sound emitter and envelope controller against the 16.7 ms
// frame: 1,000 script sounds emitted in a frame, resolved by a fixed table
// as the server's bench resolves them (set beside bench_sounds'
// BM_EmitSoundWithMicrophones/0) and by the host's script service (ranges
// drawn, one wave picked); and the envelope controller's frame over 256
// playing patches that all ramp (aim at most 0.1 ms, no allocation). Each
// checks its answer before it times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "allocationcounter.h"
#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "countingnew.h"
#include "engine/ienginesound.h"
#include "fakeengineclient.h"
#include "game_shared/sound/soundemittersystem.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "host/sound/hostsound.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/strtools.h"

namespace
{
constexpr char kScripts[] = R"(
"Weapon_MPN.Single"
{
	"channel"    "CHAN_WEAPON"
	"volume"     "0.9,1.0"
	"pitch"      "95,105"
	"soundlevel" "SNDLVL_GUNFIRE"
	"wave"       "weapons/smg_single.wav"
}
)";

// The engine's client sound, counting what it is asked to play.
class CCountingSound final : public IEngineSound
{
public:
	bool PrecacheSound(const char *, bool) override { return true; }
	bool IsSoundPrecached(const char *) override { return true; }
	void EmitSound(IRecipientFilter &filter, int, int, const char *, float, int, int, int, const Vector *,
		const Vector *, CUtlVector<Vector> *, bool, float, int) override
	{
		m_nSounds += filter.RecipientCount();
	}
	long long m_nSounds = 0;
};

// One entry resolved from a fixed record, as the server bench's engine does.
class CFixedScripts final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory) override { return true; }
	int GetSoundIndex(const char *name) override { return V_CompareNoCase(name, "Weapon_MPN.Single") ? -1 : 0; }
	bool IsValidIndex(int index) override { return index == 0; }
	bool GetParametersForSoundEx(const char *name, int &handle, SoundScriptParams &params, int, bool) override
	{
		if (handle < 0)
			handle = GetSoundIndex(name);
		if (!IsValidIndex(handle))
			return false;
		params.m_nChannel = CHAN_WEAPON;
		params.m_flVolume = 1.0f;
		params.m_nPitch = params.m_nPitchLow = params.m_nPitchHigh = 100;
		params.m_nSoundLevel = 140;
		params.m_nCount = 1;
		V_CopyString(params.m_szSoundName, "weapons/smg_single.wav", sizeof(params.m_szSoundName));
		return true;
	}
};

// A client with its local player, the script service and the counting sound.
struct CClientSounds
{
	explicit CClientSounds(bool hostScripts = true)
	{
		SpewOutputFunc(QuietSpew);
		engine = &m_Engine;
		enginesound = &m_Sound;
		soundemitterbase = hostScripts ? static_cast<ISoundEmitterSystem *>(&m_Scripts) : &m_Fixed;
		if (m_Scripts.LoadScriptText("scripts/bench_sounds.txt", kScripts) != 1)
			Fail("the script did not load");
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	}
	~CClientSounds()
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		ProcessDataChangedEvents();
		engine = nullptr;
		enginesound = nullptr;
		soundemitterbase = nullptr;
	}
	static void Fail(const char *why)
	{
		fprintf(stderr, "bench_clientsounds: %s\n", why);
		abort();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 0, 1};
	CFakeEngineClient m_Engine;
	CCountingSound m_Sound;
	CHostSoundEmitter m_Scripts;
	CFixedScripts m_Fixed;
	C_BasePlayer *m_pPlayer = nullptr;
};

void BM_ClientEmitSound1000(benchmark::State &state)
{
	CClientSounds client(state.range(0) != 0);
	CLocalPlayerFilter filter;
	EmitSoundParams params;
	params.m_pSoundName = "Weapon_MPN.Single";
	auto frame = [&] {
		for (int i = 0; i < 1000; ++i)
			C_BaseEntity::EmitSound(filter, 1, params);
	};
	frame();
	if (client.m_Sound.m_nSounds != 1000)
		CClientSounds::Fail("1,000 emissions did not reach the engine");
	for (auto _ : state)
		frame();
	// Seconds per emitted sound.
	state.counters["per_sound"] =
		benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 0: the fixed table; 1: the host's script service.
BENCHMARK(BM_ClientEmitSound1000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ClientUpdateAll256Ramping(benchmark::State &state)
{
	CClientSounds client;
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	std::vector<CSoundPatch *> patches;
	CLocalPlayerFilter filter;
	controller.UpdateAll(); // the controller's clock starts now
	for (int i = 0; i < 256; ++i)
	{
		CSoundPatch *patch = controller.CreatePatch(filter, 1, CHAN_STATIC, "engine/loop.wav", 0.8f);
		controller.Play(patch, 0.0f, 100.0f);
		patches.push_back(patch);
	}
	float now = 10.0f;
	// Every patch ramps up and down for ever: each frame sends all 256.
	auto retarget = [&] {
		const bool up = controller.GetVolume(patches[0]) < 0.5f;
		for (CSoundPatch *patch : patches)
			controller.ChangeVolume(patch, up ? 1.0f : 0.0f, 10.0f);
	};
	retarget();
	controller.UpdateAll();
	client.m_Sound.m_nSounds = 0;
	now += 0.0167f;
	gpGlobals->m_flCurTime = now;
	controller.UpdateAll();
	if (client.m_Sound.m_nSounds != 256)
		CClientSounds::Fail("a frame did not send every ramping patch");

	long long allocations = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		now += 0.0167f;
		gpGlobals->m_flCurTime = now;
		if (controller.GetVolume(patches[0]) == 0.0f || controller.GetVolume(patches[0]) == 1.0f)
			retarget();
		state.ResumeTiming();
		CAllocationCounter engineAllocations;
		CCountedAllocations news;
		controller.UpdateAll();
		allocations += engineAllocations.Count() + news.Count();
	}
	state.counters["allocations"] = static_cast<double>(allocations);
	for (CSoundPatch *patch : patches)
		controller.DestroyPatch(patch);
}
BENCHMARK(BM_ClientUpdateAll256Ramping)->Unit(benchmark::kMicrosecond);
} // namespace
