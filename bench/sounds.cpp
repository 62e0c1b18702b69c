// Looping sounds, microphones, soundscapes and explosions on a full server of
// 32 players, against the 1.5 ms tick: the envelope controller's frame over
// 1,000 playing patches with queued envelopes (aim at most 0.1 ms), a script
// sound emitted with 0 and with 4 active microphones (aim at most twice the
// cost without), the soundscape system's frame with 20 soundscape entities
// (aim at most 20 us), and one "Explode" among 2,000 entities (aim at most
// 50 us). Each checks its answer before it times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "memoryfilesystem.h"
#include "server/effects/envmicrophone.h"
#include "server/effects/explosion.h"
#include "game_shared/sound/soundemittersystem.h"
#include "game_shared/sound/soundenvelope.h"
#include "server/effects/soundscape.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "testgamerules.h"
#include "tier1/appsystems.h"

namespace
{
// The fake engine, but sounds and temp entities are counted, not kept.
class CBenchEngine final : public CFakeEngine
{
public:
	void EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
		int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
		CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity) override
	{
		++m_nSounds;
	}
	void PlaybackTempEntity(IRecipientFilter &filter, float delay, const void *sender, const SendPropTable *sendTable,
		int classID) override
	{
		++m_nTempEntities;
	}
	long long m_nSounds = 0;
	long long m_nTempEntities = 0;
};

// 32 players who hear and see every point.
struct CFullServer
{
	CFullServer() : m_Context(std::make_unique<CBenchEngine>()), m_Engine(static_cast<CBenchEngine &>(m_Context.Engine()))
	{
		SpewOutputFunc(QuietSpew);
		m_Engine.Globals().m_nMaxClients = 32;
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flFrameTime = 0.015f;
		std::vector<int> everyone;
		for (int slot = 1; slot <= 32; slot++)
		{
			m_Context.ReserveEdict(slot);
			CBasePlayer *player = m_Context.Make<CBasePlayer>("player");
			player->SetAbsoluteOrigin(Vector(static_cast<float>(slot) * 40.0f, 0, 0));
			m_Players.push_back(player);
			everyone.push_back(slot);
		}
		m_Engine.SetClientsHearing(everyone);
		m_Engine.SetClientsSeeing(everyone);
		GetSoundEmitterSystem()->InitSystem();
		m_Engine.AddSoundScript("Weapon.Fire", {"weapons/fire1.wav"}).channel = CHAN_WEAPON;
	}
	~CFullServer()
	{
		GetSoundEmitterSystem()->ShutdownSystem();
		m_Context.RemoveEntities();
		SpewOutputFunc(nullptr);
	}
	CEntityTestContext m_Context;
	CBenchEngine &m_Engine;
	std::vector<CBasePlayer *> m_Players;
};

void BM_EnvelopeControllerFrame(benchmark::State &state)
{
	CFullServer server;
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	controller.UpdateAll();
	CBaseEntity *source = server.m_Context.Make("info_target");
	static const EnvelopePoint kEnvelope[] = {{1.0f, 1.0f, 0.5f, 0.5f}, {0.2f, 0.2f, 1.0f, 1.0f},
		{0.8f, 0.8f, 2.0f, 2.0f}, {0.0f, 0.0f, 30.0f, 30.0f}};
	std::vector<CSoundPatch *> patches;
	CBroadcastRecipientFilter filter;
	for (int i = 0; i < 1000; ++i)
	{
		CSoundPatch *patch = controller.CreatePatch(filter, source->EntityIndex(), CHAN_STATIC, "loop.wav", 75);
		controller.Play(patch, 0.5f, 100.0f);
		controller.ChangePitch(patch, 150.0f, 30.0f);
		controller.PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, kEnvelope, 4);
		patches.push_back(patch);
	}
	controller.UpdateAll();
	if (controller.PlayingCount() != 1000 || controller.QueuedCount() < 3000)
	{
		fprintf(stderr, "playing %d queued %d\n", controller.PlayingCount(), controller.QueuedCount());
		abort();
	}
	server.m_Engine.m_nSounds = 0;
	long long frames = 0;
	for (auto _ : state)
	{
		// Every 1,000 frames (15 s, inside the 30 s ramp) the ramps and
		// envelopes start again, untimed, so that every timed frame works
		// on ramping patches with queued commands.
		if (++frames % 1000 == 0)
		{
			state.PauseTiming();
			const float pitch = (frames / 1000) % 2 ? 100.0f : 150.0f;
			for (CSoundPatch *patch : patches)
			{
				controller.ChangePitch(patch, pitch, 30.0f);
				controller.PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, kEnvelope, 4);
			}
			state.ResumeTiming();
		}
		server.m_Engine.Globals().m_flCurTime += 0.015f;
		controller.UpdateAll();
	}
	// Every patch ramps its pitch in every frame: each frame re-sends each.
	if (server.m_Engine.m_nSounds < frames * 1000)
		abort();
	controller.ResetAll();
	for (CSoundPatch *patch : patches)
		controller.DestroyPatch(patch);
	state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_EmitSoundWithMicrophones(benchmark::State &state)
{
	CFullServer server;
	CBaseEntity *source = server.m_Context.Make("info_target");
	CBaseEntity *speaker = server.m_Context.Make("info_target", "spk");
	speaker->SetAbsoluteOrigin(Vector(5000, 0, 0));
	for (int i = 0; i < state.range(0); ++i)
	{
		auto *microphone = server.m_Context.Make<CEnvMicrophone>("env_microphone");
		microphone->ApplyKeyValue("SpeakerName", "spk");
		// Far from the source: each is offered the sound and does not hear it.
		microphone->ApplyKeyValue("MaxRange", "64");
		microphone->SetAbsoluteOrigin(Vector(3000, static_cast<float>(i) * 100.0f, 0));
		microphone->SpawnEntity();
		microphone->ActivateOnLevelStart();
	}
	if (CEnvMicrophone::ActiveCount() != state.range(0))
		abort();
	CBroadcastRecipientFilter filter;
	int16 handle = -1;
	CBaseEntity::EmitSound(filter, source->EntityIndex(), "Weapon.Fire", handle);
	server.m_Engine.m_nSounds = 0;
	for (auto _ : state)
		CBaseEntity::EmitSound(filter, source->EntityIndex(), "Weapon.Fire", handle);
	if (server.m_Engine.m_nSounds != static_cast<long long>(state.iterations()))
		abort();
	state.SetItemsProcessed(state.iterations());
}

