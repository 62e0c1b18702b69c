// The client's build of the game's shot routine and bullet tracing: the
// server build's pinned directions, the shot sound once per command, the
// exit probe by material, the tracer's clear muzzle, and the shot another
// player's temp entity replays.
// The shared header first: it names the client's entity class as the engine's
// trace records do in the client's compilation.
#include "game_shared/entity/bullets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/basetempentity.h"
#include "client/effects/clienteffects.h"
#include "client/game/tefirebullets.h"
#include "client/game/zyrplayer.h"
#include "client/physics/clientphysics.h"
#include "engine/isoundemittersystem.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "game_shared/player/firebullets.h"
#include "game_shared/util/predictionsystem.h"
#include "game_shared/player/weaponinfo.h"
#include "game_shared/game/zyrweaponalias.h"
#include "lettersurfaceprops.h"
#include "pinnedvolley.h"
#include "echosoundscripts.h"
#include "recordingenginesound.h"
#include "testpaths.h"
#include "tier1/keyvalues.h"

namespace
{
// Answers each trace with the next scripted fraction (then misses), hitting
// the target, and records each ray's delta.
class CScriptedTrace final : public IEngineTrace
{
public:
	CScriptedTrace() : m_pPrevious(enginetrace) { enginetrace = this; }
	~CScriptedTrace() { enginetrace = m_pPrevious; }
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		m_Deltas.push_back(ray.m_Delta);
		EmptyTraceResult(ray, trace);
		if (m_Script.empty())
			return;
		const float fraction = m_Script.front();
		m_Script.pop_front();
		trace->m_flFraction = fraction;
		trace->m_vecEnd = trace->m_vecStart + ray.m_Delta * fraction;
		trace->m_pEnt = fraction < 1.0f ? m_pTarget : nullptr;
	}
	std::deque<float> m_Script;
	std::vector<Vector> m_Deltas;
	C_BaseEntity *m_pTarget = nullptr;

private:
	IEngineTrace *m_pPrevious;
};

class ClientFirearmBulletsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ClearRecordedClientEffects();
		ResetWeaponInfoTable();
		m_pSavedScripts = soundemitterbase;
		m_pSavedSound = enginesound;
		m_pSavedProps = physprops;
		soundemitterbase = &m_Scripts;
		enginesound = &m_Sound;
		physprops = &m_Props;
		m_pShooter = Networked<C_ZYRPlayer>(1);
		C_BaseEntity::SetLocalPlayerEntity(m_pShooter);
		Script("mx", "\"WeaponData\" { \"Bullets\" \"8\" \"SoundData\" { \"single_shot\" \"Weapon_MX.Single\" } }");
		Script("knife", "\"WeaponData\" { \"Bullets\" \"1\" \"SoundData\" { \"single_shot\" \"Weapon_Knife.Single\" } }");
	}
	void TearDown() override
	{
		IPredictionSystem::SuppressEventsForAll(false);
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		soundemitterbase = m_pSavedScripts;
		enginesound = m_pSavedSound;
		physprops = m_pSavedProps;
		ResetWeaponInfoTable();
		ClearRecordedClientEffects();
	}
	template <class T>
	T *Networked(int index)
	{
		T *entity = new T;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	static void Script(const char *alias, const char *text)
	{
		const std::string name = std::string("weapon_") + alias;
		KeyValues *tree = new KeyValues("WeaponData");
		ASSERT_TRUE(tree->LoadFromText(name.c_str(), text));
		WeaponInfoFromHandle(AcquireWeaponInfoSlot(name.c_str()))->Parse(tree, name.c_str());
		tree->Destroy();
	}
	std::vector<std::string> Waves() const
	{
		std::vector<std::string> waves;
		for (const CRecordingEngineSound::Played &played : m_Sound.m_Played)
			waves.push_back(played.m_Wave);
		return waves;
	}
	size_t Tracers() const
	{
		size_t count = 0;
		for (const RecordedClientEffect &effect : RecordedClientEffects())
			count += effect.m_Name == "Tracer";
		return count;
	}

	CEchoSoundScripts m_Scripts;
	CRecordingEngineSound m_Sound;
	CLetterSurfaceProps m_Props;
	C_ZYRPlayer *m_pShooter = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
	ISoundEmitterSystem *m_pSavedScripts = nullptr;
	IEngineSound *m_pSavedSound = nullptr;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
};
} // namespace

