/*
 * Takes two map entities from their network tables to the screen: a volume that gives off glowing
 * particles and a curved beam with a scrolling texture. Static objects tie each received field to
 * a member offset while the library loads. The creating update fixes the emitter's sort position,
 * material and release interval. From then on UpdateFrameEffects spends each frame's time on a
 * countdown and calls SpawnEmber for every release that falls due, while CEmberEmitter's overrides
 * set how a particle slows, wobbles and darkens. The beam stores nothing between frames: its draw
 * is worked out from the received fields and the clock.
 */
#include "client/effects/embers.h"

#include <cmath>
#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/particlemgr.h"
#include "client/world/beamsegdraw.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_EmbersProps[6];
ReceivePropTable s_EmbersTable;
ReceiveProp s_QuadraticBeamProps[6];
ReceivePropTable s_QuadraticBeamTable;

// Fills the arrays from a static object's constructor. Statics of one file are constructed in the
// order they are declared, so this object has to stay below the arrays and tables it writes and
// above the class records that take the tables' addresses.
struct EmberTables
{
	EmberTables()
	{
		// Slot 0 is filled but kept out of the table: Setup gets p + 1 and n - 1, so 5 of the 6
		// slots are received. A field added here needs a larger array as well.
		ReceiveProp *p = s_EmbersProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropInteger(p[n++], "m_nDensity", static_cast<int>(offsetof(C_Embers, m_nDensity)), 4);
		MakeReceivePropInteger(p[n++], "m_nLifetime", static_cast<int>(offsetof(C_Embers, m_nLifetime)), 4);
		MakeReceivePropInteger(p[n++], "m_nSpeed", static_cast<int>(offsetof(C_Embers, m_nSpeed)), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEmit", static_cast<int>(offsetof(C_Embers, m_bEmit)));
		s_EmbersTable.Setup(p + 1, n - 1, "DT_Embers");

		p = s_QuadraticBeamProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropVector(
			p[n++], "m_targetPosition", static_cast<int>(offsetof(C_QuadraticBeam, m_targetPosition)), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropVector(
			p[n++], "m_controlPosition", static_cast<int>(offsetof(C_QuadraticBeam, m_controlPosition)), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropFloatDefault(p[n++], "m_scrollRate", static_cast<int>(offsetof(C_QuadraticBeam, m_scrollRate)), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flWidth", static_cast<int>(offsetof(C_QuadraticBeam, m_flWidth)), 4);
		s_QuadraticBeamTable.Setup(p + 1, n - 1, "DT_QuadraticBeam");
	}
} s_EmberTables;

CClientClassRecord s_EmbersClass("CEmbers", CreateNetworkedEntityOf<C_Embers>, nullptr, &s_EmbersTable);
CClientClassRecord s_QuadraticBeamClass(
	"CEnvQuadraticBeam", CreateNetworkedEntityOf<C_QuadraticBeam>, nullptr, &s_QuadraticBeamTable);

} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_Embers, s_EmbersClass, s_EmbersTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_QuadraticBeam, s_QuadraticBeamClass, s_QuadraticBeamTable)

// ---------------------------------------------------------------------------
// The ember emitter.

EffectRefPtr<CEmberEmitter> CEmberEmitter::Create(const char *debugName)
{
	// The nothrow form gives null when memory runs out, so the holder returned can be empty and
	// has to be tested.
	CEmberEmitter *emitter = new (std::nothrow) CEmberEmitter(debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CEmberEmitter>(emitter);
}

void CEmberEmitter::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	Vector &velocity = particle->m_vecVelocity;
	// VectorNormalize returns the old length and leaves a unit vector, so the jitter below turns
	// only the direction and the speed is put back at the end. A speed of 100 over a frame of 0.02
	// becomes 99.98.
	const float speed = VectorNormalize(velocity) - frameTime;
	velocity.x += ParticleRandomFloat(-0.025f, 0.025f);
	velocity.y += ParticleRandomFloat(-0.025f, 0.025f);
	VectorNormalize(velocity);
	velocity = velocity * speed;
}

Vector CEmberEmitter::ParticleColour(const SimpleEmitterParticle *particle)
{
	// Half way through the life this is 0.5, so a red of 200 is drawn as 0.5 * 200 / 255, about
	// 0.39.
	const float left = 1.0f - particle->m_flLifetime / particle->m_flDieTime;
	return Vector(left * particle->m_uchColor[0] / 255.0f, left * particle->m_uchColor[1] / 255.0f,
		left * particle->m_uchColor[2] / 255.0f);
}

// ---------------------------------------------------------------------------
// Embers.

C_Embers::C_Embers()
{
	m_pEmitter = CEmberEmitter::Create("C_Embers");
}

C_Embers::~C_Embers()
{
	m_pEmitter.Clear();
}

void C_Embers::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType != DATA_UPDATE_CREATED)
		return;
	if (m_pEmitter)
	{
		// Set on creation only: the sort position does not follow an entity that moves later.
		m_pEmitter->SetSortPosition(GetAbsoluteOrigin());
		m_hEmberMaterial = m_pEmitter->FindMaterial("particle/fire");
	}
	// A density of 0 gives an infinite interval; one that arrives negative
	// (the server's unsigned value past the int range) is treated alike, as
	// a negative interval would never let the release loop end.
	m_flSpawnInterval = m_nDensity > 0 ? 1.0f / static_cast<float>(m_nDensity) : INFINITY;
	// Without a rate nothing is released, not even the first ember.
	m_flSpawnTimer = m_nDensity > 0 ? 0.0f : INFINITY;
}

