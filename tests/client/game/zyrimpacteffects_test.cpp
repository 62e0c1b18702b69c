// The game's bullet effects on the client: a volley's impact sounds grouped
// by name and distance, "Impact" with its decal, surface effect and sound,
// and the brass of "EjectBrass_9mm" and "EjectBrass_12Gauge".
#include "client/game/zyrimpacteffects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/particleeffect.h"
#include "client/effects/impacteffects.h"
#include "client/physics/clientphysics.h"
#include "client/player/baseplayer.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/util/decalemitter.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/predictionsystem.h"
#include "echosoundscripts.h"
#include "fakemodelinfoclient.h"
#include "particletest.h"
#include "recordingenginesound.h"
#include "recordingtempentitymanager.h"

namespace
{
// Surface 0 is concrete with the bullet-impact sound "Bullet.Concrete";
// surface 1 has no such sound.
class CConcreteSurfaceProps final : public IPhysicsSurfaceProps
{
public:
	CConcreteSurfaceProps()
	{
		memset(&m_Sounds, 0, sizeof(m_Sounds));
		memset(&m_Silent, 0, sizeof(m_Silent));
		for (int i = 0; i < SURFACE_SOUND_COUNT; i++)
			m_Sounds.names[i] = m_Silent.names[i] = "";
		m_Sounds.names[SURFACE_SOUND_BULLET_IMPACT] = "Bullet.Concrete";
	}
	int ParseSurfaceData(const char *, const char *) override { return 0; }
	int SurfacePropCount() const override { return 2; }
	int GetSurfaceIndex(const char *) const override { return -1; }
	const char *GetPropName(int) const override { return nullptr; }
	void GetPhysicsProperties(int, float *, float *, float *, float *) const override {}
	int GetGameMaterial(int index) const override { return index == 0 ? 'C' : 0; }
	SurfaceSoundData *GetSurfaceSounds(int index) override
	{
		return index == 0 ? &m_Sounds : index == 1 ? &m_Silent : nullptr;
	}
	SurfaceSoundData m_Sounds;
	SurfaceSoundData m_Silent;
};

// Clipping a ray to an entity finds its surface half-way.
class CHalfwayTrace final : public IEngineTrace
{
public:
	CHalfwayTrace() : m_pPrevious(enginetrace) { enginetrace = this; }
	~CHalfwayTrace() { enginetrace = m_pPrevious; }
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
	}
	void ClipRayToEntity(const CTraceRay &ray, uint32, IHandleEntity *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
		if (!m_bFinds)
			return;
		trace->m_flFraction = 0.5f;
		trace->m_vecEnd = trace->m_vecStart + ray.m_Delta * 0.5f;
	}
	bool m_bFinds = true;

private:
	IEngineTrace *m_pPrevious;
};

// Every decal name picks decal 3.
class CFixedDecal final : public IDecalEmitterSystem
{
public:
	CFixedDecal() : m_pSaved(g_pDecalEmitterSystem) { g_pDecalEmitterSystem = this; }
	~CFixedDecal() { g_pDecalEmitterSystem = m_pSaved; }
	int PickDecalIndex(const char *) override
	{
		++m_nPicks;
		return 3;
	}
	const char *GroupForMaterial(const char *groupName, char) override { return groupName; }
	int m_nPicks = 0;

private:
	IDecalEmitterSystem *m_pSaved;
};

class ClientImpactEffectsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ClearRecordedClientEffects();
		m_pSavedScripts = soundemitterbase;
		m_pSavedSound = enginesound;
		m_pSavedProps = physprops;
		soundemitterbase = &m_Scripts;
		enginesound = &m_Sound;
		physprops = &m_Props;
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	}
	void TearDown() override
	{
		EndGroupingImpactSounds();
		IPredictionSystem::SuppressEventsForAll(false);
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		m_pPlayer->ReleaseObject();
		soundemitterbase = m_pSavedScripts;
		enginesound = m_pSavedSound;
		physprops = m_pSavedProps;
		ClearRecordedClientEffects();
	}
	C_BaseEntity *Target(int index)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	std::vector<std::string> Waves() const
	{
		std::vector<std::string> waves;
		for (const CRecordingEngineSound::Played &played : m_Sound.m_Played)
			waves.push_back(played.m_Wave);
		return waves;
	}
	static CEffectParams ImpactOn(C_BaseEntity *entity, short surface)
	{
		CEffectParams data;
		data.m_vStart = Vector(0, 0, 0);
		data.m_vOrigin = Vector(100, 0, 0);
		data.m_nSurfaceProp = surface;
		data.m_nDamageType = 0x1002;
		data.m_hEntity = entity ? static_cast<int32>(entity->GetRefEHandle().ToInt()) : -1;
		return data;
	}

	CEchoSoundScripts m_Scripts;
	CRecordingEngineSound m_Sound;
	CConcreteSurfaceProps m_Props;
	C_BasePlayer *m_pPlayer = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
	ISoundEmitterSystem *m_pSavedScripts = nullptr;
	IEngineSound *m_pSavedSound = nullptr;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
};
} // namespace

