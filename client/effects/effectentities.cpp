/*
 * Connects two networked entities to their receive tables and animates them on the client. While
 * the library loads, the tables are filled and then handed to the class records. The water bullet
 * makes an emitter when it is created and each frame lays bubbles and splashes along the path
 * since the last one. For the core ball, received scales pass through ReceiveScale, which picks
 * the start of a change; ApplyRenderFxToBones then asks StepAxisScale for the eased value of each
 * axis and stretches the bone matrix by it.
 */
#include "client/effects/effectentities.h"

#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/particlemgr.h"
#include "game/clientclass.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// These must stay above s_EffectEntityTables: statics in one file are constructed in order of
// declaration, and its constructor fills them.
ReceiveProp s_WaterBulletProps[2];
ReceivePropTable s_WaterBulletTable;
// One leading entry, the base class and nine floats; a new property needs a larger array.
ReceiveProp s_CoreBallProps[11];
ReceivePropTable s_CoreBallTable;

#define BALL_OFFSET(field) static_cast<int>(offsetof(C_PropCoreBall, field))

// The axis is a template argument because the proxy is given none at run time. The field's address
// is ignored, since ReceiveScale stores the value itself.
template <int Axis>
void ReceiveScaleOf(const ReceiveProxyData *data, void *object, void *)
{
	static_cast<C_PropCoreBall *>(object)->ReceiveScale(Axis, data->m_Value.m_Float);
}

struct EffectEntityTables
{
	EffectEntityTables()
	{
		ReceiveProp *p = nullptr;
		int n = 0;
		MakeReceivePropInteger(s_WaterBulletProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_WaterBulletProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		// Starts at the second entry, so the leading one stays out of the table.
		s_WaterBulletTable.Setup(s_WaterBulletProps + 1, 1, "DT_WaterBullet");

		p = s_CoreBallProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		// The scales go through a proxy because a new value can interrupt a running change; the
		// times below are stored without such a step.
		MakeReceivePropFloat(p[n++], "m_flScaleX", BALL_OFFSET(m_flScaleX), 4, 0, ReceiveScaleOf<0>);
		MakeReceivePropFloat(p[n++], "m_flScaleY", BALL_OFFSET(m_flScaleY), 4, 0, ReceiveScaleOf<1>);
		MakeReceivePropFloat(p[n++], "m_flScaleZ", BALL_OFFSET(m_flScaleZ), 4, 0, ReceiveScaleOf<2>);
		MakeReceivePropFloatDefault(p[n++], "m_flLerpTimeX", BALL_OFFSET(m_flLerpTimeX), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flLerpTimeY", BALL_OFFSET(m_flLerpTimeY), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flLerpTimeZ", BALL_OFFSET(m_flLerpTimeZ), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flGoalTimeX", BALL_OFFSET(m_flGoalTimeX), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flGoalTimeY", BALL_OFFSET(m_flGoalTimeY), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flGoalTimeZ", BALL_OFFSET(m_flGoalTimeZ), 4);
		// n is 11 here, so the table holds the ten entries after the leading one.
		s_CoreBallTable.Setup(p + 1, n - 1, "DT_PropCoreBall");
	}
} s_EffectEntityTables;

// The records point at the tables, so they come after the object that fills them.
CClientClassRecord s_WaterBulletClass("CWaterBullet", CreateNetworkedEntityOf<C_WaterBullet>, nullptr,
	&s_WaterBulletTable);
CClientClassRecord s_CoreBallClass("CPropCoreBall", CreateNetworkedEntityOf<C_PropCoreBall>, nullptr, &s_CoreBallTable);
} // namespace


DEFINE_CLASS_RECORD_ACCESSORS(C_WaterBullet, s_WaterBulletClass, s_WaterBulletTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_PropCoreBall, s_CoreBallClass, s_CoreBallTable)

BEGIN_DATADESC(C_PropCoreBall)
	DEFINE_FIELD_FULL(m_flTargetScale, FIELD_FLOAT, 3, FDESC_SAVE, nullptr, nullptr, nullptr,
		DATADESC_SIZE(m_flTargetScale)),
	DEFINE_FIELD_FULL(m_bRunningScale, FIELD_BOOLEAN, 3, FDESC_SAVE, nullptr, nullptr, nullptr,
		DATADESC_SIZE(m_bRunningScale)),
END_DATADESC()

C_WaterBullet::~C_WaterBullet()
{
	m_pBubbleEmitter.Clear();
}

void C_WaterBullet::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	// Later updates must not replace the emitter or move the start of the trail.
	if (updateType != DATA_UPDATE_CREATED)
		return;
	m_pBubbleEmitter = CSimpleEmitter::Create("FX_Bubble");
	if (m_pBubbleEmitter)
		m_pBubbleEmitter->SetSortPosition(GetAbsoluteOrigin());
	// Gives the first frame a starting point, so that its trail begins where the bullet appeared.
	m_vecLastBubbleOrigin = GetAbsoluteOrigin();
}

