/*
 * Emits, moves and draws a jet of particles from networked settings. The receive table fills the
 * entity's fields, and OnDataChanged starts the effect on creation and derives the particle life
 * after each update. UpdateEffect turns frame time into new particles, StepParticles ages and
 * moves them, and DrawParticles colours them from the light samples that RefreshLightingRamp keeps
 * along the jet. Emission and drawing depend on m_pParticleMgr, which StartEffect sets once the
 * binding is attached.
 */
#include "client/effects/zizivjet.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effectprecache.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/particlemgr.h"
#include "client/world/meshbuilder.h"
#include "engine/iengineclient.h"
#include "game/clientclass.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Exactly filled by the constructor below: a placeholder, the base table and eleven fields.
// Another property needs a larger array.
ReceiveProp s_ZizivJetProps[13];
ReceivePropTable s_ZizivJetTable;

#define JET_OFFSET(field) static_cast<int>(offsetof(C_ZizivJet, field))

// Its one static object fills the table during start-up. It is declared ahead of s_ZizivJetClass,
// and statics within a file are constructed in order, so the table is ready when the class record
// is made.
struct ZizivJetTables
{
	ZizivJetTables()
	{
		ReceiveProp *p = s_ZizivJetProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_SpreadSpeed", JET_OFFSET(m_SpreadSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Speed", JET_OFFSET(m_Speed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_StartSize", JET_OFFSET(m_StartSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_EndSize", JET_OFFSET(m_EndSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Rate", JET_OFFSET(m_Rate), 4);
		MakeReceivePropFloatDefault(p[n++], "m_JetLength", JET_OFFSET(m_JetLength), 4);
		MakeReceivePropInteger(p[n++], "m_bEmit", JET_OFFSET(m_bEmit), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bFaceLeft", JET_OFFSET(m_bFaceLeft));
		MakeReceivePropInteger(p[n++], "m_nType", JET_OFFSET(m_nType), 4);
		MakeReceivePropInteger(p[n++], "m_spawnflags", JET_OFFSET(m_spawnflags), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flRollSpeed", JET_OFFSET(m_flRollSpeed), 4);
		// Skips the placeholder in slot 0, so 12 of the 13 properties are registered.
		s_ZizivJetTable.Setup(p + 1, n - 1, "DT_ZizivJet");
	}
} s_ZizivJetTables;

CClientClassRecord s_ZizivJetClass("CZizivJet", CreateNetworkedEntityOf<C_ZizivJet>, nullptr, &s_ZizivJetTable);

const char *const kZizivJetMaterials[] = {"particle/particle_smokegrenade", "sprites/heatwave", nullptr};
CClientEffectMaterials s_PrecacheZizivJet(kZizivJetMaterials);

// A uniform value from -r to r, both ends included: with r = 10, a draw of 0 gives -10 and 32767
// gives 10.
float FullRangeSpread(float r)
{
	return -r + static_cast<float>(RandomInt(0, 32767)) / 32767.0f * 2.0f * r;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ZizivJet, s_ZizivJetClass, s_ZizivJetTable)

C_ZizivJet::C_ZizivJet()
{
	m_EffectBinding.ClearFlags(BINDING_FLAG_10);
}

C_ZizivJet::~C_ZizivJet()
{
	// The manager must let go of the binding before this object, which contains it, is destroyed.
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

void C_ZizivJet::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
	// A length of 200 at speed 100 gives a life of 2 s. A speed of 0 gives no finite life, which
	// StepParticles and RampColour allow for.
	m_flParticleLife = m_JetLength / m_Speed;
	// The larger of the two sizes is used because a jet may shrink as well as grow.
	m_EffectBinding.SetRenderMargin(std::max(m_StartSize, m_EndSize));
}

bool C_ZizivJet::QueryEditInfo(void **receiveTable, void **object)
{
	*receiveTable = GetReceiveTable();
	*object = this;
	return true;
}

void C_ZizivJet::StartEffect(CParticleMgr *manager, void *)
{
	// If attaching fails, m_pParticleMgr is not set, so the destructor has nothing to detach.
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;
	m_MaterialHandle =
		manager->FindMaterial(m_nType == 1 ? "sprites/heatwave" : "particle/particle_smokegrenade");
	m_flSpawnInterval = 1.0f / m_Rate;
	// A timer of 0 makes the first particle due on the first emitting frame.
	m_flTimeToNextSpawn = 0.0f;
	m_pParticleMgr = manager;
	// Needed before the ramp is refreshed, since the ramp's reach is this life times the speed.
	m_flParticleLife = m_JetLength / m_Speed;
	RefreshLightingRamp();
}

void C_ZizivJet::GetJetAxes(Vector &forward, Vector &right, Vector &up)
{
	AnglesToVectors(GetAbsoluteAngles(), &forward, &right, &up);
	// A quarter turn about the up axis: the jet leaves to the left and the old forward becomes its
	// right. The old forward is saved because it is overwritten first.
	if (m_bFaceLeft)
	{
		const Vector oldForward = forward;
		forward = -right;
		right = oldForward;
	}
}

void C_ZizivJet::RefreshLightingRamp()
{
	const Vector &origin = GetAbsoluteOrigin();
	const QAngle &angles = GetAbsoluteAngles();
	const Vector anglesAsVector(angles.x, angles.y, angles.z);
	const Vector rampAngles(m_angRampAngles.x, m_angRampAngles.y, m_angRampAngles.z);
	// The light is sampled again only once the origin or the angles have moved beyond the 0.1
	// tolerance.
	if (VectorsWithinTolerance(origin, m_vecRampOrigin, 0.1f) && VectorsWithinTolerance(anglesAsVector, rampAngles, 0.1f))
		return;
	m_vecRampOrigin = origin;
	m_angRampAngles = angles;

	Vector forward, right, up;
	GetJetAxes(forward, right, up);
	const Vector jet = forward * (m_flParticleLife * m_Speed);
	// The packed colour holds red in its lowest byte, then green and blue; ParticleAlpha reads the
	// top byte as alpha.
	const Vector render((m_clrRender & 0xFF) / 255.0f, ((m_clrRender >> 8) & 0xFF) / 255.0f,
		((m_clrRender >> 16) & 0xFF) / 255.0f);
	for (int i = 0; i < kRampSteps; ++i)
	{
		// Samples lie a quarter of the jet apart, the spacing RampColour counts on when it
		// multiplies the age fraction by 4.
		const Vector point = origin + jet * (static_cast<float>(i) * 0.25f);
		const Vector light = engine ? engine->GetLightForPoint(point, false) : Vector(1, 1, 1);
		Vector c;
		// Spawn flag bit 1 adds the render colour to the light, otherwise it tints it: light 0.5
		// with render 0.75 gives 1.0 after clamping, or 0.375.
		for (int axis = 0; axis < 3; ++axis)
			c[axis] = (m_spawnflags & 1) ? std::clamp(light[axis] + render[axis], 0.0f, 1.0f)
										 : light[axis] * render[axis];
		// Scaling by the largest component keeps the hue: (2, 1, 0.5) becomes (1, 0.5, 0.25).
		const float largest = std::max(c.x, std::max(c.y, c.z));
		if (largest > 1.0f)
			c = c / largest;
		m_LightRamp[i] = c;
	}
}

void C_ZizivJet::UpdateEffect(float frameTime)
{
	if (!m_pParticleMgr || !m_bEmit)
		return;

	// An interval that is not a positive number would never let the timer
	// consume the frame: nothing is emitted.
	if (!(m_flSpawnInterval > 0.0f))
		m_flTimeToNextSpawn = INFINITY;
	float dt = frameTime;
	int count = 0;
	// With an interval of 0.1, a timer at 0.03 and a frame of 0.25, three particles fall due and
	// 0.02 is left over, so the timer ends at 0.08. Carrying the remainder keeps the rate
	// independent of the frame rate.
	while (dt >= m_flTimeToNextSpawn && count < kMaxParticles)
	{
		dt -= m_flTimeToNextSpawn;
		m_flTimeToNextSpawn = m_flSpawnInterval;
		++count;
	}
	if (count == kMaxParticles)
		dt = 0.0f; // more than the binding can hold: the rest of the frame goes
	m_flTimeToNextSpawn -= dt;
	if (count == 0)
		return;

	Vector forward, right, up;
	GetJetAxes(forward, right, up);
	const Vector &origin = GetAbsoluteOrigin();
	// One second of travel ahead of the origin. The box takes the minimum and maximum per axis
	// because the jet may point in a negative direction.
	const Vector end = origin + forward * m_Speed;
	Vector mins, maxs;
	for (int axis = 0; axis < 3; ++axis)
	{
		mins[axis] = std::min(origin[axis], end[axis]);
		maxs[axis] = std::max(origin[axis], end[axis]);
	}
	m_EffectBinding.SetBounds(mins, maxs, true);

	// The timer has already advanced, so particles due while the effect was not drawn are dropped
	// and do not arrive in a burst later.
	if (m_EffectBinding.GetFlags() & BINDING_DRAWN_LAST_FRAME)
	{
		for (int i = 0; i < count; ++i)
		{
			auto *particle = static_cast<ZizivJetParticle *>(
				m_EffectBinding.NewParticle(sizeof(ZizivJetParticle), m_MaterialHandle));
			if (!particle)
				break;
			particle->m_Pos = origin;
			// Two separate draws spread the jet independently along up and right.
			const float s1 = FullRangeSpread(m_SpreadSpeed);
			const float s2 = FullRangeSpread(m_SpreadSpeed);
			particle->m_vecVelocity = forward * m_Speed + up * s1 + right * s2;
			particle->m_flLifetime = 0.0f;
			// The life is copied, so later changes to speed or length affect new particles only.
			particle->m_flDieTime = m_flParticleLife;
			particle->m_uchStartSize = ParticleByte(m_StartSize);
			particle->m_uchEndSize = ParticleByte(m_EndSize);
			particle->m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
			particle->m_flRollDelta = ParticleRandomFloat(-m_flRollSpeed, m_flRollSpeed);
		}
	}
	RefreshLightingRamp();
}

void C_ZizivJet::StepParticles(ParticleSimulateCursor *cursor)
{
	// While emitting but not drawn, the particles freeze. Once emission is off they keep ageing
	// even when not drawn, so they still run out.
	if (m_bEmit && !(m_EffectBinding.GetFlags() & BINDING_DRAWN_LAST_FRAME))
		return;
	const float dt = cursor->m_flFrameTime;
	for (auto *p = static_cast<ZizivJetParticle *>(cursor->GetFirst()); p;
		 p = static_cast<ZizivJetParticle *>(cursor->GetNext()))
	{
		cursor->m_pNextParticle = p->m_pNext;
		p->m_flLifetime += dt;
		// A die time that is not a number ends the particle too.
		if (!(p->m_flLifetime <= p->m_flDieTime))
		{
			cursor->FreeParticle(p);
			continue;
		}
		p->m_flRoll += p->m_flRollDelta * dt;
		p->m_Pos += p->m_vecVelocity * dt;
	}
}

Vector C_ZizivJet::RampColour(float age, float dieTime) const
{
	// The small addition avoids dividing by a die time of 0. At age 1 of 2 s the result is about
	// 2, the middle of the jet.
	const float r = age / (dieTime + 0.001f) * 4.0f;
	// Held inside the ramp: a life that is not a finite positive number
	// gives a position off the ramp (or none at all).
	const float position = std::isfinite(r) ? std::clamp(r, 0.0f, 4.0f) : 0.0f;
	// The cap keeps k + 1 inside the ramp at the very end of life.
	const int k = std::min(static_cast<int>(position), kRampSteps - 2);
	Vector colour = m_LightRamp[k] + (m_LightRamp[k + 1] - m_LightRamp[k]) * (position - static_cast<float>(k));
	for (int axis = 0; axis < 3; ++axis)
		colour[axis] = std::min(colour[axis], 1.0f);
	return colour;
}

float C_ZizivJet::ParticleAlpha(const ZizivJetParticle *particle) const
{
	// Half a sine wave over the life: clear at birth and death, strongest midway, where an alpha
	// byte of 128 gives about 0.5.
	return static_cast<float>(m_clrRender >> 24) / 255.0f *
		std::sin(particle->m_flLifetime / particle->m_flDieTime * 3.14159f);
}

float C_ZizivJet::ParticleSize(const ZizivJetParticle *particle) const
{
	// Growth is per second of age, not per fraction of life: sizes 10 and 30 give 20 at 0.5 s and
	// 50 at 2 s. Type 1 reads the entity's current sizes, the others the bytes stored at spawn.
	if (m_nType == 1)
		return m_StartSize + (m_EndSize - m_StartSize) * particle->m_flLifetime;
	return particle->m_uchStartSize + particle->m_flLifetime * (particle->m_uchEndSize - particle->m_uchStartSize);
}

void C_ZizivJet::DrawParticles(ParticleRenderCursor *cursor)
{
	if (!m_pParticleMgr)
		return;
	const Matrix4x4 &modelView = m_pParticleMgr->m_mModelView;
	for (auto *p = static_cast<ZizivJetParticle *>(cursor->GetFirst()); p;)
	{
		Vector view;
		ModelViewTransform(modelView, p->m_Pos, view);
		const Vector colour = RampColour(p->m_flLifetime, p->m_flDieTime);
		const float alpha = ParticleAlpha(p);
		if (m_nType == 1)
			DrawHeatWaveQuad(cursor->GetDrawContext(), view, colour, alpha, ParticleSize(p));
		else
			DrawRotatedParticleQuad(cursor->GetDrawContext(), view, colour, alpha, ParticleSize(p), p->m_flRoll);
		p = static_cast<ZizivJetParticle *>(cursor->GetNext(view.z));
	}
}

void DrawHeatWaveQuad(ParticleDrawContext *context, const Vector &viewPosition, const Vector &colour, float alpha,
	float size)
{
	// The negated test also rejects an alpha that is not a number, such as the one from an age and
	// die time both 0.
	if (!(alpha >= 0.001f) || !context || !context->m_pMeshBuilder)
		return;
	MeshBuilder *builder = context->m_pMeshBuilder;
	const uint8 r = RoundParticleColourByte(colour.x * 254.9f);
	const uint8 g = RoundParticleColourByte(colour.y * 254.9f);
	const uint8 b = RoundParticleColourByte(colour.z * 254.9f);
	const uint8 a = RoundParticleColourByte(alpha * 254.9f);
	Vector normal;
	normal.RandomInRange(-1.0f, 1.0f);
	const float x = viewPosition.x, y = viewPosition.y, z = viewPosition.z;
	// Each row is x, y, then the texture coordinates. Offsets are made in view space, so the quad
	// faces the camera, and the texture's v runs opposite to y.
	const float corners[4][4] = {{x - size, y - size, 0, 1}, {x - size, y + size, 0, 0}, {x + size, y + size, 1, 0},
		{x + size, y - size, 1, 1}};
	for (const auto &corner : corners)
	{
		builder->SetPosition3f(corner[0], corner[1], z);
		builder->SetColor4ub(r, g, b, a);
		builder->SetTexCoord2f(0, corner[2], corner[3]);
		builder->SetNormal(normal);
		builder->NextVertex();
	}
}
