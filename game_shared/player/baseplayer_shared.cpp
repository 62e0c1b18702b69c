// The player operations the client predicts as well: the button state, the
// hulls, view roll and punch, footsteps, observer reset and the spawn set-up
// both sides share. The eye angles, the observer reset and the use button
// are the server's (the client's player has its own). The list of entities
// the player simulates is kept and run alike.
#include "engine/iphysicssurfaceprops.h"
#include "engine/contents.h"
#include "game_shared/animation/playeractivities.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/movement/imovehelper.h"
#include "game_shared/sound/soundvocabulary.h"
#include "sharedplayer.h"
#include "game_shared/movement/gamemovement.h"
#include "tier1/matrix3x4.h"

ConVar sv_debug_player_use("sv_debug_player_use", "0", FCVAR_REPLICATED,
	"Visualizes +use logic. Green cross=trace success, Red cross=trace too far, Green box=radius success");
ConVar sv_suppress_viewpunch("sv_suppress_viewpunch", "0", FCVAR_REPLICATED);
ConVar smoothstairs("smoothstairs", "1", FCVAR_REPLICATED, "Smooth player eye z coordinate when traversing stairs.");

namespace
{
// How fast the eye follows a step up or down (units a second), and how far
// behind the body it may stay.
const float kStairSmoothingSpeed = 150.0f;
const float kStairSmoothingLag = 18.0f;
// Every fourth wading step is left out.
int s_nWadeSkip = 0;

// The physics surface table, through the library's move helper.
IPhysicsSurfaceProps *SurfaceTable()
{
	IMoveHelper *helper = IMoveHelper::GetSingleton();
	return helper ? helper->SurfaceProperties() : nullptr;
}

// A named surface of the physics surface table ("ladder", "wade", "water").
const SurfaceGameProps *NamedSurface(const char *name)
{
	IPhysicsSurfaceProps *surfaces = SurfaceTable();
	if (!surfaces)
		return nullptr;
	return surfaces->GetSurfaceGameProps(surfaces->GetSurfaceIndex(name));
}

int PointContents(const Vector &point)
{
	return enginetrace ? enginetrace->GetPointContents(point) : 0;
}
} // namespace

void CBasePlayer::LatchButtons(int buttons)
{
	const int last = m_nButtons;
	m_afButtonLast = last;
	m_nButtons = buttons;
	m_afButtonPressed = buttons & ~last;
	m_afButtonReleased = last & ~buttons;
}

const QAngle &CBasePlayer::GetEyeOrientation()
{
#ifdef GAME_DLL
	CBaseEntity *parent = MoveParentEntity();
#else
	// On the client only the local player's state holds view angles (its
	// commands write them); any other player looks where its entity faces,
	// as the server sends it.
	if (!IsLocalPlayer())
		return BaseClass::GetEyeOrientation();
	CBaseEntity *parent = GetMoveParentEntity();
#endif
	if (!parent)
		return pl.v_angle;
	// The result outlives the call, as the reference promises.
	static QAngle s_WorldEyeAngles;
#ifdef GAME_DLL
	s_WorldEyeAngles = TransformAnglesByMatrix3x4(pl.v_angle, parent->EntityToWorld());
#else
	s_WorldEyeAngles = TransformAnglesByMatrix3x4(pl.v_angle, parent->GetRenderToWorldMatrix());
#endif
	return s_WorldEyeAngles;
}

Vector CBasePlayer::HullMins()
{
	const CViewVectors *v = CBasePlayer::GameViewVectors();
	if (!v)
		return GameMovement()->StandardHullMins((m_fFlags & FL_DUCKING) != 0);
	if (m_afPhysicsFlags & PFLAG_OBSERVER)
		return v->m_vObsHullMin;
	return (m_fFlags & FL_DUCKING) ? v->m_vDuckHullMin : v->m_vHullMin;
}

Vector CBasePlayer::HullMaxs()
{
	const CViewVectors *v = CBasePlayer::GameViewVectors();
	if (!v)
		return GameMovement()->StandardHullMaxs((m_fFlags & FL_DUCKING) != 0);
	if (m_afPhysicsFlags & PFLAG_OBSERVER)
		return v->m_vObsHullMax;
	return (m_fFlags & FL_DUCKING) ? v->m_vDuckHullMax : v->m_vHullMax;
}

