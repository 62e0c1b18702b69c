// The explosion, model, light and muzzle-flash temp entities: the ragdoll
// push's force and trace, the flash overlay's life and where it is left out,
// the hand-over of break models, props and attachments to the manager, the
// dynamic light and its record, and the predicted muzzle flash's type 0.
#include "client/effects/teexplosions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/tempentssystem.h"
#include "client/player/baseplayer.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/recipientfilter.h"
#include "particletest.h"
#include "recordingtempentitymanager.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tetestsupport.h"
#include "tier1/keyvalues.h"

namespace
{
// An entity that keeps the impact traces it is given.
class CPushedEntity final : public C_BaseEntity
{
public:
	void ApplyImpactTrace(CTraceResult *trace, int damageType, const char *name) override
	{
		m_Traces.push_back(*trace);
		m_DamageTypes.push_back(damageType);
	}
	std::vector<CTraceResult> m_Traces;
	std::vector<int> m_DamageTypes;
};

// Nothing blocks; the contents everywhere are the test's.
class CContentsTrace final : public IEngineTrace
{
public:
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
	}
	int GetPointContents(const Vector &, IHandleEntity **) override { return m_nContents; }
	int m_nContents = 0;
};

// Grants the temp-entity light key one light.
class CLightEffects final : public IVEfx
{
public:
	DynamicLight *AllocateDynamicLight(int key) override
	{
		m_Keys.push_back(key);
		if (!m_bGrant)
			return nullptr;
		m_Light = DynamicLight{};
		m_Light.m_nKey = key;
		return &m_Light;
	}
	void ShootBrushDecal(int, int, const EngineModel *, const Vector &, const QAngle &, const Vector &,
		const Vector &, int) override
	{
	}
	DynamicLight m_Light{};
	bool m_bGrant = true;
	std::vector<int> m_Keys;
};

class TempEntityExplosionsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedTrace = enginetrace;
		m_pSavedEffects = effects;
		enginetrace = &m_Trace;
		effects = &m_Lights;
	}
	void TearDown() override
	{
		enginetrace = m_pSavedTrace;
		effects = m_pSavedEffects;
	}

	CContentsTrace m_Trace;
	CLightEffects m_Lights;
	IEngineTrace *m_pSavedTrace = nullptr;
	IVEfx *m_pSavedEffects = nullptr;
};
} // namespace

TEST_F(TempEntityExplosionsTest, TheRecordsAndTablesFollowTheServer)
{
	struct Case
	{
		C_BaseTempEntity *object;
		const char *network;
		std::vector<std::string> props;
	};
	const Case cases[] = {
		{&g_TEExplosion, "CTEExplosion",
			{"DT_TEParticleSystem.m_vecOrigin[0]", "DT_TEParticleSystem.m_vecOrigin[1]",
				"DT_TEParticleSystem.m_vecOrigin[2]", "m_nModelIndex", "m_fScale", "m_nFrameRate", "m_nFlags",
				"m_vecNormal", "m_chMaterialType", "m_nRadius", "m_nMagnitude"}},
		{&g_TEBreakModel, "CTEBreakModel",
			{"m_vecOrigin", "m_angRotation[0]", "m_angRotation[1]", "m_angRotation[2]", "m_vecSize", "m_vecVelocity",
				"m_nModelIndex", "m_nRandomization", "m_nCount", "m_fTime", "m_nFlags"}},
		{&g_TEPhysicsProp, "CTEPhysicsProp",
			{"m_vecOrigin", "m_angRotation[0]", "m_angRotation[1]", "m_angRotation[2]", "m_vecVelocity",
				"m_nModelIndex", "m_nSkin", "m_nFlags", "m_nEffects"}},
		{&g_TEDynamicLight, "CTEDynamicLight",
			{"m_vecOrigin", "r", "g", "b", "exponent", "m_fRadius", "m_fTime", "m_fDecay"}},
		{&g_TEMuzzleFlash, "CTEMuzzleFlash", {"m_vecOrigin", "m_vecAngles", "m_flScale", "m_nType"}},
		{&g_TEKillPlayerAttachments, "CTEKillPlayerAttachments", {"m_nPlayer"}},
		{&g_TEImpact, "CTEImpact", {"m_vecOrigin", "m_vecNormal", "m_iType", "m_ucFlags"}},
	};
	for (const Case &c : cases)
	{
		CClientClassRecord *record = c.object->GetNetworkClass();
		ASSERT_NE(record, nullptr);
		EXPECT_STREQ(record->GetName(), c.network);
		EXPECT_EQ(record->m_pCreateEventFn(), static_cast<IClientNetworkable *>(c.object));
		EXPECT_EQ(ReceivedPropNames(record), c.props) << c.network;
	}
	EXPECT_EQ(g_TEExplosion.m_chMaterialType, 'C');
	EXPECT_TRUE(g_TEExplosion.m_bShouldAffectRagdolls);
	EXPECT_EQ(g_TEMuzzleFlash.m_flScale, 1.0f);
	EXPECT_EQ(g_TEImpact.m_iType, -1);
}

