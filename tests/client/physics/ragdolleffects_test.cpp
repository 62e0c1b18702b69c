// A client ragdoll takes over the flame or dissolve of the entity it
// replaces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "../animation/animationfixture.h"
#include "client/animation/clientragdoll.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/ragdolleffects.h"
#include "client/world/entitydissolve.h"
#include "client/world/entityflame.h"
#include "client/world/firesmoke.h"
#include "client/player/baseplayer.h"
#include "engine/isoundemittersystem.h"
#include "recordingenginesound.h"

namespace
{
// Scripts that know one entry, "General.BurningFlesh" (wave "fire/burn.wav").
class CBurningScripts final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory) override { return true; }
	// Any name but the one known entry returns false and leaves params untouched; the known one
	// fills in only the wave name, so the other parameters keep the values the caller gave them.
	bool GetParametersForSound(const char *name, SoundScriptParams &params, int) override
	{
		if (strcmp(name, "General.BurningFlesh") != 0)
			return false;
		snprintf(params.m_szSoundName, sizeof(params.m_szSoundName), "fire/burn.wav");
		return true;
	}
	// Forwards to the look-up by name, so both forms give the same answer; the reference in the
	// second parameter is neither read nor written.
	bool GetParametersForSoundEx(const char *name, int &, SoundScriptParams &params, int gender, bool) override
	{
		return GetParametersForSound(name, params, gender);
	}
};

// Swaps the global sound interfaces for the fakes and makes a local player for each test, then
// puts the saved interfaces back. Entities made outside Make go into m_Made, which TearDown
// releases from front to back.
class RagdollEffectsTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pSavedScripts = soundemitterbase;
		m_pSavedSound = enginesound;
		soundemitterbase = &m_Scripts;
		enginesound = &m_Sound;
		m_pPlayer = new C_BasePlayer;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	}
	void TearDown() override
	{
		// Cleared before the delete, so the local player never points at a freed object.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		delete m_pPlayer;
		soundemitterbase = m_pSavedScripts;
		enginesound = m_pSavedSound;
		for (C_BaseEntity *entity : m_Made)
			entity->ReleaseObject();
		m_Made.clear();
		ClientRagdollLRU().OnLevelLoadBeforeEntities();
		ClientAnimationTest::TearDown();
	}
	C_ClientRagdoll *Ragdoll()
	{
		Precache("models/walker.mdl");
		C_ClientRagdoll *ragdoll = new C_ClientRagdoll(false);
		// An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
		// function that returns a pointer.
		EXPECT_TRUE(ragdoll->InitClientSideEntity("models/walker.mdl", 0));
		m_Made.push_back(ragdoll);
		return ragdoll;
	}
	std::vector<C_BaseEntity *> m_Made;
	CBurningScripts m_Scripts;
	CRecordingEngineSound m_Sound;
	C_BasePlayer *m_pPlayer = nullptr;
	ISoundEmitterSystem *m_pSavedScripts = nullptr;
	IEngineSound *m_pSavedSound = nullptr;
};
} // namespace

