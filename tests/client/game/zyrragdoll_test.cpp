// The game's client ragdoll: its table, the set-up from a missing, the
// local or another player, bullet and blast pushes, the thermal heat and
// the local player's own body hidden during the death view.
#include "client/game/zyrragdoll.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../animation/animationfixture.h"
#include "client/core/receivetable.h"
#include "client/game/zyrplayer.h"
#include "engine/ienginetrace.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "game_shared/animation/activityregistry.h"
#include "game/clientclass.h"
#include "nullphysicsobject.h"
#include "postprocesshost.h"
#include "recordingmodelrender.h"

namespace
{
const char *const kRagdollShaders20[] = {"host_mat_dxlevel", "90", nullptr};

// The pushes a body's physics object takes.
class CPushRecorder final : public CNullPhysicsObject
{
public:
	void ApplyForceCenter(const Vector &impulse) override { m_Centre.push_back(impulse); }
	void ApplyForceOffset(const Vector &impulse, const Vector &position) override
	{
		m_Offset.push_back(impulse);
		m_Points.push_back(position);
	}
	std::vector<Vector> m_Centre, m_Offset, m_Points;
};

class ZYRRagdollTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		// The model's activity names resolve as in a level: an activity's
		// number does not hang on what earlier tests registered.
		FreeActivityRegistry();
		RegisterSharedActivities();
		m_pLocal = Make<C_ZYRPlayer>("models/player.mdl");
		m_pOther = Make<C_ZYRPlayer>("models/player.mdl");
		m_pLocal->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
		C_BaseEntity::SetLocalPlayerEntity(m_pLocal);
		m_pBody = Make<C_ZYRRagdoll>("models/player.mdl");
		m_pBody->m_nModelIndex = static_cast<short>(Precache("models/player.mdl"));
		m_pBody->m_vecRagdollOrigin = Vector(1.0f, 2.0f, 3.0f);
		m_pBody->m_vecRagdollVelocity = Vector(40.0f, 0.0f, 0.0f);
		m_Render.emplace();
	}
	void TearDown() override
	{
		m_pBody->m_pPhysicsObject = nullptr;
		m_Render.reset();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		ClientAnimationTest::TearDown();
		FreeActivityRegistry();
	}
	static float HeatOf(const char *name)
	{
		IMaterial *material = g_pActiveMaterialSystem->FindMaterial(name, "Other textures", false, nullptr);
		bool found = false;
		float eye[4] = {};
		material->FindVar("$eyevec", &found)->GetVecValue(eye, 4);
		return eye[3];
	}

	C_ZYRPlayer *m_pLocal = nullptr;
	C_ZYRPlayer *m_pOther = nullptr;
	C_ZYRRagdoll *m_pBody = nullptr;
	std::optional<CRecordingModelRender> m_Render;
};
} // namespace

TEST_F(ZYRRagdollTest, TheBodyReceivesTheServersTableInItsOrder)
{
	ReceivePropTable *table = C_ZYRRagdoll::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_ZYRRagdoll");
	const std::vector<std::string> expected = {"m_vecRagdollOrigin", "m_hPlayer", "m_nModelIndex", "m_nForceBone",
		"m_vecForce", "m_vecRagdollVelocity"};
	ASSERT_EQ(table->GetNumProps(), static_cast<int>(expected.size()));
	for (int i = 0; i < table->GetNumProps(); ++i)
		EXPECT_EQ(table->GetProp(i)->GetName(), expected[static_cast<size_t>(i)]);
	EXPECT_STREQ(m_pBody->GetNetworkClass()->GetName(), "CZYRRagdoll");
}

