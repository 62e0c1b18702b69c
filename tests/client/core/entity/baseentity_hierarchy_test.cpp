// Followers: an entity that follows its parent bone for bone stands where
// its class says: trails and screens at their attachment of the parent, a
// fast-culled model at the parent's centre, anything else at the parent's
// own origin.
#include <gtest/gtest.h>

#include <functional>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/particletrail.h"
#include "client/effects/smoketrail.h"
#include "client/effects/sporeeffects.h"
#include "client/world/vguiscreen.h"
#include "testglobals.h"

namespace
{
// A parent at (100, 0, 0) turned 90 degrees, with a box of (-10 -10 0) to
// (10 10 40), and two attachments: 1 at (1, 2, 3), 2 at (5, 6, 7) turned
// 45 degrees.
class CAttachmentParent final : public C_BaseEntity
{
public:
	CAttachmentParent()
	{
		SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
		SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
		CollisionProp()->SetSolidKind(SOLID_BBOX);
		SetCollisionBounds(Vector(-10.0f, -10.0f, 0.0f), Vector(10.0f, 10.0f, 40.0f));
	}
	bool GetAttachmentPlacement(int number, Vector &origin, QAngle &angles) override
	{
		if (number != 1 && number != 2)
			return C_BaseEntity::GetAttachmentPlacement(number, origin, angles);
		origin = number == 1 ? Vector(1.0f, 2.0f, 3.0f) : Vector(5.0f, 6.0f, 7.0f);
		angles.Init(0.0f, number == 1 ? 0.0f : 45.0f, 0.0f);
		return true;
	}
};
} // namespace

TEST(FollowedEntityPlacement, EachFollowerStandsWhereItsClassPutsIt)
{
	CScopedTestGlobals globals(gpGlobals, 1.0f);
	// In the entity list, where the hierarchy finds the parent.
	auto *parent = new CAttachmentParent;
	parent->InitNetworkedEntity(30, 1);
	const struct
	{
		const char *name;
		std::function<C_BaseEntity *()> make;
		int effects;
		Vector origin;
	} cases[] = {
		{"particle trail",
			[] {
				auto *trail = new C_ParticleTrail;
				trail->m_nAttachment = 2;
				return trail;
			},
			EF_BONEMERGE, Vector(5.0f, 6.0f, 7.0f)},
		{"smoke trail",
			[] {
				auto *trail = new C_SmokeTrail;
				trail->m_nAttachment = 2;
				return trail;
			},
			EF_BONEMERGE, Vector(5.0f, 6.0f, 7.0f)},
		{"rocket trail",
			[] {
				auto *trail = new C_RocketTrail;
				trail->m_nAttachment = 2;
				return trail;
			},
			EF_BONEMERGE, Vector(5.0f, 6.0f, 7.0f)},
		{"spore trail", [] { return new C_SporeTrail; }, EF_BONEMERGE, Vector(1.0f, 2.0f, 3.0f)},
		{"screen",
			[] {
				auto *screen = new C_VGuiScreen;
				screen->m_nAttachmentIndex = 2;
				return screen;
			},
			EF_BONEMERGE, Vector(5.0f, 6.0f, 7.0f)},
		{"trail without an attachment", [] { return new C_ParticleTrail; }, EF_BONEMERGE,
			Vector(100.0f, 0.0f, 0.0f)},
		{"fast-culled model", [] { return new C_BaseAnimating; }, EF_BONEMERGE | EF_BONEMERGE_FASTCULL,
			Vector(100.0f, 0.0f, 20.0f)},
		{"model", [] { return new C_BaseAnimating; }, EF_BONEMERGE, Vector(100.0f, 0.0f, 0.0f)},
	};
	for (const auto &c : cases)
	{
		C_BaseEntity *follower = c.make();
		follower->InitNetworkedEntity(31, 1);
		follower->AttachToParent(parent, 0);
		follower->SetEffectFlags(c.effects);
		follower->InvalidateHierarchy(POSITION_CHANGED | ANGLES_CHANGED);
		EXPECT_EQ(follower->GetAbsoluteOrigin(), c.origin) << c.name;
		follower->ReleaseObject();
	}
	parent->ReleaseObject();
	ProcessDataChangedEvents();
}
