// The ash of a kind-2 precipitation entity (see precipitation.h).
#include <cmath>
#include <new>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/particlemgr.h"
#include "client/effects/precipitation.h"
#include "client/player/baseplayer.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

namespace
{
constexpr float kAshViewRange = 56755.84f;
constexpr int kAshViewMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MOVEABLE | CONTENTS_MONSTER | CONTENTS_DEBRIS;
constexpr int kFlecksPerEmber = 250;

Vector VstdlibVector(float lo, float hi)
{
	// Separate statements fix the draw order as x, y, z; as constructor arguments the three calls
	// could run in any order.
	const float x = RandomFloat(lo, hi);
	const float y = RandomFloat(lo, hi);
	const float z = RandomFloat(lo, hi);
	return Vector(x, y, z);
}

bool InsideBox(const Vector &point, const Vector &mins, const Vector &maxs)
{
	// The faces count as inside, and a NaN coordinate fails the test.
	return point.x >= mins.x && point.x <= maxs.x && point.y >= mins.y && point.y <= maxs.y && point.z >= mins.z &&
		point.z <= maxs.z;
}
} // namespace

EffectRefPtr<AshDebrisEffect> AshDebrisEffect::Create(const char *debugName)
{
	// A failed allocation gives an empty reference, which StepAsh checks before it sets up its
	// timers.
	AshDebrisEffect *effect = new (std::nothrow) AshDebrisEffect(debugName);
	if (effect)
		effect->SetAutoDelete(true);
	return EffectRefPtr<AshDebrisEffect>(effect);
}

float AshDebrisEffect::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	// Half a sine wave over the particle's life: 0 at birth, full start alpha halfway, 0 again at
	// the end. A fleck that lives 4 s is brightest at 2 s. The end alpha plays no part here.
	return std::sin(particle->m_flLifetime / particle->m_flDieTime * static_cast<float>(M_PI)) *
		particle->m_uchStartAlpha / 255.0f;
}

float AshDebrisEffect::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	const float roll = CSimpleEmitter::StepRoll(particle, frameTime);
	if (particle->m_iFlags & kFlagSway)
	{
		// The swing follows the global clock, not the particle's age, so flecks with the flag
		// swing in step. Each is pushed along its own horizontal velocity, by at most one frame's
		// travel either way.
		const float sway = std::sin(1.5f * Now()) * frameTime;
		particle->m_Pos.x += particle->m_vecVelocity.x * sway;
		particle->m_Pos.y += particle->m_vecVelocity.y * sway;
	}
	return roll;
}

void CClient_Precipitation::StepAsh()
{
	// The emitter is made on the first step, together with the timers. If that fails the next step
	// tries again, and nothing below runs without an emitter.
	if (!m_pAshEmitter)
	{
		m_pAshEmitter = AshDebrisEffect::Create("ashtray");
		if (!m_pAshEmitter)
			return;
		m_flAshParticleInterval = 1.0f / 192.0f;
		m_flAshViewCheckInterval = 1.0f / 15.0f;
		m_flAshParticleTimer = 0.0f;
		m_flAshViewCheckTimer = 0.0f;
		m_bInAshVolume = false;
		m_nAshCount = 0;
	}
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	Vector forward;
	AnglesToForward(player->GetEyeOrientation(), forward);
	forward.z = 0.0f;
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	// Written as a negated comparison so that a NaN frame time is refused along with a negative
	// one.
	if (!(frameTime >= 0.0f))
		return;
	// The view checks and the spawn tries each spend the whole frame on
	// their own clock: were the checks to spend the tries' time, the ash
	// would fall slower on frames that check.
	float dt = frameTime;
	Vector mins, maxs;
	CollisionProp()->LocalBoxToWorldBox(CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs(), &mins, &maxs);
	const Vector eye = player->GetEyePoint();

	// The timer holds the time left until the next check. It starts at 0, so a first frame of 0.1
	// s checks at once and again after 0.067 s, leaving 0.033 s on the timer. After the first pass
	// dt shrinks by a full interval each time, which ends the loop.
	while (dt >= m_flAshViewCheckTimer)
	{
		dt -= m_flAshViewCheckTimer;
		m_flAshViewCheckTimer = m_flAshViewCheckInterval;
		CTraceResult trace;
		// (The shared trace draws itself while "r_visualizetraces" is set.)
		UTIL_TraceLineIgnore(eye, eye + forward * kAshViewRange, kAshViewMask, player, 0, &trace);
		// With nothing hit along the view there is no end point to sweep to, and the previous
		// verdict and centre stay in force.
		if (trace.m_flFraction == 1.0f)
			continue;
		CTraceRay ray;
		ray.InitBox(eye, trace.m_vecEnd, Vector(-1, -1, -1), Vector(1, 1, 1));
		CTraceResult sweep;
		UTIL_TraceAgainstEntity(ray, kAshViewMask, this, 0, &sweep);
		if (reinterpret_cast<C_BaseEntity *>(sweep.m_pEnt) != this)
		{
			m_bInAshVolume = false;
			continue;
		}
		m_bInAshVolume = true;
		// An eye already inside the volume is itself the centre; otherwise the centre lies 256
		// units past the point where the sweep entered, so that ash is spawned within the volume
		// rather than at its face.
		m_vecAshCentre = sweep.m_bStartSolid ? eye : sweep.m_vecEnd + forward * 256.0f;
	}
	m_flAshViewCheckTimer -= dt;
	if (!m_bInAshVolume)
		return;

	dt = frameTime;
	const Vector velocity = player->CurrentAbsVelocity();
	m_pAshEmitter->SetSortPosition(m_vecAshCentre);
	// A moving player gets the ash ahead of him: 256 units along the view plus two seconds of
	// travel. Only x and y of this offset are used below.
	const Vector offset = velocity.Length() > 0.0f ? forward * 256.0f + velocity * 2.0f : Vector(0, 0, 0);
	// At 192 tries a second, a frame of 1/60 s makes 3.2 on average, the fraction carried over in
	// the timer. A point outside the entity's box still uses up its try, so less ash appears near
	// the edges.
	while (dt >= m_flAshParticleTimer)
	{
		dt -= m_flAshParticleTimer;
		m_flAshParticleTimer = m_flAshParticleInterval;
		const int height = RandomInt(0, 128);
		const Vector r = VstdlibVector(-256.0f, 256.0f);
		const Vector point(m_vecAshCentre.x + offset.x + r.x, m_vecAshCentre.y + offset.y + r.y,
			m_vecAshCentre.z + static_cast<float>(height));
		if (!InsideBox(point, mins, maxs))
			continue;
		AddAshParticle(point, height, forward, eye);
	}
	m_flAshParticleTimer -= dt;
}