void C_Embers::UpdateFrameEffects()
{
	if (!m_bEmit || !m_pEmitter)
		return;
	float dt = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	// Written as a negation so that a NaN frame time is turned away along with a negative one.
	if (!(dt >= 0.0f))
		return;
	// The timer holds the time still to wait. At a density of 20 the interval is 0.05: a frame of
	// 0.12 that starts with 0.01 on the timer releases three embers, and the 0.01 left over brings
	// the timer to 0.04 for the next frame.
	while (dt >= m_flSpawnTimer)
	{
		dt -= m_flSpawnTimer;
		m_flSpawnTimer = m_flSpawnInterval;
		if (!SpawnEmber())
		{
			// Drops the rest of the frame, so the next try comes a full interval later and refused
			// embers do not pile up as a backlog.
			dt = 0.0f;
			break;
		}
	}
	// An infinite timer stays infinite here, which keeps a volume without a rate silent for good.
	m_flSpawnTimer -= dt;
}

bool C_Embers::SpawnEmber()
{
	// Without the model interface the box stays empty and the embers start at the entity's origin.
	Vector mins(0, 0, 0), maxs(0, 0, 0);
	if (modelinfoclient)
		modelinfoclient->GetModelRenderBounds(GetModelPointer(), mins, maxs);
	Vector point;
	for (int axis = 0; axis < 3; ++axis)
		point[axis] = ParticleRandomFloat(mins[axis], maxs[axis]);
	// Only the origin is added: the box is not turned with the entity's angles.
	point += GetAbsoluteOrigin();

	// m_pEmitter is used untested here; UpdateFrameEffects has checked it before calling, and
	// another caller must do the same.
	auto *ember = static_cast<SimpleEmitterParticle *>(
		m_pEmitter->AddParticleAt(sizeof(SimpleEmitterParticle), m_hEmberMaterial, point));
	if (!ember)
		return false;
	ember->m_flLifetime = 0.0f;
	ember->m_flDieTime = static_cast<float>(m_nLifetime);
	const float shade = ParticleRandomFloat(0.75f, 1.0f);
	// The colour holds red in its low byte, then green, then blue. One shade serves all three
	// channels, so embers differ in brightness but not in hue.
	for (int channel = 0; channel < 3; ++channel)
		ember->m_uchColor[channel] = ParticleByte(static_cast<float>((m_clrRender >> (8 * channel)) & 0xFF) * shade);
	ember->m_uchStartAlpha = 255;
	ember->m_uchEndAlpha = 0;
	ember->m_uchStartSize = 1;
	ember->m_uchEndSize = 0;
	ember->m_flRoll = 0.0f;
	ember->m_flRollDelta = 0.0f;
	ember->m_iFlags = 0;
	Vector forward;
	AnglesToForward(GetAbsoluteAngles(), forward);
	ember->m_vecVelocity = forward * static_cast<float>(m_nSpeed);
	// The division is between integers: a speed of 20 scatters by 2, and a speed below 8 does not
	// scatter at all.
	const float scatter = static_cast<float>(m_nSpeed / 8);
	for (int axis = 0; axis < 3; ++axis)
		ember->m_vecVelocity[axis] += ParticleRandomFloat(-scatter, scatter);
	RefreshVisibility();
	return true;
}