// Lays one bubble and one splash for about every 5 units travelled: below the cap, 60 units give
// 12 points 5 apart, and 3 units give a single point. Without an emitter only the base class runs.
void C_WaterBullet::UpdateFrameEffects()
{
	if (CSimpleEmitter *emitter = m_pBubbleEmitter.Get())
	{
		const Vector origin = GetAbsoluteOrigin();
		Vector direction = origin - m_vecLastBubbleOrigin;
		const float distance = VectorNormalize(direction);
		// Held before converting: a distance no int holds (or not a number)
		// gives the most bubbles, or one.
		const float wanted = distance * 0.2f;
		const int count = wanted >= static_cast<float>(kMaxBubblesPerFrame) ? kMaxBubblesPerFrame
			: wanted >= 1.0f                                               ? static_cast<int>(wanted)
																		   : 1;
		// The count is at least 1, so the division holds. At the cap the points spread further
		// apart and still span the whole path.
		const float step = distance / static_cast<float>(count);
		const ParticleMaterialHandle bubbleMaterial = emitter->FindMaterial("effects/bubble");
		const ParticleMaterialHandle splashMaterial = emitter->FindMaterial("effects/splash2");
		const Vector velocity = direction * 64.0f + Vector(0, 0, 32);
		for (int i = 0; i < count; ++i)
		{
			// Begins at the old origin and stops one step short of the new one, which becomes the
			// first point of the next frame, so no point is laid twice.
			const Vector position = m_vecLastBubbleOrigin + direction * (step * static_cast<float>(i)) +
				FullRangeRandomVector(-2.5f, 2.5f);
			if (auto *bubble = static_cast<SimpleEmitterParticle *>(
					emitter->AddParticleAt(sizeof(SimpleEmitterParticle), bubbleMaterial, position)))
			{
				bubble->m_flLifetime = 0.0f;
				bubble->m_flDieTime = ParticleRandomFloat(0.75f, 1.25f);
				bubble->m_flRoll = 0.0f;
				bubble->m_flRollDelta = 0.0f;
				const unsigned char grey = ParticleByte(ParticleRandomInt(128, 255));
				bubble->m_uchColor[0] = bubble->m_uchColor[1] = bubble->m_uchColor[2] = grey;
				bubble->m_uchStartAlpha = 255;
				bubble->m_uchEndAlpha = 0;
				bubble->m_uchStartSize = bubble->m_uchEndSize = ParticleByte(ParticleRandomInt(1, 2));
				bubble->m_iFlags = 0;
				bubble->m_vecVelocity = velocity;
			}
			if (auto *splash = static_cast<SimpleEmitterParticle *>(
					emitter->AddParticleAt(sizeof(SimpleEmitterParticle), splashMaterial, position)))
			{
				splash->m_flLifetime = 0.0f;
				splash->m_flDieTime = 0.2f;
				splash->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
				splash->m_flRollDelta = static_cast<float>(ParticleRandomInt(-4, 4));
				const unsigned char grey = ParticleByte(ParticleRandomInt(200, 255));
				splash->m_uchColor[0] = splash->m_uchColor[1] = splash->m_uchColor[2] = grey;
				splash->m_uchStartAlpha = 128;
				splash->m_uchEndAlpha = 0;
				splash->m_uchStartSize = 2;
				splash->m_uchEndSize = 8;
				splash->m_iFlags = 0;
				splash->m_vecVelocity = velocity;
			}
		}
		m_vecLastBubbleOrigin = origin;
	}
	BaseClass::UpdateFrameEffects();
}

// ---------------------------------------------------------------------------
// The core ball.

void C_PropCoreBall::ReceiveScale(int axis, float scale)
{
	// Despite its name, m_flTargetScale is the scale a change starts from; the received scale is
	// where it ends. If 3 arrives while an axis going from 1 to 2 shows 1.5, the new change runs
	// from 1.5 to 3 without a jump. An axis at rest already holds its start.
	if (m_bRunningScale[axis])
		m_flTargetScale[axis] = m_flShownScale[axis];
	float *const scales[3] = {&m_flScaleX, &m_flScaleY, &m_flScaleZ};
	*scales[axis] = scale;
}

// Returns the scale to show now and moves the axis's state on. It follows the clock, not the
// number of calls, so a second call at the same time gives the same value.
float C_PropCoreBall::StepAxisScale(int axis)
{
	const float scales[3] = {m_flScaleX, m_flScaleY, m_flScaleZ};
	const float lerpTimes[3] = {m_flLerpTimeX, m_flLerpTimeY, m_flLerpTimeZ};
	const float goalTimes[3] = {m_flGoalTimeX, m_flGoalTimeY, m_flGoalTimeZ};
	if (m_flTargetScale[axis] == scales[axis])
		return m_flTargetScale[axis];
	m_bRunningScale[axis] = true;
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// The goal time is when the change begins and the lerp time how long it lasts: begun at 10
	// with a length of 2, time 11 gives 0.5. A zero length can give 0 / 0, which the negated test
	// below takes as finished.
	float t = (now - goalTimes[axis]) / lerpTimes[axis];
	// Before the start the axis holds its start scale (the cubic would
	// swell far past the target there); a change without a duration ends
	// at once.
	if (t < 0.0f)
		t = 0.0f;
	else if (!(t < 1.0f))
		t = 1.0f;
	// The cubic 3t² - 2t³ starts and ends with no speed. From 1 to 3, t = 0.25 gives 1.3125 and t
	// = 0.5 gives 2.
	const float value = m_flTargetScale[axis] + (3.0f * t * t - 2.0f * t * t * t) * (scales[axis] - m_flTargetScale[axis]);
	if (t >= 1.0f)
	{
		// The end becomes the start of the next change, so later calls take the early return until
		// another scale arrives.
		m_flTargetScale[axis] = scales[axis];
		m_bRunningScale[axis] = false;
	}
	m_flShownScale[axis] = value;
	return value;
}

// The base class goes first, so the stretch applies to its finished matrix. Each row is scaled by
// its own axis, and the fourth column, the position, is left alone so that the ball changes size
// in place.
void C_PropCoreBall::ApplyRenderFxToBones(Matrix3x4 &bone)
{
	BaseClass::ApplyRenderFxToBones(bone);
	for (int axis = 0; axis < 3; ++axis)
	{
		const float value = StepAxisScale(axis);
		for (int column = 0; column < 3; ++column)
			bone[axis][column] *= value;
	}
}
