// Impact flecks: faded by age at every distance, freed at their die time,
// stopped dead inside solid.
#include "client/effects/fleckparticles.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "engine/ienginetrace.h"
#include "particletest.h"

namespace
{
void Step(CFleckParticles *emitter, float t)
{
	const auto &batches = emitter->GetBinding().GetBatches();
	for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
	{
		ParticleSimulateCursor cursor{&emitter->GetBinding(), batches[i], t, nullptr};
		emitter->StepParticles(&cursor);
	}
}

FleckParticle *AddFleck(CFleckParticles *emitter, float dieTime, const Vector &position)
{
	auto *fleck = static_cast<FleckParticle *>(emitter->AddParticleAt(sizeof(FleckParticle), nullptr, position));
	fleck->m_vecVelocity.Init(0, 0, 0);
	fleck->m_flRoll = fleck->m_flRollDelta = fleck->m_flLifetime = 0.0f;
	fleck->m_flDieTime = dieTime;
	fleck->m_uchColor[0] = fleck->m_uchColor[1] = fleck->m_uchColor[2] = 255;
	fleck->m_uchSize = 2;
	return fleck;
}
} // namespace

// A fleck with die time 3 (at rest) is drawn at alpha 0.5 after 1.5 s, even
// right at the eye, and freed at the step its lifetime reaches 3.
TEST(FleckParticlesTest, AFleckFadesOverItsLifeAndDiesAtItsDieTime)
{
	CParticleTestScope scope;
	EffectRefPtr<CFleckParticles> flecks = CFleckParticles::Create("flecks", Vector(0, 0, 0));
	Vector mins, maxs;
	flecks->GetBinding().GetBounds(mins, maxs);
	EXPECT_EQ(maxs - mins, Vector(10, 10, 10));
	AddFleck(flecks.Get(), 3.0f, Vector(0, 0, -1));
	for (int i = 0; i < 3; ++i)
		Step(flecks.Get(), 0.5f);
	scope.m_Materials.m_Mesh.m_Drawn.clear();
	flecks->GetBinding().DrawModel(1);
	ASSERT_EQ(scope.m_Materials.m_Mesh.m_Drawn.size(), 4u);
	// 0.5 x 254.9 = 127.45 rounds to 127.
	EXPECT_EQ(scope.m_Materials.m_Mesh.m_Drawn[0].m_Color[3], 127);
	for (int i = 0; i < 2; ++i)
		Step(flecks.Get(), 0.5f);
	EXPECT_EQ(flecks->GetBinding().GetParticleCount(), 1);
	Step(flecks.Get(), 0.5f);
	EXPECT_EQ(flecks->GetBinding().GetParticleCount(), 0);
}