// Bullet i of seed s seeds s + 1 + i: the eight directions are the server
// build's, bit for bit.
TEST_F(ClientFirearmBulletsTest, EightBulletsOfOneSeedTraceTheServersPinnedDirections)
{
	CMissingTrace trace(enginetrace);
	FX_FireBullets(1, PinnedFirearmShot::Origin(), PinnedFirearmShot::Angles(), ZYR_WEAPON_MX, 0,
		PinnedFirearmShot::kSeed, PinnedFirearmShot::kSpread, false);
	ASSERT_EQ(trace.m_Shots.size(), 8u);
	EXPECT_EQ(FormatPinnedShots(trace.m_Shots), ReadPinnedShots(ZYR_FIXTURE_DIR "/bullets/fxvolley8.txt"));
}

// The shot's sound plays to the local player on a command's first
// prediction only; the knife has neither sound nor bullets; a shooter that is
// not a player here is heard but fires nothing.
TEST_F(ClientFirearmBulletsTest, TheShotSoundPlaysOncePerCommandAndBulletsNeedAPlayer)
{
	struct Case
	{
		const char *what;
		int player;
		int weapon;
		bool repeated;
		std::vector<std::string> waves;
		size_t traces;
	} cases[] = {
		{"first prediction", 1, ZYR_WEAPON_MX, false, {"Weapon_MX.Single.wav"}, 8},
		{"the same command predicted again", 1, ZYR_WEAPON_MX, true, {}, 8},
		{"the knife", 1, ZYR_WEAPON_KNIFE, false, {}, 0},
		{"no player at the index", 7, ZYR_WEAPON_MX, false, {"Weapon_MX.Single.wav"}, 0},
	};
	for (const Case &c : cases)
	{
		m_Sound.m_Played.clear();
		CMissingTrace trace(enginetrace);
		IPredictionSystem::SuppressEventsForAll(c.repeated);
		FX_FireBullets(c.player, Vector(0, 0, 0), QAngle(0, 0, 0), c.weapon, 0, 3, 0.0f, false);
		IPredictionSystem::SuppressEventsForAll(false);
		EXPECT_EQ(Waves(), c.waves) << c.what;
		EXPECT_EQ(trace.m_Shots.size(), c.traces) << c.what;
		if (!m_Sound.m_Played.empty())
		{
			EXPECT_EQ(m_Sound.m_Played[0].m_nEntity, c.player) << c.what;
			EXPECT_EQ(m_Sound.m_Played[0].m_Recipients, std::vector<int>{1}) << c.what;
		}
	}
}

// Concrete (factor 0.3) at power 20 probes 6 units for an exit; 5 units of
// it cost 5 / 0.3 ≈ 16.7, so the next probe reaches 0.3 × 3.33 = 1 unit.
TEST_F(ClientFirearmBulletsTest, ConcreteIsProbedByItsFactorAndChargedByItsThickness)
{
	m_Props.m_chLetter = 'C';
	CScriptedTrace trace;
	trace.m_pTarget = Networked<C_BaseEntity>(20);
	// The wall at 100 units; its exit 5 units in (1/6 back from the 6-unit
	// probe's start); the next wall right behind; no exit from it.
	trace.m_Script = {100.0f / 8000.0f, 1.0f / 6.0f, 0.5f, 1.0f};
	m_pShooter->TraceBullet(Vector(0, 0, 0), QAngle(0, 0, 0), 0.0f, 40, 0, 20.0f, nullptr, false, 0.0f, 0.0f, false);
	ASSERT_EQ(trace.m_Deltas.size(), 4u) << "segment, probe, segment, probe";
	EXPECT_FLOAT_EQ(trace.m_Deltas[1].Length(), 6.0f);
	EXPECT_NEAR(trace.m_Deltas[3].Length(), 0.3f * (20.0f - 5.0f / 0.3f), 1e-3f);
	EXPECT_NEAR(trace.m_Deltas[3].Length(), 1.0f, 1e-3f);
}

