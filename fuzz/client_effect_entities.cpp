// The client's effect entities with any received values: smoke and rocket
// trails, the smoke stack, the ziziv jet, the wind, the sparkler, the movie
// explosion, the particle fire, embers, the quadratic beam, rain and snow
// around a local player, spore explosions, spore trails, fire trails, a
// dust volume, a bullet under water, a smoke volume, a smoke grenade's
// cloud and a hopwire grenade's vortex. The input is a list
// of 5-byte records, a selector byte and a 32-bit value. Selectors below
// 0xF0 hand the value to a received property (the class is the selector
// modulo the classes, the property the rest modulo its table's); 0xF0 runs
// a frame of the value's float as frame time (at most 4 an input, once
// the entities have started), 0xF1 sets the clock, 0xF2 the
// render colour, 0xF3 moves the entities, 0xF4 sends a data update, 0xF5
// sizes the weather's box, 0xF6 moves the local player and 0xF7 hands the
// value's low byte to the hopwire as its message (the weather's
// spawn square is held to 200 units so that an input stays cheap). Then
// every entity is started, and 2 frames run, each stepping every effect
// and the second drawing them (an input that wants more runs them with
// 0xF0 records). Whatever the values, nothing crashes, hangs (each frame is
// bounded by the particle limit) or reads freed memory, no effect holds
// more than the limit, and destroying the entities detaches them all.
// The classes' flattened receive tables are made once, for every input;
// the heap is checked for leaks every thousandth input, not by libFuzzer
// after each one (see leakcheckevery.h): the particle manager's pools keep
// what an input allocated for the next ones.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/embers.h"
#include "client/effects/effectentities.h"
#include "client/effects/envwind.h"
#include "client/effects/grenadehopwire.h"
#include "client/effects/movieexplosion.h"
#include "client/effects/particlemgr.h"
#include "client/effects/particlesmokegrenade.h"
#include "client/effects/precipitation.h"
#include "client/effects/smokestack.h"
#include "client/effects/smoketrail.h"
#include "client/effects/sparkler.h"
#include "client/effects/sporeeffects.h"
#include "client/effects/zizivjet.h"
#include "client/player/baseplayer.h"
#include "client/world/funcdust.h"
#include "client/world/funcsmokevolume.h"
#include "clientreceive.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "leakcheckevery.h"
#include "game/clientclass.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

extern ConVar r_RainRadius;

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_client_effect_entities: %s\n", #condition);                                         \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

CEngineGlobals s_Globals{};
CFakeModelInfoClient s_Models;
CFakeEngineClient s_Engine;
const size_t kMaxRecords = 2000;
const int kFrames = 2;
const int kDrawEvery = 2;
const int kMaxRecordFrames = 4;

float AsFloat(int32_t value)
{
	float f;
	memcpy(&f, &value, sizeof(f));
	return f;
}