// The source's flame is copied fire by fire (a missing fire gives 0.2,
// 1.0 and 2.0), attached to the ragdoll, which is marked burning and takes
// it as its effect entity; the flame thinks 7 s on.
TEST_F(RagdollEffectsTest, AFlameGoesOverToTheRagdoll)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	// The three ranges do not overlap (10 to 19, 20 to 29, 30 to 39), so a swapped array or a
	// shifted index shows up as a wrong value.
	float scaleEnd[10], timeStart[10], timeEnd[10];
	for (int k = 0; k < 10; ++k)
	{
		scaleEnd[k] = 10.0f + static_cast<float>(k);
		timeStart[k] = 20.0f + static_cast<float>(k);
		timeEnd[k] = 30.0f + static_cast<float>(k);
	}
	C_EntityFlame *source = IgniteRagdollFlame(walker, scaleEnd, timeStart, timeEnd);
	ASSERT_NE(source, nullptr);
	m_Made.push_back(source);
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_Wave, "fire/burn.wav");
	EXPECT_EQ(m_Sound.m_Played[0].m_nEntity, walker->GetEntityIndex());
	EXPECT_TRUE(walker->m_fFlags & FL_ONFIRE);
	EXPECT_EQ(source->GetMoveParentEntity(), walker);
	EXPECT_EQ(source->m_hEntAttached, walker->GetEntityHandle());
	EXPECT_TRUE(source->m_bUseHitboxes);
	// The copy below is given only the ragdoll and the walker, so the flame has to be reachable
	// from the walker; the test sets this link itself.
	walker->m_hEffectEntity = source->GetEntityHandle();
	ASSERT_TRUE(source->m_bOnHitboxes);
	// A flame with a fire fewer.
	source->m_pHitboxFires[3]->EndLocalFire();
	delete source->m_pHitboxFires[3];
	// The slot is emptied after the delete, so it reads as a missing fire and not as a dangling
	// pointer.
	source->m_pHitboxFires[3] = nullptr;

	C_ClientRagdoll *ragdoll = Ragdoll();
	CopyFlameToRagdoll(ragdoll, walker);
	auto *flame = dynamic_cast<C_EntityFlame *>(ResolveClientHandle(ragdoll->m_hEffectEntity));
	ASSERT_NE(flame, nullptr);
	// Put at the front, so TearDown releases the copied flame before the ragdoll it was attached
	// to.
	m_Made.insert(m_Made.begin(), flame);
	EXPECT_TRUE(ragdoll->m_fFlags & FL_ONFIRE);
	EXPECT_EQ(flame->GetMoveParentEntity(), ragdoll);
	EXPECT_TRUE(flame->GetEffectFlags() & EF_NODRAW);
	for (int k = 0; k < 10; ++k)
	{
		// Fire 3 was removed above and expects the defaults; fire 4, for example, expects 14, 24
		// and 34.
		const bool missing = k == 3;
		const C_FireSmoke *fire = flame->m_pHitboxFires[k];
		ASSERT_NE(fire, nullptr) << k;
		EXPECT_FLOAT_EQ(fire->m_flScaleTo, missing ? 0.2f : scaleEnd[k]) << k;
		EXPECT_FLOAT_EQ(fire->m_flScaleTimeFrom, missing ? 1.0f : timeStart[k]) << k;
		EXPECT_FLOAT_EQ(fire->m_flScaleTimeTo, missing ? 2.0f : timeEnd[k]) << k;
		EXPECT_FLOAT_EQ(ragdoll->m_flScaleEnd[k], fire->m_flScaleTo) << k;
	}
	// Without a flame on the source nothing is copied.
	C_ClientRagdoll *plain = Ragdoll();
	CopyFlameToRagdoll(plain, Make("models/walker.mdl"));
	EXPECT_FALSE(plain->m_hEffectEntity.IsValid());
	EXPECT_FALSE(plain->m_fFlags & FL_ONFIRE);
	// The handle and both parent links are undone here, so TearDown releases flames that no longer
	// hang on the walker or the ragdoll.
	walker->m_hEffectEntity = CBaseHandle();
	flame->AttachToParent(nullptr, -1);
	source->AttachToParent(nullptr, -1);
}

// A dissolve needs its sprite: without it nothing is made and the ragdoll
// is not marked.
TEST_F(RagdollEffectsTest, ADissolveWithoutItsSpriteIsNotMade)
{
	C_ClientRagdoll *ragdoll = Ragdoll();
	// The precondition of the test: an index of -1 means the sprite is not loaded, and with it
	// loaded the checks below would prove nothing.
	ASSERT_EQ(modelinfoclient->GetModelIndex("sprites/blueglow1.vmt"), -1);
	EXPECT_EQ(CreateRagdollDissolve(ragdoll, 5.0f), nullptr);
	EXPECT_FALSE(ragdoll->m_fFlags & FL_DISSOLVING);
	EXPECT_FALSE(ragdoll->m_hEffectEntity.IsValid());
}