float CBasePlayer::ComputeViewRoll(const QAngle &angles, const Vector &velocity, float maxRoll, float rollSpeed)
{
	return GameMovement()->ComputeViewRoll(angles, velocity, maxRoll, rollSpeed);
}

// The seat's view position and angles while the player rides a vehicle
// (false outside one), and the eye's axes from it or from the eye.
bool CBasePlayer::SeatEyePlacement(Vector &origin, QAngle &angles)
{
	auto *vehicle = VehicleInterface();
	if (!vehicle)
		return false;
	origin = BaseClass::GetEyePoint();
	angles = GetEyeOrientation();
	vehicle->PassengerView(vehicle->RoleOfPassenger(this), &origin, &angles);
	return true;
}

void CBasePlayer::EyeAxes(Vector *forward, Vector *right, Vector *up)
{
	Vector origin;
	QAngle angles;
	if (!SeatEyePlacement(origin, angles))
		angles = GetEyeOrientation();
	AnglesToVectors(angles, forward, right, up);
}

void CBasePlayer::EyePositionAndAxes(Vector *position, Vector *forward, Vector *right, Vector *up)
{
	Vector origin;
	QAngle angles;
	if (!SeatEyePlacement(origin, angles))
	{
		origin = BaseClass::GetEyePoint();
		angles = GetEyeOrientation();
	}
	if (position)
		*position = origin;
	AnglesToVectors(angles, forward, right, up);
}

void CBasePlayer::ApplyViewRoll(QAngle &angles)
{
	if (m_MoveType == MOVETYPE_NOCLIP)
		return;
	angles.z += ComputeViewRoll(CurrentAbsAngles(), CurrentAbsVelocity(), sv_rollangle.GetFloat(),
		sv_rollspeed.GetFloat());
}

void CBasePlayer::SmoothStairView(Vector &eyeOrigin)
{
	const float z = m_vecOrigin.z;
	const float viewZ = m_vecViewOffset.z;
	CBaseEntity *ground = GroundEntity();
	if (ground && ground->m_MoveType == MOVETYPE_NONE && z != m_flOldPlayerZ && smoothstairs.GetInt() != 0 &&
		m_flOldPlayerViewOffsetZ == viewZ)
	{
		const float frameTime = gpGlobals->m_flFrameTime > 0.0f ? gpGlobals->m_flFrameTime : 0.0f;
		if (z > m_flOldPlayerZ)
		{
			m_flOldPlayerZ += kStairSmoothingSpeed * frameTime;
			if (m_flOldPlayerZ > z)
				m_flOldPlayerZ = z;
			if (z - m_flOldPlayerZ > kStairSmoothingLag)
				m_flOldPlayerZ = z - kStairSmoothingLag;
		}
		else
		{
			m_flOldPlayerZ -= kStairSmoothingSpeed * frameTime;
			if (m_flOldPlayerZ < z)
				m_flOldPlayerZ = z;
			if (m_flOldPlayerZ - z > kStairSmoothingLag)
				m_flOldPlayerZ = z + kStairSmoothingLag;
		}
		eyeOrigin.z += m_flOldPlayerZ - z;
		return;
	}
	m_flOldPlayerZ = z;
	m_flOldPlayerViewOffsetZ = viewZ;
}

void CBasePlayer::AddViewPunch(const QAngle &angles)
{
	if (sv_suppress_viewpunch.GetInt() != 0 || HasVehicle())
		return;
	QAngle velocity = m_Local.m_vecPunchAngleVel;
	velocity.x += angles.x * 20.0f;
	velocity.y += angles.y * 20.0f;
	velocity.z += angles.z * 20.0f;
	StoreNetworked(m_Local.m_vecPunchAngleVel, velocity);
}

void CBasePlayer::ResetViewPunch(float tolerance)
{
	const QAngle &angle = m_Local.m_vecPunchAngle;
	const QAngle &velocity = m_Local.m_vecPunchAngleVel;
	if (tolerance != 0.0f)
	{
		const float amount = angle.x * angle.x + angle.y * angle.y + angle.z * angle.z + velocity.x * velocity.x +
			velocity.y * velocity.y + velocity.z * velocity.z;
		if (tolerance * tolerance < amount)
			return;
	}
	StoreNetworked(m_Local.m_vecPunchAngle, QAngle(0, 0, 0));
	StoreNetworked(m_Local.m_vecPunchAngleVel, QAngle(0, 0, 0));
}