// One frame: the manager updates and steps every effect, and (when asked)
// every binding is drawn (then counts as drawn in the last frame).
void Frame(float frameTime, bool draw)
{
	s_Globals.m_flFrameTime = frameTime;
	s_Globals.m_flCurTime += std::isfinite(frameTime) ? frameTime : 0.0f;
	ParticleMgr()->SimulateEffects(frameTime);
	const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
	for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
	{
		Check(effects[i]->GetParticleCount() <= kMaxParticles);
		if (draw)
			effects[i]->DrawModel(1);
	}
	ParticleMgr()->AfterViewsRendered();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	TurnOffPerInputChecks(argc, argv);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CParticleTestScope s_Particles;
	static bool s_bSetUp = [] {
		SpewOutputFunc(QuietSpew);
		InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
		gpGlobals = &s_Globals;
		modelinfoclient = &s_Models;
		engine = &s_Engine;
		for (const char *name : {"particle/particle_smokegrenade", "particle/particle_noisesphere", "sprites/heatwave",
				 "effects/muzzleflash1", "sprites/flamelet1", "effects/yellowflare", "particle/particle_sphere",
				 "particle/particle_fire", "particle/fire", "sprites/flamelet5"})
			s_Particles.m_Materials.Add(name, 32, 32);
		s_Particles.m_Materials.m_Mesh.m_bKeepDrawn = false;
		r_RainRadius.SetStringValue("200");
		return true;
	}();
	(void)s_bSetUp;
	s_Globals.m_flCurTime = 10.0f;
	s_Globals.m_flFrameTime = 0.015f;
	s_Globals.m_flIntervalPerTick = 0.015f;
	ResetWindVelocity();
	// A local player, so that the weather spawns around it (gone with the
	// input, before the process's entity list and bone caches are).
	auto *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(player);

	auto *smoke = new C_SmokeTrail;
	auto *rocket = new C_RocketTrail;
	auto *stack = new C_SmokeStack;
	auto *jet = new C_ZizivJet;
	auto *wind = new C_EnvWind;
	auto *sparkler = new C_Sparkler;
	auto *explosion = new C_MovieExplosion;
	auto *fire = new C_ParticleFire;
	auto *embers = new C_Embers;
	auto *beam = new C_QuadraticBeam;
	auto *rain = new CClient_Precipitation;
	auto *snow = new CClient_Precipitation;
	snow->m_nPrecipType = 1;
	auto *spores = new C_SporeExplosion;
	auto *sporeTrail = new C_SporeTrail;
	auto *fireTrail = new C_FireTrail;
	auto *dust = new C_Func_Dust;
	auto *bullet = new C_WaterBullet;
	auto *smokeVolume = new C_FuncSmokeVolume;
	auto *smokeGrenade = new C_ParticleSmokeGrenade;
	auto *hopwire = new C_GrenadeHopwire;
	C_BaseEntity *const entities[] = {smoke, rocket, stack, jet, wind, sparkler, explosion, fire, embers, beam, rain, snow,
		spores, sporeTrail, fireTrail, dust, bullet, smokeVolume, smokeGrenade, hopwire};
	const ReceivePropTable *const tables[] = {C_SmokeTrail::GetReceiveTable(), C_RocketTrail::GetReceiveTable(),
		C_SmokeStack::GetReceiveTable(), C_ZizivJet::GetReceiveTable(), C_EnvWind::GetReceiveTable(),
		C_Sparkler::GetReceiveTable(), C_MovieExplosion::GetReceiveTable(), C_ParticleFire::GetReceiveTable(), C_Embers::GetReceiveTable(), C_QuadraticBeam::GetReceiveTable(),
		CClient_Precipitation::GetReceiveTable(), CClient_Precipitation::GetReceiveTable(),
		C_SporeExplosion::GetReceiveTable(), C_SporeTrail::GetReceiveTable(), C_FireTrail::GetReceiveTable(),
		C_Func_Dust::GetReceiveTable(), C_WaterBullet::GetReceiveTable(), C_FuncSmokeVolume::GetReceiveTable(),
		C_ParticleSmokeGrenade::GetReceiveTable(), C_GrenadeHopwire::GetReceiveTable()};
	constexpr size_t kClasses = sizeof(tables) / sizeof(tables[0]);
	static std::vector<FuzzReceive::FlatProp> s_Props[kClasses];
	static bool s_bFlattened = [&tables] {
		for (size_t i = 0; i < kClasses; ++i)
			FuzzReceive::Flatten(tables[i], 0, s_Props[i]);
		return true;
	}();
	(void)s_bFlattened;
	const std::vector<FuzzReceive::FlatProp> *const props = s_Props;

	bool started = false;
	size_t records = 0;
	int recordFrames = 0;
	for (size_t at = 0; at + 5 <= size && records < kMaxRecords; at += 5, ++records)
	{
		const uint8_t selector = data[at];
		int32_t value;
		memcpy(&value, data + at + 1, sizeof(value));
		if (selector < 0xF0)
		{
			const size_t cls = selector % kClasses;
			if (!props[cls].empty())
				FuzzReceive::Receive(entities[cls], props[cls][(selector / kClasses) % props[cls].size()], value);
			continue;
		}
		switch (selector)
		{
		case 0xF0:
			if (started && recordFrames < kMaxRecordFrames)
			{
				++recordFrames;
				Frame(AsFloat(value), false);
			}
			break;
		case 0xF1: s_Globals.m_flCurTime = AsFloat(value); break;
		case 0xF5:
			// The weather's box, centred on the origin, as a float half-size.
			for (CClient_Precipitation *weather : {rain, snow})
			{
				const float half = AsFloat(value);
				weather->CollisionProp()->SetCollisionBox(Vector(-half, -half, -half), Vector(half, half, half));
			}
			break;
		case 0xF6:
			player->SetAbsoluteOrigin(Vector(AsFloat(value), static_cast<float>(value & 0xFFF), 0.0f));
			break;
		case 0xF7:
		{
			unsigned char message[1] = {static_cast<unsigned char>(value & 0xFF)};
			CBitReader reader(message, sizeof(message));
			hopwire->ReceiveEntityMessage(hopwire->GetNetworkClass()->m_ClassID, reader);
			break;
		}
		case 0xF2:
			for (C_BaseEntity *entity : entities)
				entity->SetRenderColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, (value >> 24) & 0xFF);
			break;
		case 0xF3:
			for (C_BaseEntity *entity : entities)
			{
				entity->SetAbsoluteOrigin(Vector(AsFloat(value), static_cast<float>(value & 0xFFF), 0.0f));
				entity->SetAbsoluteAngles(QAngle(0.0f, static_cast<float>(value % 360), 0.0f));
				entity->SetAbsoluteVelocity(Vector(static_cast<float>(value >> 8), 0.0f, 0.0f));
			}
			break;
		case 0xF4:
			for (C_BaseEntity *entity : entities)
				entity->OnDataChanged(started ? DATA_UPDATE_DATATABLE_CHANGED : DATA_UPDATE_CREATED);
			started = true;
			break;
		default:
			break;
		}
	}
	if (!started)
	{
		for (C_BaseEntity *entity : entities)
			entity->OnDataChanged(DATA_UPDATE_CREATED);
	}
	for (int frame = 0; frame < kFrames; ++frame)
	{
		// Drawn every second frame: an input stays cheap.
		const bool draw = frame % kDrawEvery == kDrawEvery - 1;
		Frame(1.0f / 60.0f, draw);
		sparkler->RunClientThink();
		embers->UpdateFrameEffects();
		dust->RunClientThink();
		bullet->UpdateFrameEffects();
		smokeGrenade->RunClientThink();
		hopwire->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
		rain->RunClientThink();
		snow->RunClientThink();
		if (draw)
		{
			beam->DrawModelNow(1);
			hopwire->GetVortex().SpawnParticles(1.0f / 60.0f);
			DrawAllPrecipitation();
		}
		// Every drop the weather keeps lies in its bounded list.
		Check(rain->m_Drops.Count() <= CClient_Precipitation::kMaxDrops);
		Check(snow->m_PendingSplashes.Count() <= CClient_Precipitation::kMaxPendingSplashes);
	}
	// The wind catches up at most a bounded number of steps a call.
	wind->RunClientThink();
	Vector velocity;
	GetWindVelocity(0.0f, &velocity);

	for (C_BaseEntity *entity : entities)
		delete entity;
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	player->ReleaseObject();
	ParticleMgr()->DetachAllEffects();
	Check(ParticleMgr()->GetLiveParticleCount() == 0);
	CheckLeaksEvery("fuzz_client_effect_entities");
	return 0;
}
