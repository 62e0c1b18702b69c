/*
 * Simulates falling snow on the client: brush volumes are registered, flakes are spawned in them
 * around the local player, and each flake is moved until it dies. RegisterSnowFallVolume makes the
 * shared manager on first use and hands it the entity's box. From then on RunClientThink drives
 * StepSnowFall, which places the spawn centre, refreshes the list of active volumes on a slower
 * timer, and passes the frame time to one of two spawners. Both spawners run on the same spawn
 * clock and end in AddSnowFlake, which fills particles of the one emitter. The emitter's own step
 * then ages, moves and frees them.
 */
#include "client/effects/snowfall.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "client/core/clientutil.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/particlemgr.h"
#include "client/effects/precipitation.h"
#include "client/player/baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "engine/ienginetrace.h"
#include "game_shared/physics/collisionutils.h"
#include "game_shared/util/envwindshared.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

CSnowFallManager *SnowFallManager = nullptr;

ConVar r_SnowEnable("r_SnowEnable", "1", 0, "Snow Enable");
// A cap on live flakes, tested before each spawn attempt. One attempt inside a volume can add two
// flakes, so the count can pass the cap by one.
ConVar r_SnowParticles("r_SnowParticles", "500", FCVAR_CHEAT, "Snow.");
// The base radius when the eye is inside a volume; half the player's speed is added, so 200 units
// a second gives 356.
ConVar r_SnowInsideRadius("r_SnowInsideRadius", "256", FCVAR_CHEAT, "Snow.");
ConVar r_SnowOutsideRadius("r_SnowOutsideRadius", "1024", FCVAR_CHEAT, "Snow.");
ConVar r_SnowSpeedScale("r_SnowSpeedScale", "1", FCVAR_CHEAT, "Snow.");
ConVar r_SnowPosScale("r_SnowPosScale", "1", FCVAR_CHEAT, "Snow.");
ConVar r_SnowFallSpeed("r_SnowFallSpeed", "1.5", FCVAR_CHEAT, "Snow fall speed scale.");
ConVar r_SnowWindScale("r_SnowWindScale", "0.0035", FCVAR_CHEAT, "Snow.");
ConVar r_SnowDebugBox("r_SnowDebugBox", "0", FCVAR_CHEAT, "Snow Debug Boxes.");
ConVar r_SnowZoomOffset("r_SnowZoomOffset", "384.0f", FCVAR_CHEAT, "Snow.");
ConVar r_SnowZoomRadius("r_SnowZoomRadius", "512.0f", FCVAR_CHEAT, "Snow.");
ConVar r_SnowStartAlpha("r_SnowStartAlpha", "25", FCVAR_CHEAT, "Snow.");
ConVar r_SnowEndAlpha("r_SnowEndAlpha", "255", FCVAR_CHEAT, "Snow.");
ConVar r_SnowColorRed("r_SnowColorRed", "150", FCVAR_CHEAT, "Snow.");
ConVar r_SnowColorGreen("r_SnowColorGreen", "175", FCVAR_CHEAT, "Snow.");
ConVar r_SnowColorBlue("r_SnowColorBlue", "200", FCVAR_CHEAT, "Snow.");
ConVar r_SnowStartSize("r_SnowStartSize", "1", FCVAR_CHEAT, "Snow.");
ConVar r_SnowEndSize("r_SnowEndSize", "0", FCVAR_CHEAT, "Snow.");
ConVar r_SnowRayLength("r_SnowRayLength", "8192.0f", FCVAR_CHEAT, "Snow.");
ConVar r_SnowRayRadius("r_SnowRayRadius", "256", FCVAR_CHEAT, "Snow.");
ConVar r_SnowRayEnable("r_SnowRayEnable", "1", FCVAR_CHEAT, "Snow.");

namespace
{
// The faces count as inside. This tests the world-aligned box, not the brush's true shape, which
// FindVolumeContaining traces against.
bool BoxHolds(const SnowFallVolume &volume, const Vector &point)
{
	return point.x >= volume.m_vecMin.x && point.x <= volume.m_vecMax.x && point.y >= volume.m_vecMin.y &&
		point.y <= volume.m_vecMax.y && point.z >= volume.m_vecMin.z && point.z <= volume.m_vecMax.z;
}

// Values outside 0..255 wrap instead of clamping: 256 becomes 0 and 300 becomes 44.
unsigned char LowByte(const ConVar &var)
{
	return static_cast<unsigned char>(var.GetInt() & 0xFF);
}
} // namespace

// ---------------------------------------------------------------------------
// The flakes' emitter.