#ifdef GAME_DLL
void CBasePlayer::ResetObserverMode()
{
	m_hObserverTarget = nullptr;
	m_iObserverMode = OBS_MODE_NONE;
	m_afPhysicsFlags &= ~PFLAG_OBSERVER;
	m_iObserverLastMode = OBS_MODE_ROAMING;
	m_bForcedObserverMode = false;
}
#endif

void CBasePlayer::UpdateStepSound(const SurfaceGameProps *surface, const Vector &origin, const Vector &velocity)
{
	if (m_flStepSoundTime > 0.0f)
	{
		m_flStepSoundTime -= 1000.0f * gpGlobals->m_flFrameTime;
		if (m_flStepSoundTime < 0.0f)
			m_flStepSoundTime = 0.0f;
	}
	if (m_flStepSoundTime > 0.0f)
		return;
	if ((m_fFlags & (FL_FROZEN | FL_ATCONTROLS)) || m_MoveType == MOVETYPE_NOCLIP ||
		m_MoveType == MOVETYPE_OBSERVER || !sv_footsteps.GetFloat())
		return;

	const float speed = velocity.Length();
	const float groundSpeed = LengthXY(velocity);
	const bool onLadder = m_MoveType == MOVETYPE_LADDER;
	const bool ducking = (m_fFlags & FL_DUCKING) != 0;
	float walkLimit = 90.0f;
	float runLimit = 220.0f;
	float extraDelay = 0.0f;
	if (ducking || onLadder)
	{
		walkLimit = 60.0f;
		runLimit = 80.0f;
		extraDelay = 100.0f;
	}
	if (speed < walkLimit)
		return;
	if (!onLadder && !((m_fFlags & FL_ONGROUND) && groundSpeed > 0.0f))
		return;

	const bool walking = speed < runLimit;
	const Vector knee(origin.x, origin.y, origin.z + 0.2f * (HullMaxs().z - HullMins().z));
	float volume;
	const SurfaceGameProps *stepSurface;
	if (onLadder)
	{
		stepSurface = NamedSurface("ladder");
		volume = 0.5f;
		m_flStepSoundTime = 350.0f;
	}
	else if (PointContents(knee) & MASK_WATER)
	{
		if (s_nWadeSkip == 0)
		{
			s_nWadeSkip = 1;
			return;
		}
		if (++s_nWadeSkip > 3)
			s_nWadeSkip = 0;
		stepSurface = NamedSurface("wade");
		volume = 0.65f;
		m_flStepSoundTime = 600.0f;
	}
	else if (PointContents(origin) & MASK_WATER)
	{
		stepSurface = NamedSurface("water");
		volume = walking ? 0.2f : 0.5f;
		m_flStepSoundTime = walking ? 400.0f : 300.0f;
	}
	else
	{
		if (!surface)
			return;
		stepSurface = surface;
		m_flStepSoundTime = walking ? 400.0f : 300.0f;
		switch (surface->m_chMaterial)
		{
		case 'D':
			volume = walking ? 0.25f : 0.55f;
			break;
		case 'V':
			volume = walking ? 0.4f : 0.7f;
			break;
		default:
			volume = walking ? 0.2f : 0.5f;
			break;
		}
	}

	m_flStepSoundTime += extraDelay;
	if (ducking)
		volume *= 0.65f;
	PlayStepSound(origin, stepSurface, volume, false);
}

void CBasePlayer::PlayStepSound(const Vector &origin, const SurfaceGameProps *surface, float volume, bool forced)
{
	(void)forced;
	const bool multiplayer = gpGlobals->m_nMaxClients > 1;
	if ((multiplayer && !sv_footsteps.GetFloat()) || !surface)
		return;
	const int side = m_Local.m_nStepside ? SURFACE_SOUND_STEP_LEFT : SURFACE_SOUND_STEP_RIGHT;
	m_Local.m_nStepside = !m_Local.m_nStepside;
	IPhysicsSurfaceProps *surfaces = SurfaceTable();
	SurfaceSoundData *sounds = surfaces ? surfaces->GetSurfaceSounds(surface->m_nIndex) : nullptr;
	const char *name = sounds ? sounds->names[side] : nullptr;
	if (!name || !name[0])
		return;
	// The library emits it: the server to the players who hear it but do not
	// play it themselves.
	if (IMoveHelper *helper = IMoveHelper::GetSingleton())
		helper->PlayStepSound(EntityIndex(), origin, name, volume);
}

