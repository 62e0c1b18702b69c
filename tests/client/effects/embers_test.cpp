// Embers: the release pace (interval taken once, remainder carried), the
// scatter's integer eighth, the darkening and slowing of each ember, and
// the quadratic beam's bounds and black end points.
#include "client/effects/embers.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "client/view/viewrender.h"
#include "engine/imaterialsystem.h"
#include "particletest.h"
#include "testglobals.h"
#include "tier1/appsystems.h"

namespace
{
class EmbersTest : public testing::Test
{
protected:
	EmbersTest() { m_Particles.m_Materials.Add("particle/fire", 16, 16); }

	// Every particle of the entity's emitter.
	static std::vector<SimpleEmitterParticle *> Embers(C_Embers &embers)
	{
		std::vector<SimpleEmitterParticle *> out;
		const auto &batches = embers.m_pEmitter->GetBinding().GetBatches();
		for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
		{
			ParticleHeader *head = &batches[i]->m_Particles;
			for (ParticleHeader *p = head->m_pNext; p != head; p = p->m_pNext)
				out.push_back(static_cast<SimpleEmitterParticle *>(p));
		}
		return out;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(EmbersTest, ReleasesAtTheDensityTakenOnCreationOnlyWhileEmitting)
{
	C_Embers embers;
	embers.m_nDensity = 25;
	embers.m_nLifetime = 4;
	embers.m_nSpeed = 16;
	embers.OnDataChanged(DATA_UPDATE_CREATED);
	ASSERT_TRUE(embers.m_pEmitter);
	CParticleEffectBinding &binding = embers.m_pEmitter->GetBinding();
	m_Globals->m_flFrameTime = 0.1f;
	embers.UpdateFrameEffects();
	EXPECT_EQ(binding.GetParticleCount(), 0); // not emitting

	embers.m_bEmit = true;
	embers.m_nDensity = 1000; // a later density changes nothing
	int previous = 0;
	for (int frame = 0; frame < 10; ++frame)
	{
		embers.UpdateFrameEffects();
		const int released = binding.GetParticleCount() - previous;
		previous = binding.GetParticleCount();
		// The first frame releases one at once and two more; after that a
		// tenth of a second at 25 a second releases 2 or 3.
		EXPECT_GE(released, 2) << "frame " << frame;
		EXPECT_LE(released, 3) << "frame " << frame;
	}
	EXPECT_GE(previous, 25);
	EXPECT_LE(previous, 26);
}

TEST_F(EmbersTest, ADensityOfZeroOrOneReceivedNegativeReleasesNothing)
{
	for (int density : {0, -1})
	{
		C_Embers embers;
		embers.m_nDensity = density;
		embers.m_bEmit = true;
		embers.OnDataChanged(DATA_UPDATE_CREATED);
		m_Globals->m_flFrameTime = 0.5f;
		embers.UpdateFrameEffects();
		EXPECT_EQ(embers.m_pEmitter->GetBinding().GetParticleCount(), 0) << density;
	}
}

TEST_F(EmbersTest, EmbersFlyAlongTheFacingWithAnIntegerEighthOfScatterAndDarkenAsTheyAge)
{
	struct Case
	{
		int speed;
		float maxScatter;
	} cases[] = {{7, 0.0f}, {8, 1.0f}, {100, 12.0f}};
	for (const Case &c : cases)
	{
		C_Embers embers;
		embers.m_nDensity = 10;
		embers.m_nLifetime = 2;
		embers.m_nSpeed = c.speed;
		embers.m_bEmit = true;
		embers.SetRenderColour(200, 100, 40, 255);
		embers.OnDataChanged(DATA_UPDATE_CREATED);
		m_Globals->m_flFrameTime = 0.0f;
		embers.UpdateFrameEffects();
		const auto released = Embers(embers);
		ASSERT_EQ(released.size(), 1u) << c.speed;
		SimpleEmitterParticle *ember = released[0];
		// The entity faces +x (no angles).
		EXPECT_NEAR(ember->m_vecVelocity.x, static_cast<float>(c.speed), c.maxScatter + 1e-4f);
		EXPECT_LE(std::fabs(ember->m_vecVelocity.y), c.maxScatter + 1e-4f);
		EXPECT_LE(std::fabs(ember->m_vecVelocity.z), c.maxScatter + 1e-4f);
		EXPECT_EQ(ember->m_flDieTime, 2.0f);
		EXPECT_EQ(ember->m_uchStartAlpha, 255);
		EXPECT_EQ(ember->m_uchEndAlpha, 0);
		// One random shade of 0.75..1 for all three channels.
		EXPECT_GE(ember->m_uchColor[0], 150);
		EXPECT_NEAR(ember->m_uchColor[1] * 2.0f, ember->m_uchColor[0], 2.0f);

		ember->m_flLifetime = 1.5f;
		const Vector colour = embers.m_pEmitter->ParticleColour(ember);
		EXPECT_NEAR(colour.x, 0.25f * ember->m_uchColor[0] / 255.0f, 1e-5f);
		EXPECT_NEAR(colour.z, 0.25f * ember->m_uchColor[2] / 255.0f, 1e-5f);

		const float speed = ember->m_vecVelocity.Length();
		embers.m_pEmitter->StepVelocity(ember, 0.5f);
		EXPECT_NEAR(ember->m_vecVelocity.Length(), speed - 0.5f, 1e-3f);
	}
}

TEST_F(EmbersTest, TheQuadraticBeamsBoundsAlwaysHoldTheWorldOrigin)
{
	C_QuadraticBeam beam;
	beam.m_targetPosition.Init(1000, 1100, 1200);
	beam.m_controlPosition.Init(1050, 900, 1300);
	Vector mins, maxs;
	beam.GetDrawBounds(mins, maxs);
	// The entity stands at the origin: the box runs from the origin.
	EXPECT_EQ(mins, Vector(0, 0, 0));
	EXPECT_EQ(maxs, Vector(1050, 1100, 1300));
}

TEST_F(EmbersTest, AQuadraticBeamIsSeventeenPointsOnTheCurveWithBlackEnds)
{
	EXPECT_EQ(QuadraticBezierPoint(Vector(0, 0, 0), Vector(50, 100, 0), Vector(100, 0, 0), 0.5f), Vector(50, 50, 0));

	IMaterialSystem *saved = g_pActiveMaterialSystem;
	g_pActiveMaterialSystem = &m_Particles.m_Materials;
	const Vector savedOrigin = ActiveViewOrigin();
	const QAngle savedAngles = ActiveViewAngles();
	const int savedId = ActiveViewId();
	SetActiveView(Vector(50, 0, 500), QAngle(90, 0, 0), VIEW_ID_MAIN);
	DrawQuadraticBeam(Vector(0, 0, 0), Vector(50, 100, 0), Vector(100, 0, 0), 4.0f, Vector(1, 0.5f, 0), 2.25f);
	SetActiveView(savedOrigin, savedAngles, savedId);
	g_pActiveMaterialSystem = saved;

	const auto &drawn = m_Particles.m_Materials.m_Mesh.m_Drawn;
	ASSERT_EQ(drawn.size(), 34u);
	for (size_t i = 0; i < drawn.size(); ++i)
	{
		const bool end = i < 2 || i >= 32;
		EXPECT_EQ(drawn[i].m_Color[2], end ? 0 : 255) << i; // red (the bytes are blue, green, red, alpha)
		EXPECT_EQ(drawn[i].m_Color[3], 255) << i;
	}
	// The middle pair straddles the curve's midpoint, with the scroll's
	// fraction less t as the texture coordinate.
	EXPECT_NEAR((drawn[16].m_Pos[1] + drawn[17].m_Pos[1]) * 0.5f, 50.0f, 1e-3f);
	EXPECT_NEAR(drawn[16].m_TexCoord[1], 0.25f - 0.5f, 1e-5f);
}