// Within one volley a sound plays once per name within 300 units; after the
// volley every impact plays again.
TEST_F(ClientImpactEffectsTest, AVolleyPlaysEachImpactSoundOnceWithin300Units)
{
	struct Case
	{
		const char *what;
		const char *second;
		float apart;
		size_t played;
	} cases[] = {
		{"the same sound 200 units apart", "Bullet.Concrete", 200.0f, 1},
		{"the same sound 400 units apart", "Bullet.Concrete", 400.0f, 2},
		{"the name in other case", "BULLET.concrete", 0.0f, 1},
		{"another sound at the same spot", "Bullet.Metal", 0.0f, 2},
	};
	for (const Case &c : cases)
	{
		m_Sound.m_Played.clear();
		StartGroupingImpactSounds();
		ImpactSoundGroup("Bullet.Concrete", Vector(0, 0, 0));
		ImpactSoundGroup(c.second, Vector(c.apart, 0, 0));
		EndGroupingImpactSounds();
		EXPECT_EQ(m_Sound.m_Played.size(), c.played) << c.what;
		if (c.played == 2)
		{
			EXPECT_EQ(m_Sound.m_Played[1].m_Origin, Vector(c.apart, 0, 0)) << c.what;
		}
	}

	// The surfaces' impact sounds take the group's route during a volley only.
	m_Sound.m_Played.clear();
	CTraceResult miss;
	memset(static_cast<void *>(&miss), 0, sizeof(miss));
	miss.m_flFraction = 1.0f;
	StartGroupingImpactSounds();
	PlayBulletImpactSound(nullptr, miss, Vector(0, 0, 0), 0);
	PlayBulletImpactSound(nullptr, miss, Vector(200, 0, 0), 0);
	EndGroupingImpactSounds();
	EXPECT_EQ(ImpactSoundRoute(), nullptr);
	PlayBulletImpactSound(nullptr, miss, Vector(200, 0, 0), 0);
	PlayBulletImpactSound(nullptr, miss, Vector(200, 0, 0), 1);
	EXPECT_EQ(Waves(), (std::vector<std::string>{"Bullet.Concrete.wav", "Bullet.Concrete.wav"}));
}

// "Impact" needs the entity hit; on a surface it finds it plays the
// material's effect, and always the surface's impact sound.
TEST_F(ClientImpactEffectsTest, AnImpactPlaysItsSurfaceEffectAndSound)
{
	CParticleTestScope particles;
	CHalfwayTrace trace;
	CFixedDecal decals;
	CFakeModelInfoClient models;
	IModelInfoClient *savedModels = modelinfoclient;
	modelinfoclient = &models;
	DispatchEffect("Impact", ImpactOn(nullptr, 0));
	EXPECT_TRUE(m_Sound.m_Played.empty()) << "no entity: nothing";

	// A brush wall takes the decal; its concrete throws debris flecks.
	C_BaseEntity *wall = Target(20);
	wall->SetModelByNumber(1);
	for (const bool finds : {true, false})
	{
		ParticleMgr()->DetachAllEffects();
		m_Sound.m_Played.clear();
		trace.m_bFinds = finds;
		DispatchEffect("impact", ImpactOn(wall, 0));
		EXPECT_EQ(decals.m_nPicks, finds ? 1 : 2) << finds;
		bool flecks = false;
		const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
		for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
			flecks = flecks || std::string(effects[i]->GetEffect()->GetDebugName()) == "FX_DebrisFlecks";
		EXPECT_EQ(flecks, finds) << finds;
		ASSERT_FALSE(m_Sound.m_Played.empty()) << finds;
		EXPECT_EQ(m_Sound.m_Played.back().m_Wave, "Bullet.Concrete.wav") << finds;
		// Found half-way along the decal's ray (8 units past the origin and
		// a tenth further: 118.8), else where the record says.
		EXPECT_NEAR(m_Sound.m_Played.back().m_Origin.x, finds ? 59.4f : 100.0f, 1e-3f) << finds;
	}
	modelinfoclient = savedModels;
}

// The brass effects throw a 9 mm or 12-gauge calibre shell owned by the
// local player at the effect's flags as speed; without one, or while
// prediction repeats a command, nothing is thrown.
TEST_F(ClientImpactEffectsTest, BrassEffectsEjectTheirShellForTheLocalPlayer)
{
	CEffectParams data;
	data.m_vOrigin = Vector(1, 2, 3);
	data.m_vAngles = QAngle(0, 90, 0);
	data.m_fFlags = 120;
	CRecordingTempEntityManager manager;
	DispatchEffect("EjectBrass_9mm", data);
	DispatchEffect("EjectBrass_12Gauge", data);
	ASSERT_EQ(manager.m_Calls.size(), 2u);
	const int types[] = {0, 2};
	for (size_t i = 0; i < 2; i++)
	{
		const CRecordingTempEntityManager::Call &shell = manager.m_Calls[i];
		EXPECT_EQ(shell.m_Name, "EjectCaliberShell");
		EXPECT_EQ(shell.m_Vectors[0], Vector(1, 2, 3));
		EXPECT_EQ(shell.m_Vectors[1], Vector(0, 90, 0));
		EXPECT_EQ(shell.m_Ints[0], 120);
		EXPECT_EQ(shell.m_Ints[1], types[i]);
		EXPECT_EQ(shell.m_pObject, static_cast<const void *>(m_pPlayer));
	}

	manager.m_Calls.clear();
	IPredictionSystem::SuppressEventsForAll(true);
	EjectBrass9mmCallback(data);
	IPredictionSystem::SuppressEventsForAll(false);
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	EjectBrass12GaugeCallback(data);
	EXPECT_TRUE(manager.m_Calls.empty());
}