void CBasePlayer::SpawnShared()
{
	StoreMoveType(MOVETYPE_WALK);
	StoreMoveCollide(MOVECOLLIDE_DEFAULT);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);

	StoreFriction(1.0f);
	pl.deadflag = false;
	m_lifeState = 0;
	StoreHealth(100);
	StoreTakeDamageMode(2);

	StoreNetworked(m_Local.m_bDrawViewmodel, true);
	StoreNetworked(m_Local.m_flStepSize, sv_stepsize.GetFloat());
	StoreNetworked(m_Local.m_bAllowAutoMovement, true);
	StoreRenderFX(0);
	m_flNextAttack = gpGlobals->m_flCurTime;
	StoreNetworked(m_flMaxspeed, 0.0f);

	{
		CModelCacheLock lock;
		if (StudioHeader())
#ifdef CLIENT_DLL
			AssignSequence(SelectWeightedSequence(ACT_IDLE));
#else
			ResetSequence(SelectWeightedSequence(ACT_IDLE));
#endif
	}

	SetCollisionBounds(HullMins(), HullMaxs());
	// The eye height the movement starts from (the spawn code places it
	// later with the rest of the player's spawn).
	AssignViewOffset(GameMovement()->StandardViewOffset((m_fFlags & FL_DUCKING) != 0));
	StoreNetworked(m_Local.m_flFallVelocity, 0.0f);
	SetBloodColor(BLOOD_COLOR_RED);
}

#ifdef GAME_DLL
// ---------------------------------------------------------------------------
// The use button and the search for a usable entity.

namespace
{
const float kUseReach = 80.0f;
const float kUseSearchLength = 1024.0f;
const float kUseRadiusMinimumDot = 0.8f;
const int kUseTries = 7;
// The view turned down (then up) by these tangents, in turn.
const float kUseTiltTangents[kUseTries] = {1.0f, 0.57735026f, 0.36397022f, 0.2679492f, 0.17632698f, -0.17632698f,
	-0.2679492f};
const int kCapOnGroundUse = 0x100;
const int kCapUseInRadius = 0x200;
// "sv_debug_player_use" drawings stay this long.
const float kUseDebugDuration = 30.0f;
const float kUseDebugCrossSize = 16.0f;
const float kUseDebugBoxHalf = 8.0f;

// The use search's verdict on a trace end: a line from the eye and a cross
// at the end, green for a success, red for a target too far.
void DrawUseTraceEnd(const Vector &eye, const Vector &end, bool success)
{
	const int r = success ? 0 : 255;
	const int g = success ? 255 : 0;
	DebugDraw::Line(eye, end, r, g, 0, true, kUseDebugDuration);
	DebugDraw::Cross(end, kUseDebugCrossSize, r, g, 0, true, kUseDebugDuration);
}
} // namespace

bool CBasePlayer::IsUsableEntity(CBaseEntity *entity, int requiredCaps)
{
	if (!entity)
		return false;
	const int caps = entity->GetCapabilityFlags();
	return (caps & FCAP_USE_CAPABILITIES_MASK) && (caps & requiredCaps) == requiredCaps;
}