// Radius 100, magnitude 100: an entity 60 units away is pushed with force
// 40 (the impact trace starts 40 units back along the blast and 32 lower,
// damage type 64), one 99.5 units away (force 0.5) and one outside the
// radius are not; nor is anything with radius 0.
TEST_F(TempEntityExplosionsTest, TheBlastPushesWhatItReachesByDistance)
{
	struct Case
	{
		float distance;
		float radius;
		float force;
	};
	const Case cases[] = {{60.0f, 100.0f, 40.0f}, {99.5f, 100.0f, 0.0f}, {150.0f, 100.0f, 0.0f}, {60.0f, 0.0f, 0.0f}};
	for (const Case &c : cases)
	{
		CPushedEntity *entity = new CPushedEntity;
		entity->InitNetworkedEntity(30, 1);
		entity->SetAbsoluteOrigin(Vector(c.distance, 0.0f, 0.0f));
		CRagdollExplosionEnumerator blast(Vector(0, 0, 0), c.radius, 100.0f);
		EXPECT_FLOAT_EQ(blast.Push(entity), c.force) << c.distance;
		if (c.force > 0.0f)
		{
			ASSERT_EQ(entity->m_Traces.size(), 1u);
			EXPECT_EQ(entity->m_DamageTypes[0], 64);
			const CTraceResult &trace = entity->m_Traces[0];
			EXPECT_NEAR(trace.m_vecEnd.x, c.distance, 1e-3f);
			EXPECT_NEAR(trace.m_vecStart.x, c.distance - c.force, 1e-3f);
			EXPECT_NEAR(trace.m_vecStart.z, -32.0f, 1e-3f);
		}
		else
		{
			EXPECT_TRUE(entity->m_Traces.empty()) << c.distance;
		}
		entity->ReleaseObject();
	}
	EXPECT_STREQ(CRagdollExplosionEnumerator(Vector(0, 0, 0), 1, 1).GetDeclaredClassName(),
		"CRagdollExplosionEnumerator");
}

// On land the explosion leaves one flash overlay; under water or with flag
// 0x40 none. The overlay fades linearly from its base colour, grows 16
// units a second and ends at 0.1 second.
TEST_F(TempEntityExplosionsTest, TheFlashOverlayAndWhereItIsLeftOut)
{
	CParticleTestScope particles;
	CScopedEffectsList effectsList;
	const int before = GlowOverlaySystem().Count();
	struct Case
	{
		int contents;
		int flags;
		int overlays;
	};
	for (const Case c : {Case{0, 0, 1}, Case{0x20, 0, 0}, Case{0, 0x40, 0}})
	{
		m_Trace.m_nContents = c.contents;
		COnePlayerFilter filter;
		const Vector at(0, 0, 0);
		g_TempEntsSystem.Explosion(filter, 0.0f, &at, 0, 1.0f, 15, c.flags, 0, 0, nullptr, 'C');
		EXPECT_EQ(GlowOverlaySystem().Count() - before, c.overlays) << c.contents << " " << c.flags;
		while (GlowOverlaySystem().Count() > before)
			delete GlowOverlaySystem().m_GlowOverlays[GlowOverlaySystem().m_GlowOverlays.Tail()];
	}

	CScopedTestGlobals globals(gpGlobals, 3.0f);
	globals->m_flFrameTime = 0.05f;
	CExplosionOverlay overlay;
	overlay.m_nSprites = 1;
	overlay.m_vBaseColors[0].Init(1.0f, 0.9f, 0.7f);
	overlay.m_Sprites[0].m_flHorzSize = 0.05f;
	overlay.m_Sprites[0].m_flVertSize = 0.025f;
	EXPECT_TRUE(overlay.KeepAlive());
	EXPECT_NEAR(overlay.m_Sprites[0].m_vColor.x, 0.5f, 1e-5f);
	EXPECT_NEAR(overlay.m_Sprites[0].m_vColor.y, 0.45f, 1e-5f);
	EXPECT_NEAR(overlay.m_Sprites[0].m_flHorzSize, 0.85f, 1e-5f);
	EXPECT_NEAR(overlay.m_Sprites[0].m_flVertSize, 0.825f, 1e-5f);
	EXPECT_FALSE(overlay.KeepAlive()) << "0.1 second old";
}