void BM_SoundscapeFrame(benchmark::State &state)
{
	CFullServer server;
	CMemoryFileSystem files;
	IFileSystem *savedFiles = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	files.AddFile("scripts/soundscapes_manifest.txt", "\"soundscapes_manifest\" { \"file\" \"scripts/s.txt\" }");
	std::string script;
	for (int i = 0; i < 20; ++i)
		script += "\"Scape." + std::to_string(i) + "\" { \"dsp\" \"1\" }\n";
	files.AddFile("scripts/s.txt", script);
	CSoundscapeSystem &system = Soundscapes();
	if (!system.Init() || system.SoundscapeCount() != 20)
		abort();
	for (int i = 0; i < 20; ++i)
	{
		auto *scape = server.m_Context.Make<CEnvSoundscape>("env_soundscape");
		scape->ApplyKeyValue("soundscape", ("Scape." + std::to_string(i)).c_str());
		scape->ApplyKeyValue("radius", "400");
		scape->SetAbsoluteOrigin(Vector(static_cast<float>(i) * 64.0f, 0, 0));
		scape->SpawnEntity();
		scape->ActivateOnLevelStart();
	}
	if (system.SoundscapeEntities().Count() != 20)
		abort();
	for (auto _ : state)
	{
		server.m_Engine.Globals().m_flCurTime += 0.015f;
		system.FrameUpdatePostEntityThink();
	}
	server.m_Context.RemoveEntities();
	system.ShutdownSystem();
	g_pFullFileSystem = savedFiles;
	state.SetItemsProcessed(state.iterations());
}

void BM_ExplodeAmongEntities(benchmark::State &state)
{
	CFullServer server;
	// The game's rules deal the radius damage.
	CTestGameRules rules;
	for (int i = 0; i < 2000 - 32; ++i)
	{
		CBaseEntity *entity = server.m_Context.Make("info_target");
		entity->SetAbsoluteOrigin(Vector(static_cast<float>(i % 50) * 80.0f, static_cast<float>(i / 50) * 80.0f, 0));
	}
	auto *explosion = server.m_Context.Make<CEnvExplosion>("env_explosion");
	explosion->ApplyKeyValue("iMagnitude", "100");
	explosion->ApplyKeyValue("spawnflags", "2");
	explosion->SetAbsoluteOrigin(Vector(400, 400, 16));
	explosion->SpawnEntity();
	server.m_Engine.m_nTempEntities = 0;
	for (auto _ : state)
		explosion->ReceiveInput("Explode", nullptr, nullptr, variant_t(), 0);
	if (server.m_Engine.m_nTempEntities < static_cast<long long>(state.iterations()))
		abort();
	state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_EnvelopeControllerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmitSoundWithMicrophones)->Arg(0)->Arg(4);
BENCHMARK(BM_SoundscapeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplodeAmongEntities)->Unit(benchmark::kMicrosecond);