EffectRefPtr<SnowFallEffect> SnowFallEffect::Create(const char *debugName)
{
	SnowFallEffect *effect = new (std::nothrow) SnowFallEffect(debugName);
	if (effect)
		effect->SetAutoDelete(true);
	return EffectRefPtr<SnowFallEffect>(effect);
}

void SnowFallEffect::StepParticles(ParticleSimulateCursor *cursor)
{
	const float dt = cursor->m_flFrameTime;
	for (auto *flake = static_cast<SimpleEmitterParticle *>(cursor->GetFirst()); flake;
		 flake = static_cast<SimpleEmitterParticle *>(cursor->GetNext()))
	{
		// The successor is stored before the flake can be freed, because the walk must not read
		// the link of a freed particle.
		cursor->m_pNextParticle = flake->m_pNext;
		StepVelocity(flake, dt);
		flake->m_Pos += flake->m_vecVelocity * dt;
		flake->m_flLifetime += dt;
		StepRoll(flake, dt);
		// Written as a negated less-than so that a NaN lifetime also ends the flake. Without an
		// engine trace interface only the lifetime ends it.
		if (!(flake->m_flLifetime < flake->m_flDieTime) ||
			(enginetrace && (enginetrace->GetPointContents(flake->m_Pos) & 0x1)))
			cursor->FreeParticle(flake);
	}
}

void SnowFallEffect::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	Vector &velocity = particle->m_vecVelocity;
	// VectorNormalize returns the old length and leaves a unit vector, so the wobble below acts on
	// the direction alone. A flake at 45 units a second after a 0.02 s step keeps 44.98.
	const float speed = VectorNormalize(velocity) - frameTime;
	velocity.x += RandomFloat(-0.025f, 0.025f);
	velocity.y += RandomFloat(-0.025f, 0.025f);
	// Normalising again removes the length the wobble added, so the speed computed above is
	// restored exactly. Wind is added after that and does change the speed carried into the next
	// step.
	VectorNormalize(velocity);
	velocity = velocity * speed;
	Vector wind;
	GetWindVelocity(ParticleEffectTime(), &wind);
	velocity += wind * r_SnowWindScale.GetFloat();
}

// ---------------------------------------------------------------------------
// The manager.

CSnowFallManager::CSnowFallManager()
	: m_vecBoundsMin(FLT_MAX, FLT_MAX, FLT_MAX), m_vecBoundsMax(-FLT_MAX, -FLT_MAX, -FLT_MAX)
{
}

// The global is cleared only if it still points here; DestroySnowFallManager has already cleared
// it on its own path.
CSnowFallManager::~CSnowFallManager()
{
	m_Volumes.Purge();
	m_pSnowEmitter.Clear();
	if (SnowFallManager == this)
		SnowFallManager = nullptr;
}

bool CSnowFallManager::CreateEmitter()
{
	m_pSnowEmitter = SnowFallEffect::Create("snowfall");
	return static_cast<bool>(m_pSnowEmitter);
}

// The entity must not be null. Registering the same entity twice has no effect, and its world box
// is taken once here, so a later move of the entity does not change where flakes spawn.
void CSnowFallManager::AddVolume(CClient_Precipitation *entity)
{
	for (int i = 0; i < m_Volumes.Count(); ++i)
	{
		if (m_Volumes[i].m_pEntity == entity)
			return;
	}
	SnowFallVolume volume;
	volume.m_hMaterial = ParticleMgr()->FindMaterial("particle/snow");
	volume.m_pEntity = entity;
	entity->CollisionProp()->LocalBoxToWorldBox(
		entity->CollisionProp()->BoxMins(), entity->CollisionProp()->BoxMaxs(), &volume.m_vecMin, &volume.m_vecMax);
	// Volumes are only ever appended while the manager lives, which keeps the indices in
	// m_ActiveVolumes valid between refreshes.
	m_Volumes.AddToTail(volume);
	GrowBounds(volume.m_vecMin, volume.m_vecMax);
	if (m_pSnowEmitter)
		m_pSnowEmitter->GetBinding().SetBounds(m_vecBoundsMin, m_vecBoundsMax, true);
}

// The bounds start inverted (minimum at FLT_MAX, maximum at -FLT_MAX), so the first box replaces
// them whole and later boxes can only widen them.
void CSnowFallManager::GrowBounds(const Vector &mins, const Vector &maxs)
{
	for (int axis = 0; axis < 3; ++axis)
	{
		m_vecBoundsMin[axis] = std::fmin(m_vecBoundsMin[axis], mins[axis]);
		m_vecBoundsMax[axis] = std::fmax(m_vecBoundsMax[axis], maxs[axis]);
	}
}