// A body whose player this client does not have starts where the server
// says, at its velocity; the local player's own starts the death view.
TEST_F(ZYRRagdollTest, TheSetUpFollowsWhoseBodyItIs)
{
	// The other player has had no update here yet: it is dormant.
	ASSERT_TRUE(m_pOther->IsDormantNow());
	m_pBody->m_hPlayer = m_pOther->GetRefEHandle();
	m_pBody->CreateZYRRagdoll();
	EXPECT_EQ(m_pBody->GetAbsoluteOrigin(), Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(m_pBody->m_vecNetworkOrigin, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(m_pBody->CurrentAbsVelocity(), Vector(40.0f, 0.0f, 0.0f));
	EXPECT_EQ(m_pBody->m_nRenderFX, kRenderFxRagdoll);
	EXPECT_EQ(m_pBody->m_flCreationTime, Now());
	EXPECT_FALSE(m_pLocal->m_bDeathView);
	m_pLocal->SetDormantState(false);
	m_pOther->SetDormantState(false);

	C_ZYRRagdoll *own = Make<C_ZYRRagdoll>("models/player.mdl");
	own->m_nModelIndex = m_pBody->m_nModelIndex;
	own->m_vecRagdollOrigin = Vector(5.0f, 6.0f, 7.0f);
	own->m_hPlayer = m_pLocal->GetRefEHandle();
	gpGlobals->m_flCurTime = 12.0f;
	own->CreateZYRRagdoll();
	EXPECT_TRUE(m_pLocal->m_bDeathView);
	EXPECT_EQ(m_pLocal->m_flDeathViewStart, 12.0f);
	EXPECT_EQ(own->GetAbsoluteOrigin(), Vector(5.0f, 6.0f, 7.0f));
	EXPECT_EQ(own->GetAbsoluteAngles(), m_pLocal->GetDrawAngles());
	EXPECT_EQ(own->GetCycle(), 0.0f);

	// Another player's body takes its animation; this model has no collision
	// data, so the body then falls as the model's death plays, from now.
	const int walk = m_pOther->FindSequenceByName("walk");
	ASSERT_GT(walk, 0);
	m_pOther->AssignSequence(walk);
	m_pOther->m_flPlaybackRate = 0.5f;
	m_pOther->m_flAnimTime = 11.5f;
	C_ZYRRagdoll *other = Make<C_ZYRRagdoll>("models/player.mdl");
	other->m_nModelIndex = m_pBody->m_nModelIndex;
	other->m_hPlayer = m_pOther->GetRefEHandle();
	other->CreateZYRRagdoll();
	EXPECT_EQ(other->m_nSequenceBeforeRagdoll, walk);
	EXPECT_EQ(other->GetSequence(), other->FindSequenceByName("die_simple"));
	EXPECT_EQ(other->m_flAnimTime, 12.0f);
	EXPECT_EQ(other->m_flPlaybackRate, 1.0f);
}

TEST_F(ZYRRagdollTest, AShotPushesAtTheHitPointAndABlastThroughTheCentre)
{
	CTraceResult trace;
	trace.m_vecStart = Vector(0.0f, 0.0f, 0.0f);
	trace.m_vecEnd = Vector(100.0f, 0.0f, 0.0f);
	trace.m_flFraction = 0.5f;
	// Without a physics object nothing happens.
	m_pBody->ApplyImpactTrace(&trace, 2, nullptr);

	CPushRecorder object;
	m_pBody->m_pPhysicsObject = &object;
	m_pBody->ApplyImpactTrace(&trace, 2, nullptr);
	m_pBody->ApplyImpactTrace(&trace, 64, nullptr);
	ASSERT_EQ(object.m_Offset.size(), 1u);
	EXPECT_EQ(object.m_Offset[0], Vector(4000.0f, 0.0f, 0.0f));
	EXPECT_EQ(object.m_Points[0], Vector(50.0f, 0.0f, 0.0f));
	ASSERT_EQ(object.m_Centre.size(), 1u);
	EXPECT_EQ(object.m_Centre[0], Vector(400000.0f, 0.0f, 0.0f));
	// A shot of no length pushes nowhere.
	trace.m_vecEnd = trace.m_vecStart;
	m_pBody->ApplyImpactTrace(&trace, 2, nullptr);
	EXPECT_EQ(object.m_Offset.back(), Vector(0.0f, 0.0f, 0.0f));
}

TEST_F(ZYRRagdollTest, UnderThermalVisionTheBodyCoolsFromThreeToAFloor)
{
	CPostProcessHost host(nullptr, kRagdollShaders20);
	host.Materials().MaterialFromText(
		"dev/thermal", "Other textures", "\"zyrkaven_thermalvision_modelshader\" { \"$eyevec\" \"[0 0 0 0]\" }", "test");
	m_pLocal->m_iVision = 3;
	const struct
	{
		float age, heat;
	} cases[] = {{0.0f, 3.0f}, {2.0f, 2.0f}, {5.0f, 0.5f}, {10.0f, 0.15f}};
	for (const auto &c : cases)
	{
		m_pBody->m_flCreationTime = Now() - c.age;
		EXPECT_EQ(m_pBody->DrawModelNow(1), 1);
		EXPECT_FLOAT_EQ(HeatOf("dev/thermal"), c.heat) << "age " << c.age;
	}
	EXPECT_EQ(m_Render->Materials(), std::vector<std::string>(4, "dev/thermal"));
	EXPECT_EQ(m_Render->m_pForced, nullptr);
}

TEST_F(ZYRRagdollTest, TheLocalPlayersOwnBodyIsHiddenDuringTheDeathView)
{
	m_pBody->m_hPlayer = m_pLocal->GetRefEHandle();
	m_pLocal->m_bDeathView = true;
	EXPECT_EQ(m_pBody->DrawModelNow(1), 0);
	EXPECT_TRUE(m_Render->m_Draws.empty());
	// Another's body is drawn meanwhile, and the own one once it ends.
	m_pBody->m_hPlayer = m_pOther->GetRefEHandle();
	EXPECT_EQ(m_pBody->DrawModelNow(1), 1);
	m_pBody->m_hPlayer = m_pLocal->GetRefEHandle();
	m_pLocal->m_bDeathView = false;
	EXPECT_EQ(m_pBody->DrawModelNow(1), 1);
	EXPECT_EQ(m_Render->Materials(), std::vector<std::string>(2, ""));
}
