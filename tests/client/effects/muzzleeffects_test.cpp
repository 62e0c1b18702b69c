// Muzzle flashes: eight sprites shrinking towards the tip, their size scale
// clamped to 0.5..8 while the offsets keep the given scale; the
// "MuzzleFlash" effect hands its type and first-person bit to the
// temp-entity manager; failed attachment queries answer zero.
#include "client/effects/muzzleeffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/particleeffectbinding.h"
#include "client/effects/simpleemitter.h"
#include "game_shared/util/effectparams.h"
#include "particletest.h"
#include "recordingtempentitymanager.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

namespace
{
// Every float draw at its upper bound, every integer at its lower.
class CHighRandom final : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	float RandomFloat(float, float hi) override { return hi; }
	int RandomInt(int lo, int) override { return lo; }
	float RandomFloatExp(float, float hi, float) override { return hi; }
};

std::vector<SimpleEmitterParticle *> FlashSprites()
{
	std::vector<SimpleEmitterParticle *> sprites;
	if (ParticleMgr()->EffectCount() != 1)
		return sprites;
	CParticleEffectBinding *binding = ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()];
	ParticleHeader *found[16] = {};
	const int count = binding->CollectParticles(16, found);
	for (int i = 0; i < count; ++i)
		sprites.push_back(static_cast<SimpleEmitterParticle *>(found[i]));
	std::sort(sprites.begin(), sprites.end(),
		[](SimpleEmitterParticle *a, SimpleEmitterParticle *b) { return a->m_uchStartSize > b->m_uchStartSize; });
	return sprites;
}
} // namespace

TEST(MuzzleEffects, TheFlashsSizeScaleIsClampedWhileItsOffsetsKeepTheScale)
{
	CHighRandom high;
	IUniformRandomStream *saved = random_stream;
	random_stream = &high;
	const struct
	{
		float scale;
		unsigned char nearest, farthest; // 9 x 11/9 x size scale, 9 x 4/9 x size scale
		float firstOffset, lastOffset;
	} cases[] = {{0.0f, 5, 2, 0.0f, 0.0f}, {1.0f, 13, 5, 2.0f, 16.0f}, {20.0f, 88, 32, 40.0f, 320.0f}};
	for (const auto &c : cases)
	{
		CParticleTestScope particles;
		FX_MuzzleEffect(Vector(0, 0, 0), QAngle(0, 0, 0), c.scale, -1, nullptr);
		const std::vector<SimpleEmitterParticle *> sprites = FlashSprites();
		ASSERT_EQ(sprites.size(), 8u) << c.scale;
		EXPECT_EQ(sprites.front()->m_uchStartSize, c.nearest) << c.scale;
		EXPECT_EQ(sprites.back()->m_uchStartSize, c.farthest) << c.scale;
		EXPECT_FLOAT_EQ(sprites.front()->m_Pos.x, c.firstOffset) << c.scale;
		EXPECT_FLOAT_EQ(sprites.back()->m_Pos.x, c.lastOffset) << c.scale;
		for (SimpleEmitterParticle *sprite : sprites)
		{
			EXPECT_FLOAT_EQ(sprite->m_flDieTime, 0.1f);
			EXPECT_EQ(sprite->m_uchStartAlpha, 255);
			EXPECT_EQ(sprite->m_uchEndAlpha, 128);
			EXPECT_EQ(sprite->m_uchEndSize, sprite->m_uchStartSize);
		}
	}
	// One frame: the attached sprites die after 0.0001 s.
	{
		CParticleTestScope particles;
		FX_MuzzleEffectAttached(1.0f, CBaseHandle(), 1, nullptr, true);
		const std::vector<SimpleEmitterParticle *> sprites = FlashSprites();
		ASSERT_EQ(sprites.size(), 8u);
		EXPECT_FLOAT_EQ(sprites[0]->m_flDieTime, 0.0001f);
	}
	random_stream = saved;
}

TEST(MuzzleEffects, TheMuzzleFlashEffectReachesTheManagerWithItsTypeAndFirstPersonBit)
{
	CRecordingTempEntityManager manager;
	CEffectParams params;
	params.m_vOrigin = Vector(1, 2, 3);
	params.m_vAngles = QAngle(0, 45, 0);
	params.m_fFlags = 0x101;
	DispatchEffect("MuzzleFlash", params);
	params.m_fFlags = 0x2;
	DispatchEffect("MuzzleFlash", params);
	ASSERT_EQ(manager.m_Calls.size(), 2u);
	const CRecordingTempEntityManager::Call &first = manager.m_Calls[0];
	EXPECT_EQ(first.m_Name, "MuzzleFlashAt");
	EXPECT_EQ(first.m_Vectors, (std::vector<Vector>{Vector(1, 2, 3), Vector(0, 45, 0)}));
	EXPECT_EQ(first.m_Ints, (std::vector<int>{1, -1, 1})) << "type 1, no entity, first person";
	EXPECT_EQ(manager.m_Calls[1].m_Ints, (std::vector<int>{2, -1, 0}));
	ClearRecordedClientEffects();
}

// A failed query zeroes the outputs for no entity or no attachment, and
// leaves the caller's values as they were for an entity without a
// renderable; the matrix query gives the identity.
TEST(MuzzleEffects, FailedAttachmentQueriesZeroOrKeepTheOutputsAndGiveTheIdentityMatrix)
{
	const struct
	{
		CBaseHandle handle;
		int attachment;
		float expected;
	} cases[] = {{CBaseHandle(), 1, 0.0f}, {CBaseHandle(5, 1), 0, 0.0f}, {CBaseHandle(5, 1), -2, 0.0f},
		{CBaseHandle(123, 7), 1, 9.0f}};
	for (const auto &c : cases)
	{
		Vector origin(9, 9, 9);
		QAngle angles(9, 9, 9);
		EXPECT_FALSE(FX_AttachmentOriginAndAngles(c.handle, c.attachment, &origin, &angles));
		EXPECT_EQ(origin, Vector(c.expected, c.expected, c.expected)) << c.attachment;
		EXPECT_EQ(angles, QAngle(c.expected, c.expected, c.expected)) << c.attachment;
		EXPECT_FALSE(FX_AttachmentOriginAndAngles(c.handle, c.attachment, nullptr, nullptr));
		Matrix3x4 matrix;
		matrix[0][3] = 5.0f;
		EXPECT_FALSE(FX_AttachmentMatrix(c.handle, c.attachment, matrix));
		Matrix3x4 identity;
		SetIdentityMatrix3x4(identity);
		for (int row = 0; row < 3; ++row)
		{
			for (int column = 0; column < 4; ++column)
				EXPECT_EQ(matrix[row][column], identity[row][column]);
		}
	}
}