// A flash that has burnt out is deleted; the next explosion's flash is built
// in its block and starts as new: unaged, its one sprite at the base colour
// and size, listed and on.
TEST_F(TempEntityExplosionsTest, TheNextFlashReusesTheBlockClean)
{
	CParticleTestScope particles;
	CScopedEffectsList effectsList;
	CScopedTestGlobals globals(gpGlobals, 3.0f);
	globals->m_flFrameTime = 0.05f;
	auto explode = [] {
		COnePlayerFilter filter;
		const Vector at(0, 0, 0);
		g_TempEntsSystem.Explosion(filter, 0.0f, &at, 0, 1.0f, 15, 0, 0, 0, nullptr, 'C');
		CUtlLinkedList<CGlowOverlay *, unsigned short> &list = GlowOverlaySystem().m_GlowOverlays;
		return dynamic_cast<CExplosionOverlay *>(list[list.Tail()]);
	};
	CExplosionOverlay *first = explode();
	ASSERT_NE(first, nullptr);
	first->m_nSprites = 3;
	first->m_vBaseColors[2].Init(0.3f, 0.2f, 0.1f);
	EXPECT_TRUE(first->KeepAlive());
	EXPECT_FALSE(first->KeepAlive()) << "0.1 second old";
	const int listed = GlowOverlaySystem().Count();
	delete first;
	ASSERT_EQ(GlowOverlaySystem().Count(), listed - 1);

	CExplosionOverlay *second = explode();
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(static_cast<void *>(second), static_cast<void *>(first)) << "the block is reused";
	EXPECT_EQ(second->m_flAge, 0.0f);
	EXPECT_EQ(second->m_nSprites, 1);
	EXPECT_EQ(second->m_vBaseColors[0], Vector(1.0f, 0.9f, 0.7f));
	EXPECT_EQ(second->m_vBaseColors[2], Vector(0, 0, 0));
	EXPECT_EQ(second->m_Sprites[0].m_vColor, Vector(1.0f, 0.9f, 0.7f));
	EXPECT_EQ(second->m_Sprites[0].m_flHorzSize, 0.05f);
	EXPECT_EQ(second->m_Sprites[0].m_flVertSize, 0.025f);
	EXPECT_TRUE(second->IsActivated());
	EXPECT_TRUE(second->IsListed());
	delete second;
	EXPECT_EQ(GlowOverlaySystem().Count(), listed - 1);
}

// Break models, physics props and attachment removal go to the manager with
// their fields; a prop's record says "breakmodel" 1 for any flags.
TEST_F(TempEntityExplosionsTest, ModelsAndAttachmentsGoToTheManager)
{
	CRecordingTempEntityManager manager;
	CRecordingToolsScope tools;
	COnePlayerFilter filter;
	const Vector at(1, 2, 3), size(24, 24, 24), velocity(0, 0, 50);
	const QAngle angles(0, 90, 0);
	g_TempEntsSystem.BreakModel(filter, 0.0f, &at, &angles, &size, &velocity, 7, 10, 0, 2.5f, 0x102);
	g_TempEntsSystem.PhysicsProp(filter, 0.0f, 8, 1, &at, &angles, &velocity, 2, 16);
	g_TempEntsSystem.KillPlayerAttachments(filter, 0.0f, 4);
	g_TEKillPlayerAttachments.m_nPlayer = 5;
	g_TEKillPlayerAttachments.PostDataUpdate(DATA_UPDATE_CREATED);

	const auto pieces = manager.CallsOf("SpawnBreakPieces");
	ASSERT_EQ(pieces.size(), 1u);
	EXPECT_EQ(pieces[0].m_Vectors.front(), at);
	EXPECT_EQ(pieces[0].m_Ints, (std::vector<int>{0, 7, 2})) << "count, model, flags as one byte";
	const auto props = manager.CallsOf("PhysicsProp");
	ASSERT_EQ(props.size(), 1u);
	EXPECT_EQ(props[0].m_Ints, (std::vector<int>{8, 1, 2, 16}));
	const auto kills = manager.CallsOf("KillAttachedTents");
	ASSERT_EQ(kills.size(), 2u);
	EXPECT_EQ(kills[0].m_Ints, std::vector<int>{4});
	EXPECT_EQ(kills[1].m_Ints, std::vector<int>{5});

	ASSERT_EQ(tools.Messages().size(), 2u);
	EXPECT_NE(tools.Messages()[0].find("TE_BreakModel"), std::string::npos);
	EXPECT_NE(tools.Messages()[0].find("duration=2.5"), std::string::npos) << tools.Messages()[0];
	EXPECT_NE(tools.Messages()[1].find("breakmodel=1"), std::string::npos) << tools.Messages()[1];
}

