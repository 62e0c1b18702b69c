// The client's build of the knife: its table and answers, the swing that
// arms the strike 0.1 s ahead (its idle time counted from now), and the
// strike that shows a hit only within about 45 degrees of the view.
// The shared header first: it names the client's entity class as the engine's
// trace records do in the client's compilation.
#include "game_shared/entity/bullets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/receivetable.h"
#include "clientweaponfixture.h"
#include "engine/ienginetrace.h"
#include "game/clientclass.h"
#include "game_shared/player/weaponknife.h"

namespace
{
// Lines miss; every swept box hits the target halfway.
class CBoxHitsTrace final : public IEngineTrace
{
public:
	explicit CBoxHitsTrace(C_BaseEntity *target) : m_pTarget(target), m_pPrevious(enginetrace) { enginetrace = this; }
	~CBoxHitsTrace() { enginetrace = m_pPrevious; }
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		EmptyTraceResult(ray, trace);
		if (ray.m_IsRay)
			return;
		trace->m_flFraction = 0.5f;
		trace->m_vecEnd = trace->m_vecStart + ray.m_Delta * 0.5f;
		trace->m_pEnt = m_pTarget;
	}

private:
	C_BaseEntity *m_pTarget;
	IEngineTrace *m_pPrevious;
};

// A knife that counts the hits it shows.
class CCountingKnife : public C_WeaponKnife
{
public:
	void OnMeleeHit(CTraceResult &trace, int activity, bool backstab) override { m_Hits.push_back(trace.m_pEnt); }
	std::vector<C_BaseEntity *> m_Hits;
};

class ClientKnifeTest : public GameWeaponClientTest
{
};
} // namespace

TEST_F(ClientKnifeTest, ReceivesTheFirearmTableWithTheKnifesAnswers)
{
	C_WeaponKnife *knife = Held<C_WeaponKnife>("weapon_knife", "v_knife", -1, 999, 0);
	CClientClassRecord *record = knife->GetNetworkClass();
	EXPECT_STREQ(record->GetName(), "CWeaponKnife");
	EXPECT_STREQ(record->GetTable()->GetName(), "DT_WeaponKnife");
	ASSERT_EQ(record->GetTable()->GetNumProps(), 1);
	EXPECT_EQ(record->GetTable()->GetProp(0)->GetDataTable(), C_WeaponZyrBaseFirearm::GetReceiveTable());
	C_WeaponKnife fresh;
	EXPECT_EQ(fresh.m_iClip1, 999);
	EXPECT_FLOAT_EQ(fresh.m_fAccuracy, 0.8f);
	EXPECT_FALSE(fresh.m_bFiresUnderwater);
	EXPECT_EQ(fresh.GetWeaponId(), 26);
	EXPECT_EQ(fresh.GetBulletCharacter(), ' ');
	EXPECT_FLOAT_EQ(fresh.GetMeleeRange(), 50.0f);
	EXPECT_FALSE(fresh.IsShownWhenHolstered());
	EXPECT_FALSE(fresh.ShowsAmmoCounter());
	EXPECT_TRUE(fresh.StartReload());
}

// The swing arms the strike 0.1 s ahead and blocks both attacks for 0.5 s;
// the idle animation waits a second from the swing (not the clock's first
// second, which would cut the swing short at once).
TEST_F(ClientKnifeTest, TheSwingArmsTheStrikeAndHoldsTheIdleForASecond)
{
	C_WeaponKnife *knife = Held<C_WeaponKnife>("weapon_knife", "v_knife", -1, 999, 0);
	const float swing = Now();
	knife->FirePrimary();
	EXPECT_TRUE(knife->IsMeleePending());
	EXPECT_FLOAT_EQ(knife->m_flMeleeHitTime, swing + 0.1f);
	EXPECT_FLOAT_EQ(knife->m_flNextPrimaryAttack, swing + 0.5f);
	EXPECT_FLOAT_EQ(knife->m_flNextSecondaryAttack, swing + 0.5f);
	EXPECT_FLOAT_EQ(knife->m_flTimeWeaponIdle, swing + 1.0f);
	EXPECT_EQ(knife->m_iClip1, 999);

	// Another swing before 0.5 s does nothing.
	Advance(0.2f);
	knife->m_bMeleePending = false;
	knife->FirePrimary();
	EXPECT_FALSE(knife->IsMeleePending());
}

// A target 45 degrees off the view is a miss, at 44 degrees a hit.
TEST_F(ClientKnifeTest, TheStrikeMissesATargetAt45DegreesAndHitsItAt44)
{
	CCountingKnife *knife = Held<CCountingKnife>("weapon_knife", "v_knife", -1, 999, 0);
	C_BaseAnimating *target = Make("models/crate.mdl");
	Vector forward;
	m_pPlayer->EyeAxes(&forward, nullptr, nullptr);
	ASSERT_NEAR(forward.x, 1.0f, 1e-4f);
	const Vector eye = m_pPlayer->GetEyePoint();
	CBoxHitsTrace trace(target);
	struct Case
	{
		float degrees;
		bool hit;
	} cases[] = {{0.0f, true}, {44.0f, true}, {45.0f, false}, {-44.0f, true}, {-45.0f, false}, {90.0f, false}};
	for (const Case &c : cases)
	{
		const float radians = c.degrees * static_cast<float>(M_PI) / 180.0f;
		target->SetAbsoluteOrigin(eye + Vector(std::cos(radians), std::sin(radians), 0.0f) * 40.0f);
		knife->m_Hits.clear();
		knife->MeleeAttack();
		EXPECT_EQ(knife->m_Hits.size(), c.hit ? 1u : 0u) << c.degrees;
		if (c.hit && !knife->m_Hits.empty())
		{
			EXPECT_EQ(knife->m_Hits[0], target) << c.degrees;
		}
	}
}