// Both timers start at zero, so the first frame chooses volumes and begins spawning without
// waiting out an interval.
void CSnowFallManager::SpawnClientOnly()
{
	m_flSpawnInterval = 0.002f;
	m_flVolumeUpdateInterval = 1.0f / 6.0f;
	m_flSpawnTimer = 0.0f;
	m_flVolumeUpdateTimer = 0.0f;
	m_nSnowMode = 0;
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

void CSnowFallManager::RunClientThink()
{
	if (r_SnowEnable.GetInt() == 0)
		return;
	// Creation is tried again here on each think, which covers a failed attempt at registration.
	// StepSnowFall and the spawners use the emitter without testing it.
	if (!m_pSnowEmitter && !CreateEmitter())
		return;
	StepSnowFall();
}

// With a default of 90, a view of 30 gives 90 / 30 * 0.5 = 1.5, while 60 gives 0.75. Slight zooms
// therefore yield a factor below 1, and SpawnInsideVolume ignores those. A current view of zero or
// less counts as unzoomed.
float CSnowFallManager::ZoomOf(float currentFov, float defaultFov)
{
	if (currentFov == defaultFov || !(currentFov > 0.0f))
		return 1.0f;
	return defaultFov / currentFov * 0.5f;
}

void CSnowFallManager::StepSnowFall()
{
	CVProfScope scope("SnowFall", 0, "Particle/Effect Rendering");
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	float dt = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	// Rejects a negative frame time and also NaN, which fails every comparison.
	if (!(dt >= 0.0f))
		return;

	const Vector eye = player->GetEyePoint();
	Vector forward;
	AnglesToForward(player->GetEyeOrientation(), forward);
	// Flattened but not normalised again, so looking steeply up or down shortens the vector and
	// pulls the centre towards the player. The same flat vector serves as the view ray, which
	// therefore runs level at eye height.
	forward.z = 0.0f;
	const Vector velocity = player->CurrentAbsVelocity();
	const float speed = velocity.Length();
	Vector centre = eye + forward * (speed * r_SnowPosScale.GetFloat() * 0.4f + 64.0f);
	centre += velocity * (speed * r_SnowSpeedScale.GetFloat() * 1.25f);
	m_vecSpawnCentre = centre;

	const float zoom = ZoomOf(player->CurrentFOV(), static_cast<float>(player->m_Local.m_iDefaultFOV));

	if (dt >= m_flVolumeUpdateTimer)
	{
		dt -= m_flVolumeUpdateTimer;
		m_flVolumeUpdateTimer = m_flVolumeUpdateInterval;
		// Modes: 0 spawns nothing, 1 means the eye is inside a volume, 2 means it is outside with
		// at least one active volume. The mode, the radius and the active list hold until the next
		// refresh, while the spawn centre moves every frame.
		m_nSnowMode = 0;
		if (FindVolumeContaining(eye) != -1)
		{
			m_nSnowMode = 1;
			m_flSpawnRadius = speed * 0.5f + r_SnowInsideRadius.GetFloat();
		}
		else
		{
			m_flSpawnRadius = r_SnowOutsideRadius.GetFloat();
		}
		// Used only to choose volumes; the spawners receive the unzoomed radius and apply the zoom
		// themselves. When zoomed inside a volume the outside radius is the base, so a zoom of 1.5
		// searches 1.5 * 1024 = 1536 units.
		float choiceRadius = m_flSpawnRadius;
		if (zoom != 1.0f)
			choiceRadius = m_nSnowMode == 1 ? zoom * r_SnowOutsideRadius.GetFloat() : zoom * m_flSpawnRadius;
		FindActiveVolumes(centre, choiceRadius, eye, forward);
		if (m_nActiveVolumes > 0 && m_nSnowMode != 1)
			m_nSnowMode = 2;
	}
	else
	{
		m_flVolumeUpdateTimer -= dt;
	}

	if (m_nSnowMode == 0)
		return;
	m_pSnowEmitter->SetSortPosition(centre);
	if (m_nSnowMode == 2)
		SpawnOutsideVolume(dt, m_flSpawnRadius, zoom);
	else
		SpawnInsideVolume(dt, m_flSpawnRadius, eye, forward, zoom);
}

int CSnowFallManager::FindVolumeContaining(const Vector &point)
{
	if (!enginetrace)
		return -1;
	for (int i = 0; i < m_Volumes.Count(); ++i)
	{
		C_BaseEntity *entity = m_Volumes[i].m_pEntity;
		if (!entity)
			continue;
		CTraceRay ray;
		// A zero-length ray against the one entity: starting solid means the point lies within its
		// actual shape, not merely its box.
		ray.InitLine(point, point);
		CTraceResult trace;
		UTIL_TraceAgainstEntity(ray, 0xFFFFFFFF, entity, 0, &trace);
		if (trace.m_bStartSolid)
			return i;
	}
	return -1;
}

void CSnowFallManager::FindActiveVolumes(const Vector &centre, float radius, const Vector &eye, const Vector &forward)
{
	m_nActiveVolumes = 0;
	m_bVolumeSeenByRay = false;
	IClientLeafSystem *leaves = ClientLeafSystem();
	for (int i = 0; i < m_Volumes.Count(); ++i)
	{
		const SnowFallVolume &volume = m_Volumes[i];
		// Volumes in no visible leaf are dropped before the geometric tests. Without a leaf system
		// this filter is skipped.
		if (leaves && volume.m_pEntity &&
			!leaves->IsRenderableInVisibleLeaf(static_cast<IClientRenderable *>(volume.m_pEntity)))
			continue;
		bool byRay = false;
		// A volume near the centre is accepted outright; the ray is tried only for distant ones,
		// and a hit must fall within r_SnowRayLength.
		if (!BoxIntersectsSphere(volume.m_vecMin, volume.m_vecMax, centre, radius))
		{
			CTraceResult trace;
			if (!IntersectRayWithBox(eye, forward * r_SnowRayLength.GetFloat(), volume.m_vecMin, volume.m_vecMax,
					0.325f, trace) ||
				!(trace.m_flFraction < 1.0f))
				continue;
			byRay = true;
		}
		m_ActiveVolumes[m_nActiveVolumes++] = i;
		// Tested right after the store, so the next write can never go past the end of the array.
		if (m_nActiveVolumes == kMaxActiveVolumes)
		{
			DevWarning(1, "Max Active Snow Volume Count!\n");
			break;
		}
		if (byRay)
			m_bVolumeSeenByRay = true;
	}
}

template <class Attempt>
void CSnowFallManager::RunSpawnClock(float dt, Attempt attempt)
{
	// A zero interval would never use up dt, and the loop below would not end.
	if (!(m_flSpawnInterval > 0.0f))
		return;
	// Spends the frame time one interval at a time and carries the rest over. With 0.001 s on the
	// timer, an interval of 0.002 and dt of 0.0055, attempts fall at 0.001, 0.003 and 0.005; the
	// remaining 0.0005 leaves 0.0015 on the timer.
	while (dt >= m_flSpawnTimer)
	{
		dt -= m_flSpawnTimer;
		m_flSpawnTimer = m_flSpawnInterval;
		// At the cap the interval is still consumed, so no backlog builds up to burst out once
		// flakes die.
		if (m_pSnowEmitter->GetBinding().GetParticleCount() >= r_SnowParticles.GetInt())
			continue;
		attempt();
	}
	m_flSpawnTimer -= dt;
}

void CSnowFallManager::SpawnOutsideVolume(float dt, float radius, float zoom)
{
	if (m_nActiveVolumes == 0)
		return;
	int next = 0;
	const float reach = radius * zoom;
	RunSpawnClock(dt, [&] {
		const int index = m_ActiveVolumes[next];
		// Takes the active volumes in turn, starting from the first on each call. The early return
		// above keeps this modulo from dividing by zero.
		next = (next + 1) % m_nActiveVolumes;
		const SnowFallVolume &volume = m_Volumes[index];
		Vector point;
		for (int axis = 0; axis < 3; ++axis)
			point[axis] = RandomFloat(volume.m_vecMin[axis], volume.m_vecMax[axis]);
		// A point out of reach is dropped, not drawn again, so large volumes that lie mostly
		// outside the radius receive fewer flakes.
		if ((point - m_vecSpawnCentre).Length() <= reach)
			AddSnowFlake(point, index);
	});
}

void CSnowFallManager::SpawnInsideVolume(float dt, float radius, const Vector &eye, const Vector &forward, float zoom)
{
	const bool zoomed = zoom > 1.0f;
	const float zoomedRadius = radius * zoom;
	RunSpawnClock(dt, [&] {
		float r = radius;
		if (zoomed)
		{
			// Of three successive attempts the first keeps the normal radius and the other two use
			// the wider one. The cycle is a member because one frame may hold fewer than three
			// attempts.
			if (m_nZoomCycle != 0)
				r = zoomedRadius;
			m_nZoomCycle = (m_nZoomCycle + 1) % 3;
		}
		SpawnNearCentre(r);
		SpawnAlongView(r, eye, forward);
	});
}

void CSnowFallManager::SpawnNearCentre(float radius)
{
	Vector point = m_vecSpawnCentre;
	// The offset is drawn per axis, so points fill a cube of half-side radius, not a sphere.
	for (int axis = 0; axis < 3; ++axis)
		point[axis] += RandomFloat(-radius, radius);
	for (int i = 0; i < m_nActiveVolumes; ++i)
	{
		if (BoxHolds(m_Volumes[m_ActiveVolumes[i]], point))
		{
			AddSnowFlake(point, m_ActiveVolumes[i]);
			// Stopping at the first box that holds the point prevents overlapping volumes from
			// each adding a flake there.
			return;
		}
	}
}

void CSnowFallManager::SpawnAlongView(float radius, const Vector &eye, const Vector &forward)
{
	if (!m_bVolumeSeenByRay && r_SnowRayEnable.GetInt() != 0)
		return;
	const float rayRadius = r_SnowRayRadius.GetFloat();
	// Starts at the radius already covered by SpawnNearCentre and reaches out to the ray's length.
	const float d = RandomFloat(radius, r_SnowRayLength.GetFloat());
	Vector point = eye + forward * d;
	point.x += RandomFloat(-rayRadius, rayRadius);
	point.y += RandomFloat(-rayRadius, rayRadius);
	// Height is measured from the eye and begins 72 units above it, so these flakes fall into
	// view.
	point.z = eye.z + RandomFloat(72.0f, rayRadius);
	for (int i = 0; i < m_nActiveVolumes; ++i)
	{
		if (BoxHolds(m_Volumes[m_ActiveVolumes[i]], point))
		{
			AddSnowFlake(point, m_ActiveVolumes[i]);
			return;
		}
	}
}

void CSnowFallManager::AddSnowFlake(const Vector &point, int volume)
{
	const SnowFallVolume &target = m_Volumes[volume];
	auto *flake = static_cast<SimpleEmitterParticle *>(
		m_pSnowEmitter->AddParticleAt(sizeof(SimpleEmitterParticle), target.m_hMaterial, point));
	if (!flake)
		return;
	flake->m_vecVelocity.x = RandomFloat(-5.0f, 5.0f);
	flake->m_vecVelocity.y = RandomFloat(-5.0f, 5.0f);
	flake->m_vecVelocity.z = RandomFloat(-25.0f, -35.0f) * r_SnowFallSpeed.GetFloat();
	// The time to fall to the bottom of the box: 451 units up at -45 gives |451 / -45.1| = 10
	// seconds. The 0.1 keeps the divisor from being zero when r_SnowFallSpeed is 0, and fabs
	// removes the sign left by the downward velocity.
	flake->m_flDieTime = std::fabs((point.z - target.m_vecMin.z) / (flake->m_vecVelocity.z - 0.1f));
	flake->m_flLifetime = 0.0f;
	flake->m_uchColor[0] = LowByte(r_SnowColorRed);
	flake->m_uchColor[1] = LowByte(r_SnowColorGreen);
	flake->m_uchColor[2] = LowByte(r_SnowColorBlue);
	flake->m_uchStartAlpha = LowByte(r_SnowStartAlpha);
	flake->m_uchEndAlpha = LowByte(r_SnowEndAlpha);
	flake->m_uchStartSize = LowByte(r_SnowStartSize);
	flake->m_uchEndSize = LowByte(r_SnowEndSize);
	flake->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	flake->m_flRollDelta = ParticleRandomFloat(-0.15f, 0.15f);
	flake->m_iFlags = SIMPLE_PARTICLE_FLAG_WINDBLOWN;
}

bool RegisterSnowFallVolume(CClient_Precipitation *entity)
{
	if (!SnowFallManager)
	{
		auto *manager = new (std::nothrow) CSnowFallManager;
		if (manager)
		{
			// The result is not checked because the think creates the emitter later if this fails.
			manager->CreateEmitter();
			// The global is set only once the entity has initialised, so other code never sees a
			// half-made manager.
			if (manager->InitClientSideEntity(nullptr, 5))
				SnowFallManager = manager;
			else
				manager->ReleaseObject();
		}
		if (!SnowFallManager)
			return false;
	}
	SnowFallManager->AddVolume(entity);
	return true;
}

void DestroySnowFallManager()
{
	if (CSnowFallManager *manager = SnowFallManager)
	{
		// Cleared before the release, so nothing reached during the teardown can find the dying
		// manager through the global.
		SnowFallManager = nullptr;
		manager->ReleaseObject();
	}
}