CBaseEntity *CBasePlayer::FindUseTarget()
{
	const Vector eye = GetEyePoint();
	Vector forward, up;
	AnglesToVectors(GetEyeOrientation(), &forward, nullptr, &up);

	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + forward * kUseSearchLength, MASK_SHOT_HULL, this, 0, &trace);
	for (int i = 0; i < kUseTries && !IsUsableEntity(trace.m_pEnt, 0); ++i)
	{
		Vector direction = forward - up * kUseTiltTangents[i];
		VectorNormalize(direction);
		const Vector hullMins(-16, -16, -16);
		const Vector hullMaxs(16, 16, 16);
		UTIL_TraceHullIgnore(eye, eye + direction * 72.0f, hullMins, hullMaxs, MASK_SHOT_HULL, this, 0, &trace);
		if (r_visualizetraces.GetInt() != 0)
			DebugDraw::SweptBox(trace.m_vecStart, trace.m_vecEnd, hullMins, hullMaxs, QAngle(0, 0, 0), 255, 255, 0, 0,
				-1.0f);
	}
	const bool debugUse = sv_debug_player_use.GetInt() != 0;

	if (IsUsableEntity(trace.m_pEnt, 0))
	{
		// Reach is measured from the player's body: height within the span of
		// its box counts as 0.
		Vector mins, maxs;
		CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
		Vector delta = trace.m_vecEnd - trace.m_vecStart;
		const float z = trace.m_vecEnd.z;
		delta.z = z < mins.z ? mins.z - z : z > maxs.z ? z - maxs.z : 0.0f;
		if (delta.Length() < kUseReach)
		{
			if (debugUse)
				DrawUseTraceEnd(eye, trace.m_vecEnd, true);
			// An ally in reach gives way to the character along the view.
			if (IsAllyCharacter(trace.m_pEnt))
				return RecheckAllyUseTarget(trace.m_pEnt, forward);
			return trace.m_pEnt;
		}
	}

	CBaseEntity *best = nullptr;
	float bestDot = 0.0f;
	if (IsUsableEntity(GroundEntity(), kCapOnGroundUse))
	{
		best = GroundEntity();
		bestDot = 0.707f;
	}
	for (CEntitiesInSphereQuery query(eye, kUseReach, 0); CBaseEntity *entity = query.Current(); query.Next())
	{
		if (!IsUsableEntity(entity, kCapUseInRadius))
			continue;
		Vector nearest;
		entity->CollisionProp()->NearestPointOnBox(eye, &nearest);
		Vector toNearest = nearest - eye;
		VectorNormalize(toNearest);
		const float dot = DotProduct(toNearest, forward);
		if (dot < kUseRadiusMinimumDot || dot <= bestDot)
			continue;
		CTraceResult seen;
		UTIL_TraceLineIgnore(eye, nearest, MASK_SHOT_HULL, this, 0, &seen);
		if (seen.m_flFraction == 1.0f || seen.m_pEnt == entity)
		{
			best = entity;
			bestDot = dot;
		}
	}
	if (!best)
	{
		// A usable ally just ahead.
		CTraceResult ahead;
		UTIL_TraceLineIgnore(eye, eye + forward * kUseReach, MASK_BLOCKLOS_AND_NPCS, this, 0, &ahead);
		if (IsUsableEntity(ahead.m_pEnt, 0) && IsAllyCharacter(ahead.m_pEnt))
			best = ahead.m_pEnt;
	}
	if (best && IsAllyCharacter(best))
		best = RecheckAllyUseTarget(best, forward);
	if (debugUse)
	{
		if (!best || best == trace.m_pEnt)
		{
			DrawUseTraceEnd(eye, trace.m_vecEnd, best != nullptr);
		}
		else
		{
			const Vector half(kUseDebugBoxHalf, kUseDebugBoxHalf, kUseDebugBoxHalf);
			DebugDraw::Box(best->GetWorldCentre(), -half, half, 0, 255, 0, 0, kUseDebugDuration);
		}
	}
	return best;
}

void CBasePlayer::UseButtonHandling()
{
	const bool pressed = (m_afButtonPressed & IN_USE) != 0;
	const bool released = (m_afButtonReleased & IN_USE) != 0;
	if (!((m_nButtons | m_afButtonPressed | m_afButtonReleased) & IN_USE))
		return;
	if (GetObserverModeValue() != OBS_MODE_NONE)
	{
		if (pressed)
			ObserverUseButton(true);
		else if (released)
			ObserverUseButton(false);
		return;
	}

	if (pressed)
	{
		if (StopUsingEntity())
			return;
		if (m_afPhysicsFlags & PFLAG_DIROVERRIDE)
		{
			m_afPhysicsFlags &= ~PFLAG_DIROVERRIDE;
			m_iTrain = TRAIN_NEW | TRAIN_OFF;
			return;
		}
		// Standing on a train that takes directional use: take its controls.
		CBaseEntity *train = GroundEntity();
		if (train && (train->GetCapabilityFlags() & FCAP_DIRECTIONAL_USE) && !(m_nButtons & IN_JUMP) &&
			(m_fFlags & FL_ONGROUND) && train->IsControlledBy(this))
		{
			m_afPhysicsFlags |= PFLAG_DIROVERRIDE;
			m_iTrain = TRAIN_NEW | TrainSpeedClass(train->m_flSpeed, train->TrainMaxSpeed());
			EmitSound("Player.UseTrain");
			return;
		}
	}

	CBaseEntity *target = FindUseTarget();
	if (target)
	{
		const int caps = target->GetCapabilityFlags();
		if (((m_nButtons & IN_USE) && (caps & FCAP_CONTINUOUS_USE)) ||
			(pressed && (caps & (FCAP_IMPULSE_USE | FCAP_ONOFF_USE))))
		{
			if (caps & FCAP_CONTINUOUS_USE)
				m_afPhysicsFlags |= PFLAG_USING;
			target->ReceiveUse(this, this, (caps & FCAP_ONOFF_USE) ? USE_ON : USE_TOGGLE, 0.0f);
		}
		else if (released && (caps & FCAP_ONOFF_USE))
		{
			target->ReceiveUse(this, this, USE_OFF, 0.0f);
		}
	}
	else if (pressed)
	{
		EmitSound("Player.UseDeny");
	}
}
#endif

