/*
 * Showers yellow flare sparks from a networked entity and, through a named effect, throws the same
 * sparks as a single burst. Static objects fill the receive table and register the class and the
 * effect. For the entity, the creation update makes the emitter and resets the timer, and client
 * thinks then spend each frame's time on sparks. Both routes share FillSpark and set alpha and
 * lifetime themselves.
 */
#include "client/effects/sparkler.h"

#include <cmath>
#include <cstddef>

#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/particlemgr.h"
#include "game/clientclass.h"
#include "game_shared/util/effectparams.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_SparklerProps[4];
ReceivePropTable s_SparklerTable;

struct SparklerTables
{
	SparklerTables()
	{
		ReceiveProp *p = s_SparklerProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEmit", static_cast<int>(offsetof(C_Sparkler, m_bEmit)));
		MakeReceivePropFloatDefault(p[n++], "m_flScale", static_cast<int>(offsetof(C_Sparkler, m_flScale)), 4);
		// n is 4 here, so the table gets the three entries after the placeholder at index 0. A new
		// prop also needs a larger s_SparklerProps.
		s_SparklerTable.Setup(p + 1, n - 1, "DT_Sparkler");
	}
} s_SparklerTables;

CClientClassRecord s_SparklerClass("CSparkler", CreateNetworkedEntityOf<C_Sparkler>, nullptr, &s_SparklerTable);
ClientEffectRegistration s_SparkleEffect("Sparkle", SparkleCallback);

// A random unit direction (each component -1..1 before normalising).
Vector RandomDirection()
{
	Vector direction = RandomSpread(1.0f);
	VectorNormalize(direction);
	return direction;
}

// The look both kinds of spark share: a spark of the scale's whole part
// shrinking to nothing, rolling, white, flying 4..8 x scale fast.
void FillSpark(SimpleEmitterParticle *spark, float scale)
{
	spark->m_uchStartSize = ParticleByte(std::trunc(scale));
	spark->m_uchEndSize = 0;
	spark->m_flRoll = ParticleRandomFloat(0.0f, 2.0f * static_cast<float>(M_PI));
	spark->m_flRollDelta = ParticleRandomFloat(-static_cast<float>(M_PI), static_cast<float>(M_PI));
	spark->m_uchColor[0] = spark->m_uchColor[1] = spark->m_uchColor[2] = 255;
	spark->m_vecVelocity = RandomDirection() * ParticleRandomFloat(4.0f, 8.0f) * scale;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_Sparkler, s_SparklerClass, s_SparklerTable)

C_Sparkler::~C_Sparkler()
{
	m_pSparkEmitter.Clear();
}

void C_Sparkler::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	// Later updates leave the emitter and timer alone; the think reads m_bEmit and m_flScale
	// afresh each time.
	if (updateType != DATA_UPDATE_CREATED)
		return;
	m_pSparkEmitter = CSimpleEmitter::Create("env_sparkler");
	if (m_pSparkEmitter)
		m_hSparkMaterial = m_pSparkEmitter->FindMaterial("effects/yellowflare");
	m_tSparkTimer.m_flInterval = kSparkInterval;
	m_tSparkTimer.m_flTimeToNext = 0.0f;
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

// Sparks are paid for out of the frame's time, and the leftover shortens the next wait. With
// nothing owed, a frame of 1/60 s makes three (at 0, 7.8 and 15.6 ms) and leaves about 6.8 ms to
// wait. While m_bEmit is off the timer stands still, so no backlog builds up.
void C_Sparkler::RunClientThink()
{
	CSimpleEmitter *emitter = m_pSparkEmitter.Get();
	if (!emitter || !m_bEmit)
		return;
	float remaining = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	while (remaining >= m_tSparkTimer.m_flTimeToNext)
	{
		remaining -= m_tSparkTimer.m_flTimeToNext;
		m_tSparkTimer.m_flTimeToNext = m_tSparkTimer.m_flInterval;
		SimpleEmitterParticle *spark =
			emitter->AddDefaultParticle(m_hSparkMaterial, GetAbsoluteOrigin(), 3.0f, 10);
		if (!spark)
		{
			// The unspent time is dropped, so the next spark is due a full interval later.
			remaining = 0.0f;
			break;
		}
		FillSpark(spark, m_flScale);
		spark->m_uchStartAlpha = 255;
		spark->m_uchEndAlpha = 255;
		spark->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
	}
	m_tSparkTimer.m_flTimeToNext -= remaining;
}

void SparkleCallback(const CEffectParams &params)
{
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("Sparkle");
	if (!emitter)
		return;
	emitter->SetSortPosition(params.m_vOrigin);
	const ParticleMaterialHandle material = emitter->FindMaterial("effects/yellowflare");
	for (int i = 0; i < 64; ++i)
	{
		SimpleEmitterParticle *spark = emitter->AddDefaultParticle(material, params.m_vOrigin, 3.0f, 10);
		if (!spark)
			break;
		FillSpark(spark, params.m_flScale);
		spark->m_uchStartAlpha = 0;
		spark->m_uchEndAlpha = 255;
		spark->m_flDieTime = 1.0f;
	}
}