// A dynamic light under key 0x10000000 with the fields and a die time from
// now; its record carries the key; a light the engine does not grant writes
// no record. A replay reads the key back.
TEST_F(TempEntityExplosionsTest, DynamicLightsAndTheirRecords)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f);
	CRecordingToolsScope tools;
	COnePlayerFilter filter;
	const Vector at(5, 6, 7);
	g_TempEntsSystem.DynamicLight(filter, 0.0f, &at, 255, 128, 300, -2, 200.0f, 1.5f, 50.0f);
	EXPECT_EQ(m_Lights.m_Light.m_nKey, 0x10000000);
	EXPECT_EQ(m_Lights.m_Light.m_vecOrigin, at);
	EXPECT_EQ(m_Lights.m_Light.m_Green, 128);
	EXPECT_EQ(m_Lights.m_Light.m_Exponent, -2);
	EXPECT_FLOAT_EQ(m_Lights.m_Light.m_flDie, 11.5f);
	EXPECT_FLOAT_EQ(m_Lights.m_Light.m_flDecay, 50.0f);
	ASSERT_EQ(tools.Messages().size(), 1u);
	EXPECT_NE(tools.Messages()[0].find("lightindex=268435456"), std::string::npos) << tools.Messages()[0];

	m_Lights.m_bGrant = false;
	g_TEDynamicLight.PostDataUpdate(DATA_UPDATE_CREATED);
	EXPECT_EQ(tools.Messages().size(), 1u);

	m_Lights.m_bGrant = true;
	KeyValues *record = new KeyValues("TempEntity");
	record->WriteInt("lightindex", 77);
	record->WriteFloat("radius", 30.0f);
	CBroadcastRecipientFilter everyone;
	ReplayDynamicLight(record, everyone);
	record->Destroy();
	EXPECT_EQ(m_Lights.m_Keys.back(), 77);
	EXPECT_FLOAT_EQ(m_Lights.m_Light.m_flRadius, 30.0f);
}

// A predicted muzzle flash of type 2 plays and records type 0, which draws
// nothing; the received flash keeps its type.
TEST_F(TempEntityExplosionsTest, APredictedMuzzleFlashPlaysAsTypeZero)
{
	CParticleTestScope particles;
	CScopedEffectsList effectsList;
	C_BasePlayer *local = new C_BasePlayer;
	local->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(local);
	CRecordingToolsScope tools;
	CSpewCapture spew;
	COnePlayerFilter filter;
	g_TempEntsSystem.MuzzleFlash(filter, 0.0f, Vector(0, 0, 0), QAngle(0, 0, 0), 1.0f, 2);
	EXPECT_EQ(spew.Text(), "No case for Muzzleflash type: 0\n");
	ASSERT_EQ(tools.Messages().size(), 1u);
	EXPECT_NE(tools.Messages()[0].find("type=0"), std::string::npos) << tools.Messages()[0];

	spew.Clear();
	g_TEMuzzleFlash.m_nType = 3;
	g_TEMuzzleFlash.PostDataUpdate(DATA_UPDATE_CREATED);
	EXPECT_EQ(spew.Text(), "No case for Muzzleflash type: 3\n");
	ASSERT_EQ(tools.Messages().size(), 2u);
	EXPECT_NE(tools.Messages()[1].find("type=3"), std::string::npos) << tools.Messages()[1];
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	local->ReleaseObject();
}