// ----------------------------------------------------------------------
// The entities the player simulates: a handle each, added once.

// The entity a list entry stands for; none once it is gone.
#ifdef CLIENT_DLL
#define LISTED_SIMULATED_ENTITY(index) ResolveClientHandle(m_SimulatedByThisPlayer[index])
#else
#define LISTED_SIMULATED_ENTITY(index) m_SimulatedByThisPlayer[index].Get()
#endif

void CBasePlayer::AddOwnedSimulation(CBaseEntity *entity)
{
	for (int i = 0; i < m_SimulatedByThisPlayer.Count(); ++i)
	{
		if (LISTED_SIMULATED_ENTITY(i) == entity)
			return;
	}
#ifdef CLIENT_DLL
	m_SimulatedByThisPlayer.AddToTail(entity ? entity->GetRefEHandle() : CBaseHandle());
#else
	m_SimulatedByThisPlayer.AddToTail(CHandle<CBaseEntity>(entity));
#endif
}

void CBasePlayer::DropSimulatedEntity(CBaseEntity *entity)
{
	for (int i = m_SimulatedByThisPlayer.Count() - 1; i >= 0; --i)
	{
		if (LISTED_SIMULATED_ENTITY(i) == entity)
			m_SimulatedByThisPlayer.Remove(i);
	}
}

#ifdef GAME_DLL
// Every listed entity stops being simulated by the player; the list ends
// empty (when the server's player goes).
void CBasePlayer::ClearOwnedSimulations()
{
	while (m_SimulatedByThisPlayer.Count() > 0)
	{
		const int last = m_SimulatedByThisPlayer.Count() - 1;
		CBaseEntity *entity = LISTED_SIMULATED_ENTITY(last);
		// Stopping the simulation drops the entity's own entry; a stale
		// entry goes by itself.
		if (entity)
			entity->ClearPlayerSimulated();
		if (m_SimulatedByThisPlayer.Count() > last)
			m_SimulatedByThisPlayer.Remove(last);
	}
}
#endif

// After the player's own think, each listed entity runs its simulation, last
// entry first; entries whose entity is gone or no longer player-simulated
// are dropped. A second pass drops stale entries again and ends the touches
// the simulation did not confirm. On the client an entity made by prediction
// runs once per command: outside prediction or on the command's first
// prediction.
void CBasePlayer::SimulateOwnedEntities()
{
	for (int pass = 0; pass < 2; ++pass)
	{
		for (int i = m_SimulatedByThisPlayer.Count() - 1; i >= 0; --i)
		{
			CBaseEntity *entity = LISTED_SIMULATED_ENTITY(i);
			if (!entity || !entity->m_bIsPlayerSimulated)
			{
				m_SimulatedByThisPlayer.Remove(i);
				continue;
			}
#ifdef CLIENT_DLL
			if (entity->WasCreatedByPrediction() && prediction && prediction->IsPredicting() &&
				!prediction->IsFirstPredictionOfCommand())
				continue;
			if (pass == 0)
				entity->PhysicsSimulate();
			else if (entity->CheckUntouchPending())
				entity->CheckForUntouch();
#else
			if (pass == 0)
				entity->PhysicsSimulate();
			else if (entity->GetEngineFlags() & EFL_CHECK_UNTOUCH)
				EndStaleTouches(entity);
#endif
		}
	}
}

#undef LISTED_SIMULATED_ENTITY