// A tracer is drawn from 144 units in front of the muzzle, only when those
// units are clear.
TEST_F(ClientFirearmBulletsTest, ATracerNeedsTheFirst144UnitsClear)
{
	struct Case
	{
		const char *what;
		float muzzle;   // the first trace's fraction
		size_t tracers;
	} cases[] = {
		{"clear muzzle", 1.0f, 1},
		{"something within 144 units", 0.5f, 0},
	};
	for (const Case &c : cases)
	{
		ClearRecordedClientEffects();
		CScriptedTrace trace;
		trace.m_Script = {c.muzzle};
		m_pShooter->TraceBullet(Vector(0, 0, 0), QAngle(0, 0, 0), 0.0f, 40, 0, 20.0f, nullptr, false, 0.0f, 0.0f,
			true);
		EXPECT_FLOAT_EQ(trace.m_Deltas.at(0).Length(), 144.0f) << c.what;
		ASSERT_EQ(Tracers(), c.tracers) << c.what;
		if (c.tracers)
		{
			const RecordedClientEffect &tracer = RecordedClientEffects().back();
			EXPECT_NEAR(tracer.m_Params.m_vStart.x, 144.0f, 1e-3f) << c.what;
			EXPECT_NEAR(tracer.m_Params.m_vOrigin.x, 8000.0f, 1e-2f) << c.what;
			EXPECT_EQ(tracer.m_Params.m_flScale, 6500.0f) << c.what;
			EXPECT_EQ(tracer.m_Params.m_fFlags, 1) << "with the whiz, no attachment";
		}
	}
}

// Another player's shot arrives as "CTEFireBullets": the one receiver fills
// its fields and replays the volley for player m_iPlayer + 1 without roll.
TEST_F(ClientFirearmBulletsTest, TheFireBulletsTempEntityReplaysTheShot)
{
	CClientClassRecord *record = g_TEFireBullets.GetNetworkClass();
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->GetName(), "CTEFireBullets");
	EXPECT_EQ(record->m_pCreateFn, nullptr);
	ASSERT_NE(record->m_pCreateEventFn, nullptr);
	EXPECT_EQ(record->m_pCreateEventFn(), static_cast<IClientNetworkable *>(&g_TEFireBullets));
	EXPECT_EQ(g_TEFireBullets.GetNetworkDataBase(), static_cast<void *>(&g_TEFireBullets));
	const ReceivePropTable *table = record->GetTable();
	std::vector<std::string> names;
	for (int i = 0; i < table->GetNumProps(); i++)
		names.push_back(table->GetProp(i)->GetName());
	EXPECT_EQ(names, (std::vector<std::string>{"m_vecOrigin", "m_vecAngles[0]", "m_vecAngles[1]", "m_iWeaponID",
						 "m_iMode", "m_iSeed", "m_iPlayer", "m_flSpread", "m_bTracer"}));

	// The received values, each through its property into the receiver (the
	// tracer flag holds 0 or 1 whatever arrives).
	const Vector origin = PinnedFirearmShot::Origin();
	const QAngle angles = PinnedFirearmShot::Angles();
	g_TEFireBullets.m_vecAngles.z = 45.0f;
	for (int i = 0; i < table->GetNumProps(); i++)
	{
		const ReceiveProp *prop = table->GetProp(i);
		ReceiveProxyData data = {};
		data.m_pRecvProp = prop;
		const std::string name = prop->GetName();
		if (name == "m_vecOrigin")
		{
			data.m_Value.m_Vector[0] = origin.x;
			data.m_Value.m_Vector[1] = origin.y;
			data.m_Value.m_Vector[2] = origin.z;
		}
		else if (name == "m_vecAngles[0]")
			data.m_Value.m_Float = angles.x;
		else if (name == "m_vecAngles[1]")
			data.m_Value.m_Float = angles.y;
		else if (name == "m_flSpread")
			data.m_Value.m_Float = PinnedFirearmShot::kSpread;
		else if (name == "m_iWeaponID")
			data.m_Value.m_Int = ZYR_WEAPON_MX;
		else if (name == "m_iSeed")
			data.m_Value.m_Int = PinnedFirearmShot::kSeed;
		else if (name == "m_bTracer")
			data.m_Value.m_Int = 34;
		void *base = g_TEFireBullets.GetNetworkDataBase();
		prop->GetProxyFn()(&data, base, static_cast<char *>(base) + prop->GetOffset());
	}
	EXPECT_TRUE(g_TEFireBullets.m_bTracer);
	unsigned char stored;
	memcpy(&stored, &g_TEFireBullets.m_bTracer, 1);
	EXPECT_EQ(stored, 1);
	g_TEFireBullets.m_bTracer = false;

	CMissingTrace trace(enginetrace);
	g_TEFireBullets.PostDataUpdate(DATA_UPDATE_CREATED);
	EXPECT_EQ(g_TEFireBullets.m_vecAngles.z, 0.0f);
	EXPECT_EQ(FormatPinnedShots(trace.m_Shots), ReadPinnedShots(ZYR_FIXTURE_DIR "/bullets/fxvolley8.txt"));
}