// ---------------------------------------------------------------------------
// Quadratic beam.

int C_QuadraticBeam::DrawModelNow(int)
{
	// Without its sprite's material nothing is bound, and the strip would
	// draw with whatever material was bound last.
	if (!BindBeamMaterial(GetModelPointer(), 0, m_nRenderMode))
		return 1;
	const Vector colour((m_clrRender & 0xFF) / 255.0f, ((m_clrRender >> 8) & 0xFF) / 255.0f,
		((m_clrRender >> 16) & 0xFF) / 255.0f);
	// The control point goes before the target, in the order of the curve's parameters. The scroll
	// comes from the clock, so beams of equal rate move in step.
	DrawQuadraticBeam(GetDrawOrigin(), m_controlPosition, m_targetPosition, m_flWidth, colour, m_scrollRate * Now());
	return 1;
}

// Builds the box in world space, then makes it relative to the draw origin. With the origin at x
// 100, the control at 200 and the target at 300, x spans 0 to 300 and is returned as -100 to 200.
void C_QuadraticBeam::GetDrawBounds(Vector &mins, Vector &maxs)
{
	mins.Init(0, 0, 0);
	maxs.Init(0, 0, 0);
	for (const Vector *point : {&m_targetPosition, &m_controlPosition})
	{
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::fmin(mins[axis], (*point)[axis]);
			maxs[axis] = std::fmax(maxs[axis], (*point)[axis]);
		}
	}
	mins -= GetDrawOrigin();
	maxs -= GetDrawOrigin();
}

Vector QuadraticBezierPoint(const Vector &start, const Vector &control, const Vector &end, float t)
{
	// The three weights add up to 1. At t 0.5 they are 0.25, 0.5 and 0.25, so the curve leans
	// towards the control point; t 0 gives the start and t 1 the end.
	const float u = 1.0f - t;
	return start * (u * u) + control * (2.0f * t * u) + end * (t * t);
}

void DrawQuadraticBeam(const Vector &start, const Vector &control, const Vector &end, float width,
	const Vector &colour, float scroll)
{
	// Tied to the step of t below: 17 points make 16 pieces, and 16 * 0.0625 is 1. That step is a
	// power of two, so the repeated addition reaches exactly 1 and the last point lands on the
	// end.
	constexpr int kPoints = 17;
	CBeamSegDraw strip;
	strip.Begin(kPoints, nullptr);
	// Whole repeats of the texture are dropped, since a scroll that grows with the clock would
	// leave too little float precision for the small steps of t.
	const float scrollPhase = std::fmod(scroll, 1.0f);
	float t = 0.0f;
	for (int i = 0; i < kPoints; ++i, t += 0.0625f)
	{
		BeamSegment segment;
		segment.m_vPos = QuadraticBezierPoint(start, control, end, t);
		segment.m_flTexCoord = scrollPhase - t;
		segment.m_flWidth = width;
		segment.m_flAlpha = 1.0f;
		const bool endPoint = i == 0 || i == kPoints - 1;
		segment.m_vColor = endPoint ? Vector(0, 0, 0) : colour;
		strip.AddSegment(segment);
	}
	strip.Finish();
}