void CClient_Precipitation::AddAshParticle(const Vector &point, int height, const Vector &forward, const Vector &eye)
{
	bool ember = false;
	Vector position = point;
	// The count goes up before the particle is made, so a refused particle counts too. Every 250th
	// call makes an ember and starts the count again.
	if (++m_nAshCount >= kFlecksPerEmber)
	{
		m_nAshCount = 0;
		ember = true;
		// An ember leaves the tested point for one ahead of the centre, near eye height, and this
		// new place is not tested against the box.
		position = m_vecAshCentre + forward * 256.0f + VstdlibVector(-128.0f, 128.0f);
		position.z = eye.z + RandomFloat(-16.0f, 64.0f);
	}
	static const char *const kFlecks[3] = {"effects/fleck_ash1", "effects/fleck_ash2", "effects/fleck_ash3"};
	const char *materialName = ember ? "effects/ember_swirling001" : kFlecks[ParticleRandomInt(0, 2)];
	const ParticleMaterialHandle material = ParticleMgr()->FindMaterial(materialName);
	auto *particle = static_cast<SimpleEmitterParticle *>(
		m_pAshEmitter->AddParticleAt(sizeof(SimpleEmitterParticle), material, position));
	if (!particle)
		return;
	particle->m_flLifetime = 0.0f;
	if (ember)
	{
		particle->m_flDieTime = 2.5f;
		Vector toEye = eye - position;
		VectorNormalize(toEye);
		particle->m_vecVelocity = toEye * 75.0f + VstdlibVector(-64.0f, 64.0f);
	}
	else
	{
		// Flecks spawned higher live longer: 4 s at height 0, 6 s at 64 and 8 s at 128.
		particle->m_flDieTime = 4.0f + static_cast<float>(height) * 0.03125f;
		const float vx = RandomFloat(-20.0f, 20.0f);
		const float vy = RandomFloat(-20.0f, 20.0f);
		const float vz = RandomFloat(-15.0f, -10.0f);
		particle->m_vecVelocity.Init(vx, vy, vz);
	}
	const unsigned char grey = ParticleByte(ParticleRandomInt(125, 225));
	particle->m_uchColor[0] = particle->m_uchColor[1] = particle->m_uchColor[2] = grey;
	particle->m_uchStartAlpha = 255;
	particle->m_uchEndAlpha = 255;
	particle->m_uchStartSize = 1;
	particle->m_uchEndSize = 1;
	particle->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	particle->m_flRollDelta = ParticleRandomFloat(-0.15f, 0.15f);
	// Only a draw of 0 or 1 sets the sway flag that StepRoll looks for, so most flecks drift
	// without swinging.
	const int sway = ParticleRandomInt(0, 10);
	particle->m_iFlags = SIMPLE_PARTICLE_FLAG_WINDBLOWN | (sway <= 1 ? AshDebrisEffect::kFlagSway : 0);
}
