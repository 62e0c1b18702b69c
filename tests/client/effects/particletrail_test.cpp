// The particle trail entity: it attaches to the particle manager on its
// creating update, detaches when it goes, and follows its entity at an
// attachment or at the entity's own placement.
#include "client/effects/particletrail.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "game/icliententity.h"
#include "testglobals.h"

namespace
{
// An entity with one attachment (number 2) at a fixed place.
class CAttachedEntity final : public C_BaseEntity
{
public:
	bool GetAttachmentPlacement(int number, Vector &origin, QAngle &angles) override
	{
		if (number != 2)
			return false;
		origin.Init(5, 6, 7);
		angles.Init(0, 45, 0);
		return true;
	}
};
} // namespace

TEST(ParticleTrail, AttachesOnItsCreatingUpdateAndDetachesWhenItGoes)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f, 667);
	const int before = ParticleMgr()->EffectCount();
	auto *trail = new C_ParticleTrail;
	EXPECT_EQ(trail->m_flSpawnInterval, -1.0f);
	trail->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(ParticleMgr()->EffectCount(), before);
	trail->OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_EQ(ParticleMgr()->EffectCount(), before + 1);
	EXPECT_EQ(trail->m_pParticleMgr, ParticleMgr());
	trail->SetParticleRate(4.0f);
	EXPECT_FLOAT_EQ(trail->m_flSpawnInterval, 0.25f);
	delete trail;
	EXPECT_EQ(ParticleMgr()->EffectCount(), before);
	// Without a manager nothing is remembered, and nothing detaches.
	C_ParticleTrail unattached;
	unattached.StartEffect(nullptr, nullptr);
	EXPECT_EQ(unattached.m_pParticleMgr, nullptr);
}

TEST(ParticleTrail, FollowsTheAttachmentElseTheEntitysPlacement)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f, 667);
	CAttachedEntity followed;
	followed.SetAbsoluteOrigin(Vector(1, 2, 3));
	followed.SetAbsoluteAngles(QAngle(0, 90, 0));
	C_ParticleTrail trail;
	const struct
	{
		int m_nAttachment;
		Vector m_Origin;
		float m_flYaw;
	} cases[] = {{0, Vector(1, 2, 3), 90}, {-1, Vector(1, 2, 3), 90}, {2, Vector(5, 6, 7), 45}};
	for (const auto &c : cases)
	{
		trail.m_nAttachment = c.m_nAttachment;
		Vector origin;
		QAngle angles;
		trail.GetFollowedEntityPlacement(&followed, origin, angles);
		EXPECT_EQ(origin, c.m_Origin) << c.m_nAttachment;
		EXPECT_EQ(angles.y, c.m_flYaw) << c.m_nAttachment;
	}
}
