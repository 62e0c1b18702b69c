/*
 * Feeds three networked particle entities with received settings and emits their particles by time
 * or by distance moved. The receive tables built at start-up write server values straight into the
 * entity fields. The two spore entities start their effect when OnDataChanged reports creation,
 * and both meter their spawning through RunSpawnTimer; the fire trail builds on its base class's
 * StartEffect instead. The explosion and the fire trail hand particles to emitters they hold,
 * while the spore trail keeps its particles in its own effect binding and moves and draws them
 * itself. UpdateEffect emits nothing until StartEffect has succeeded, so a failed start leaves an
 * entity that is merely silent.
 */
#include "client/effects/sporeeffects.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/particlemgr.h"
#include "client/view/viewrender.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Read afresh at each update, so a change takes effect on the next frame. A distance of exactly
// this value already counts as far.
ConVar cl_sporeclipdistance("cl_sporeclipdistance", "512", FCVAR_CHEAT | FCVAR_CLIENTDLL);

namespace
{
// The array sizes must match the number of entries the constructor below fills, the placeholder
// entry included: nine, nine and four.
ReceiveProp s_SporeExplosionProps[9];
ReceivePropTable s_SporeExplosionTable;
ReceiveProp s_SporeTrailProps[9];
ReceivePropTable s_SporeTrailTable;
ReceiveProp s_FireTrailProps[4];
ReceivePropTable s_FireTrailTable;

// Received values are written at these byte offsets, so an entry must name a field of the very
// class its table belongs to.
#define EXPLOSION_OFFSET(field) static_cast<int>(offsetof(C_SporeExplosion, field))
#define SPORE_OFFSET(field) static_cast<int>(offsetof(C_SporeTrail, field))
#define FIRE_OFFSET(field) static_cast<int>(offsetof(C_FireTrail, field))

// Its one static instance fills the three tables during static initialisation. It is defined
// before the class records below, which take the addresses of these tables.
struct SporeTables
{
	SporeTables()
	{
		ReceiveProp *p = s_SporeExplosionProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flSpawnRate", EXPLOSION_OFFSET(m_flSpawnRate), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flParticleLifetime", EXPLOSION_OFFSET(m_flParticleLifetime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flStartSize", EXPLOSION_OFFSET(m_flStartSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flEndSize", EXPLOSION_OFFSET(m_flEndSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flSpawnRadius", EXPLOSION_OFFSET(m_flSpawnRadius), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEmit", EXPLOSION_OFFSET(m_bEmit));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bDontRemove", EXPLOSION_OFFSET(m_bDontRemove));
		// The first entry is a placeholder and is left out: p + 1 and n - 1 pass the eight real
		// properties of the nine filled.
		s_SporeExplosionTable.Setup(p + 1, n - 1, "DT_SporeExplosion");

		p = s_SporeTrailProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flSpawnRate", SPORE_OFFSET(m_flSpawnRate), 4);
		// A vector takes twelve bytes, three floats, and needs its own proxy where the plain
		// floats use the default one.
		MakeReceivePropVector(p[n++], "m_vecEndColor", SPORE_OFFSET(m_vecEndColor), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropFloatDefault(p[n++], "m_flParticleLifetime", SPORE_OFFSET(m_flParticleLifetime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flStartSize", SPORE_OFFSET(m_flStartSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flEndSize", SPORE_OFFSET(m_flEndSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flSpawnRadius", SPORE_OFFSET(m_flSpawnRadius), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEmit", SPORE_OFFSET(m_bEmit));
		s_SporeTrailTable.Setup(p + 1, n - 1, "DT_SporeTrail");

		p = s_FireTrailProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		// C_FireTrail declares neither this field nor m_flLifetime itself; both are inherited from
		// its trail base class.
		MakeReceivePropInteger(p[n++], "m_nAttachment", FIRE_OFFSET(m_nAttachment), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flLifetime", FIRE_OFFSET(m_flLifetime), 4);
		s_FireTrailTable.Setup(p + 1, n - 1, "DT_FireTrail");
	}
} s_SporeTables;

CClientClassRecord s_SporeExplosionClass(
	"SporeExplosion", CreateNetworkedEntityOf<C_SporeExplosion>, nullptr, &s_SporeExplosionTable);
CClientClassRecord s_SporeTrailClass("SporeTrail", CreateNetworkedEntityOf<C_SporeTrail>, nullptr, &s_SporeTrailTable);
CClientClassRecord s_FireTrailClass("CFireTrail", CreateNetworkedEntityOf<C_FireTrail>, nullptr, &s_FireTrailTable);

// The order matters, since UpdateEffect picks by index: 0 and 1 are smoke for the puffs, 5 to 9
// are the flamelets for the flames. StartEffect looks up all ten, so the count must stay equal to
// the size of m_hMaterial.
const char *const kFireTrailMaterials[10] = {"particle/particle_smokegrenade", "particle/particle_noisesphere",
	"effects/fire_embers1", "effects/fire_embers2", "effects/fire_embers3", "sprites/flamelet1", "sprites/flamelet2",
	"sprites/flamelet3", "sprites/flamelet4", "sprites/flamelet5"};

// Zero at birth, 1 at mid-life and zero again at death. An ember that lives 2 seconds is at sin(pi
// / 4), about 0.71, after half a second. The die time must not be zero, as it is the divisor.
float HalfSineOfLife(const SimpleEmitterParticle *particle)
{
	return std::sin(particle->m_flLifetime / particle->m_flDieTime * static_cast<float>(M_PI));
}

// Consumes the frame's time event by event at the interval (0 < interval);
// each event calls emit, and a refused one ends the frame's events.
template <class Emit>
void RunSpawnTimer(float frameTime, float interval, float &timeToNext, Emit emit)
{
	// Written as negated comparisons so that a NaN interval or frame time is caught too. The
	// infinite wait then lasts until someone sets timeToNext again, as SetSpawnRate does.
	if (!(interval > 0.0f) || !(frameTime >= 0.0f))
	{
		timeToNext = INFINITY;
		return;
	}
	// t is the part of the frame not yet used up. With an interval of 0.03125, a frame of 0.05 and
	// timeToNext at 0, events fall at 0 and 0.03125; 0.01875 is left over, so the next event is
	// due in 0.0125.
	float t = frameTime;
	while (timeToNext <= t)
	{
		t -= timeToNext;
		// Set before emit is called, so that a refused event still waits a full interval.
		timeToNext = interval;
		if (!emit())
		{
			// Drops the rest of the frame: without this the subtraction below would shorten the
			// wait after a refusal.
			t = 0.0f;
			break;
		}
	}
	// Carries the unused time into the next frame, which keeps the average rate independent of the
	// frame rate.
	timeToNext -= t;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_SporeExplosion, s_SporeExplosionClass, s_SporeExplosionTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_SporeTrail, s_SporeTrailClass, s_SporeTrailTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_FireTrail, s_FireTrailClass, s_FireTrailTable)

// ---------------------------------------------------------------------------
// SporeEffect

EffectRefPtr<SporeEffect> SporeEffect::Create(const char *debugName)
{
	// When the allocation fails the pointer is null and the returned holder is empty, which
	// StartEffect tests for.
	SporeEffect *effect = new (std::nothrow) SporeEffect(debugName);
	if (effect)
		effect->SetAutoDelete(true);
	return EffectRefPtr<SporeEffect>(effect);
}

// Follows the half sine instead of running from start to end alpha; m_uchEndAlpha plays no part. A
// start alpha of 128 peaks at about 0.5.
float SporeEffect::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	return HalfSineOfLife(particle) * particle->m_uchStartAlpha / 255.0f;
}

void SporeEffect::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	// Direction and speed are handled apart: the direction is jittered and made unit length again,
	// so the wandering itself does not change the speed.
	Vector direction = particle->m_vecVelocity;
	const float speed = VectorNormalize(direction);
	direction += FullRangeRandomVector(-0.5f, 0.5f);
	VectorNormalize(direction);
	// The speed has no floor here; the spawn values keep it from running out early. The slowest
	// ember starts at 128 and lives 2 seconds, 128 - 64 * 2 = 0, and the slowest puff starts at 64
	// and lives 1 second.
	particle->m_vecVelocity = direction * (speed - 64.0f * frameTime);
}

// Scales the colour by the same factor as ParticleAlpha, so both rise and fall together. A red of
// 225 at mid-life with start alpha 255 gives about 0.88.
Vector SporeEffect::ParticleColour(const SimpleEmitterParticle *particle)
{
	const float k = HalfSineOfLife(particle) * particle->m_uchStartAlpha / 255.0f;
	return Vector(particle->m_uchColor[0] / 255.0f * k, particle->m_uchColor[1] / 255.0f * k,
		particle->m_uchColor[2] / 255.0f * k);
}

// ---------------------------------------------------------------------------
// C_SporeExplosion

C_SporeExplosion::~C_SporeExplosion()
{
	// The manager is stored only after a successful attach, so a binding that was never attached
	// is not detached here.
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
	m_pSporeEffect.Clear();
}

// The zero wait makes a burst due on the next update. UpdateEffect changes the rate without
// calling this, so that crossing the distance limit does not trigger an extra burst.
void C_SporeExplosion::SetSpawnRate(float rate)
{
	m_flRateInUse = rate;
	m_flSpawnInterval = 1.0f / rate;
	m_flTimeToNextSpawn = 0.0f;
}

void C_SporeExplosion::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
	{
		// The rate is set before the effect starts, so the first update already has the received
		// interval.
		SetSpawnRate(m_flSpawnRate);
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
	}
	else if (m_bEmit)
	{
		// While emitting, any later update restarts the timer, whether or not the rate itself
		// changed.
		SetSpawnRate(m_flSpawnRate);
	}
	// Comes after StartEffect because the emitter is made there; it also passes on later changes
	// of the flag.
	if (m_pSporeEffect)
		m_pSporeEffect->SetStayWhenEmptied(m_bDontRemove);
}

void C_SporeExplosion::StartEffect(CParticleMgr *manager, void *)
{
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;
	// Stored before the emitter is made, so the destructor detaches the binding even when the
	// emitter could not be created.
	m_pParticleMgr = manager;
	m_pSporeEffect = SporeEffect::Create("C_SporeExplosion");
	if (!m_pSporeEffect)
		return;
	m_hMaterial = m_pSporeEffect->FindMaterial("particle/fire");
	m_hPuffMaterial = m_pSporeEffect->FindMaterial("particle/particle_noisesphere");
	// Taken once, at the place where the entity is when the effect starts.
	m_pSporeEffect->SetSortPosition(GetAbsoluteOrigin());
	m_pSporeEffect->SetFadeDistances(64.0f, 128.0f);
}

void C_SporeExplosion::UpdateEffect(float frameTime)
{
	// Returning here also stops the spawn timer: time spent not emitting is not saved up for later
	// bursts.
	if (!m_bEmit || !m_pSporeEffect)
		return;
	const float distance = (PrimaryViewOrigin() - GetAbsoluteOrigin()).Length();
	if (distance >= cl_sporeclipdistance.GetFloat())
	{
		// Equality means the full rate is in use, so the halving happens once on going far and not
		// again each frame. A rate of 32 becomes 16, one burst every 0.0625 seconds. The wait
		// already running is kept; the new interval applies from the next burst.
		if (m_flRateInUse == m_flSpawnRate)
		{
			m_flRateInUse = m_flSpawnRate * 0.5f;
			m_flSpawnInterval = 1.0f / m_flRateInUse;
		}
	}
	else if (m_flRateInUse != m_flSpawnRate)
	{
		m_flRateInUse = m_flSpawnRate;
		m_flSpawnInterval = 1.0f / m_flRateInUse;
	}
	RunSpawnTimer(frameTime, m_flSpawnInterval, m_flTimeToNextSpawn, [this] { return AddBurst(); });
}

// Needs a live emitter, which UpdateEffect checks before calling. A refusal returns false, and
// RunSpawnTimer then gives up the rest of the frame; embers already added stay.
bool C_SporeExplosion::AddBurst()
{
	SporeEffect *effect = m_pSporeEffect.Get();
	Vector forward;
	AnglesToForward(GetAbsoluteAngles(), forward);
	const Vector origin = GetAbsoluteOrigin();
	for (int i = 0; i < 4; ++i)
	{
		// Embers start within the full spawn radius, the puff below within half of it, which keeps
		// the larger sprite nearer the centre.
		const Vector position = origin + FullRangeRandomVector(-m_flSpawnRadius, m_flSpawnRadius);
		auto *ember = static_cast<SimpleEmitterParticle *>(
			effect->AddParticleAt(sizeof(SimpleEmitterParticle), m_hMaterial, position));
		if (!ember)
			return false;
		ember->m_flLifetime = 0.0f;
		ember->m_flDieTime = 2.0f;
		ember->m_flRoll = 0.0f;
		ember->m_flRollDelta = 0.0f;
		ember->m_uchColor[0] = 225;
		ember->m_uchColor[1] = 140;
		ember->m_uchColor[2] = 64;
		ember->m_uchStartAlpha = ParticleByte(ParticleRandomInt(128, 255));
		ember->m_uchEndAlpha = 0;
		ember->m_uchStartSize = ParticleByte(ParticleRandomInt(1, 2));
		ember->m_uchEndSize = 1;
		ember->m_iFlags = 0;
		ember->m_vecVelocity = forward * ParticleRandomFloat(128.0f, 256.0f);
	}
	const float half = m_flSpawnRadius * 0.5f;
	const Vector position = origin + FullRangeRandomVector(-half, half);
	auto *puff = static_cast<SimpleEmitterParticle *>(
		effect->AddParticleAt(sizeof(SimpleEmitterParticle), m_hPuffMaterial, position));
	if (!puff)
		return false;
	puff->m_flLifetime = 0.0f;
	puff->m_flDieTime = 1.0f;
	puff->m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
	puff->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
	puff->m_uchColor[0] = 225;
	puff->m_uchColor[1] = 140;
	puff->m_uchColor[2] = 64;
	puff->m_uchStartAlpha = ParticleByte(ParticleRandomInt(32, 64));
	puff->m_uchEndAlpha = 0;
	// Only the puff uses the received sizes; the embers have small fixed ones. Both values pass
	// through ParticleByte because particle sizes are stored in a byte.
	puff->m_uchStartSize = ParticleByte(m_flStartSize);
	puff->m_uchEndSize = ParticleByte(m_flEndSize);
	puff->m_iFlags = 0;
	puff->m_vecVelocity = forward * ParticleRandomFloat(64.0f, 128.0f);
	return true;
}

// ---------------------------------------------------------------------------
// C_SporeTrail

C_SporeTrail::C_SporeTrail()
{
	// Until GetFollowedEntityPlacement has run once, identity leaves the spores' own coordinates
	// unchanged when they are drawn.
	SetIdentityMatrix4x4(m_AttachmentMatrix);
}

C_SporeTrail::~C_SporeTrail()
{
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

void C_SporeTrail::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		StartEffect(ParticleMgr());
}

void C_SporeTrail::StartEffect(CParticleMgr *manager)
{
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;
	m_hMaterial = manager->FindMaterial("particle/particle_noisesphere");
	m_pParticleMgr = manager;
	// The rate is fixed here at 64 a second; the received m_flSpawnRate is not consulted.
	m_flSpawnInterval = 1.0f / 64.0f;
	m_flTimeToNextSpawn = 0.0f;
}

// The matrix is built from the placement just computed. Because spore positions are relative to
// it, the whole swarm moves with the attachment without any particle being touched.
void C_SporeTrail::GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles)
{
	FollowAttachmentPlacement(followed, 1, origin, angles);
	AnglesOriginToMatrix4x4(m_AttachmentMatrix, origin, angles);
}

void C_SporeTrail::UpdateEffect(float frameTime)
{
	if (!m_pParticleMgr || !m_bEmit)
		return;
	RunSpawnTimer(frameTime, m_flSpawnInterval, m_flTimeToNextSpawn, [this] {
		auto *spore = static_cast<SimpleEmitterParticle *>(
			m_EffectBinding.NewParticle(sizeof(SimpleEmitterParticle), m_hMaterial));
		if (!spore)
			return false;
		// A small offset in attachment space, not a world position; adding the entity's origin
		// here would count it twice at drawing.
		spore->m_Pos = FullRangeRandomVector(-4.0f, 4.0f);
		spore->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		spore->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
		spore->m_flLifetime = 0.0f;
		// At 64 spores a second this lifetime keeps about 32 alive.
		spore->m_flDieTime = 0.5f;
		spore->m_uchColor[0] = 225;
		spore->m_uchColor[1] = 140;
		spore->m_uchColor[2] = 64;
		spore->m_uchStartAlpha = ParticleByte(ParticleRandomInt(64, 128));
		spore->m_uchEndAlpha = 0;
		spore->m_uchStartSize = 1;
		spore->m_uchEndSize = 1;
		spore->m_iFlags = 0;
		spore->m_vecVelocity = FullRangeRandomVector(-8.0f, 8.0f);
		return true;
	});
}

void C_SporeTrail::StepParticles(ParticleSimulateCursor *cursor)
{
	// Neither moves nor ages the spores while emission is off, so they resume where they were if
	// it comes back on.
	if (!m_bEmit)
		return;
	const float dt = cursor->m_flFrameTime;
	for (auto *spore = static_cast<SimpleEmitterParticle *>(cursor->GetFirst()); spore;
		 spore = static_cast<SimpleEmitterParticle *>(cursor->GetNext()))
	{
		// The successor is taken before the particle can be freed, since the walk must not read a
		// freed particle.
		cursor->m_pNextParticle = spore->m_pNext;
		spore->m_Pos += spore->m_vecVelocity * dt;
		spore->m_flLifetime += dt;
		// The negated test also frees a spore whose lifetime has become NaN, which would otherwise
		// never expire.
		if (!(spore->m_flLifetime < spore->m_flDieTime))
			cursor->FreeParticle(spore);
	}
}

void C_SporeTrail::DrawParticles(ParticleRenderCursor *cursor)
{
	if (!m_bEmit || !m_pParticleMgr)
		return;
	// The spores live in the attachment's space.
	const Matrix4x4 modelView = MultiplyMatrix4x4(m_pParticleMgr->m_mModelView, m_AttachmentMatrix);
	for (ParticleHeader *spore = cursor->GetFirst(); spore;)
	{
		Vector view;
		// Must come before GetNext, which is given the view depth of the sprite just drawn.
		ModelViewTransform(modelView, spore->m_Pos, view);
		DrawRotatedParticleQuad(cursor->GetDrawContext(), view, Vector(1, 1, 1), 1.0f, 4.0f, 0.0f);
		spore = cursor->GetNext(view.z);
	}
}

// ---------------------------------------------------------------------------
// C_FireTrail

C_FireTrail::~C_FireTrail()
{
	m_pTrailEmitter.Clear();
	m_pSmokeEmitter.Clear();
}

void C_FireTrail::StartEffect(CParticleMgr *manager, void *unused)
{
	BaseClass::StartEffect(manager, unused);
	// The base class's start is expected to leave a manager behind; without one no emitters are
	// made and UpdateEffect does nothing.
	if (!m_pParticleMgr)
		return;
	m_pTrailEmitter = CSimpleEmitter::Create("FireTrail");
	if (!m_pTrailEmitter)
		return;
	m_pTrailEmitter->SetSortPosition(GetAbsoluteOrigin());
	// The handles looked up through this emitter are also used for the particles added to the
	// smoke emitter.
	for (int i = 0; i < 10; ++i)
		m_hMaterial[i] = m_pTrailEmitter->FindMaterial(kFireTrailMaterials[i]);
	m_pSmokeEmitter = CSmokeParticle::Create("FireTrail_Smoke");
	if (m_pSmokeEmitter)
	{
		m_pSmokeEmitter->SetSortPosition(GetAbsoluteOrigin());
		m_pSmokeEmitter->SetFadeDistances(64.0f, 128.0f);
	}
	// Gives the first update a real starting point. Left at zero, the first frame would lay flames
	// all the way from the world's origin.
	m_vecLastPosition = GetAbsoluteOrigin();
}

void C_FireTrail::UpdateEffect(float)
{
	CSmokeParticle *smoke = m_pSmokeEmitter.Get();
	// Both emitters are required, though the particles below all go to the smoke emitter.
	if (!m_pTrailEmitter || !smoke)
		return;
	// The lifetime is compared with the clock, not counted down. Once it has passed nothing new is
	// added, while particles already in the emitters are left to them.
	if (m_flLifetime != 0.0f && m_flLifetime <= Now())
		return;

	const Vector origin = GetAbsoluteOrigin();
	Vector move = origin - m_vecLastPosition;
	const float length = VectorNormalize(move);
	// Held before converting: a move that is not a number places one flame.
	const float wanted = length * 0.25f;
	// A move of 40 units gives 10 flames; one of 400 wants 100 and is held at 32, now 12.5 units
	// apart. A standing entity still gets one.
	const int count = wanted >= static_cast<float>(kMaxFlamesPerFrame) ? kMaxFlamesPerFrame
		: wanted >= 1.0f                                             ? static_cast<int>(wanted)
																	 : 1;
	for (int i = 1; i <= count; ++i)
	{
		// Counting from 1 to count puts the last flame at the new origin and none at the old one,
		// which the previous frame already covered. The scatter is added afterwards.
		const Vector position = m_vecLastPosition + move * (length / static_cast<float>(count)) * static_cast<float>(i) +
			FullRangeRandomVector(-4.0f, 4.0f);
		auto *flame = static_cast<SimpleEmitterParticle *>(smoke->AddParticleAt(
			sizeof(SimpleEmitterParticle), m_hMaterial[ParticleRandomInt(5, 9)], position));
		// A refused flame is skipped and the rest are still tried, unlike a spore burst, which
		// ends at the first refusal.
		if (!flame)
			continue;
		flame->m_flLifetime = 0.0f;
		flame->m_flDieTime = 0.5f;
		flame->m_vecVelocity = FullRangeRandomVector(0.0f, 1.0f) * ParticleRandomFloat(32.0f, 64.0f);
		flame->m_vecVelocity.z += 50.0f;
		flame->m_uchColor[0] = flame->m_uchColor[1] = flame->m_uchColor[2] = 255;
		flame->m_uchStartAlpha = 255;
		flame->m_uchEndAlpha = 0;
		flame->m_uchStartSize = 16;
		flame->m_uchEndSize = 4;
		flame->m_flRoll = 0.0f;
		flame->m_flRollDelta = ParticleRandomFloat(-16.0f, 16.0f);
		flame->m_iFlags = 0;
	}

	const Vector position = origin + FullRangeRandomVector(-4.0f, 4.0f);
	if (auto *puff = static_cast<SimpleEmitterParticle *>(
			smoke->AddParticleAt(sizeof(SimpleEmitterParticle), m_hMaterial[ParticleRandomInt(0, 1)], position)))
	{
		puff->m_flLifetime = 0.0f;
		// Gives a life between 0.80625 and 0.84375 seconds, a little longer than a flame's 0.5.
		puff->m_flDieTime = ParticleRandomFloat(0.05625f, 0.09375f) + 0.75f;
		puff->m_vecVelocity = FullRangeRandomVector(0.0f, 1.0f) * ParticleRandomFloat(32.0f, 64.0f);
		puff->m_vecVelocity.z += ParticleRandomFloat(50.0f, 100.0f);
		puff->m_uchColor[0] = 127;
		puff->m_uchColor[1] = 122;
		puff->m_uchColor[2] = 102;
		const float size = ParticleRandomFloat(0.75f, 1.25f) * 16.0f;
		puff->m_uchStartSize = ParticleByte(size);
		// Derived from the stored byte, not the float. Sizes run from 12 to 20, so the end size
		// lies between 30 and 50 and fits a byte.
		puff->m_uchEndSize = ParticleByte(static_cast<float>(puff->m_uchStartSize) * 2.5f);
		puff->m_uchStartAlpha = 64;
		puff->m_uchEndAlpha = 0;
		puff->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		puff->m_flRollDelta = ParticleRandomFloat(-16.0f, 16.0f);
		puff->m_iFlags = 0;
	}
	// Updated even when particles were refused, so a gap in the trail is not filled in later.
	m_vecLastPosition = origin;
}
