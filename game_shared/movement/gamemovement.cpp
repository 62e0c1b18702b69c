// The movement step: its frame, the checks before the sub-steps, ground and
// water categorisation, traces, view angles and the console variables.
// Walking, jumping and ducking, the other move types and the stuck test are
// in gamemovement_walk.cpp, gamemovement_duck.cpp, gamemovement_modes.cpp.
#include "game_shared/movement/gamemovement.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/contents.h"
#include "engine/ifilesystem.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/movement/imovehelper.h"
#include "sharedplayer.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/matrix3x4.h"

// World movement settings the entities' own movement reads too.
ConVar sv_gravity("sv_gravity", "800", FCVAR_REPLICATED | FCVAR_NOTIFY, "World gravity.");
ConVar sv_stopspeed("sv_stopspeed", "100", FCVAR_REPLICATED | FCVAR_NOTIFY, "Minimum stopping speed when on ground.");
ConVar sv_friction("sv_friction", "4", FCVAR_REPLICATED | FCVAR_NOTIFY, "World friction.");
ConVar sv_bounce("sv_bounce", "0", FCVAR_REPLICATED | FCVAR_NOTIFY,
	"Bounce multiplier for when physically simulated objects collide with other objects.");
ConVar sv_stepsize("sv_stepsize", "18", FCVAR_REPLICATED | FCVAR_NOTIFY);
// SanitizeVelocity applies this to each axis on its own, so a diagonal velocity may be longer than
// the value.
ConVar sv_maxvelocity("sv_maxvelocity", "3500", FCVAR_REPLICATED,
	"Maximum speed any ballistically moving object is allowed to attain per axis.");
ConVar sv_noclipaccelerate("sv_noclipaccelerate", "5", FCVAR_NOTIFY | FCVAR_ARCHIVE | FCVAR_REPLICATED);
ConVar sv_noclipspeed("sv_noclipspeed", "5", FCVAR_NOTIFY | FCVAR_ARCHIVE | FCVAR_REPLICATED);
ConVar sv_specaccelerate("sv_specaccelerate", "5", FCVAR_NOTIFY | FCVAR_ARCHIVE | FCVAR_REPLICATED);
ConVar sv_specspeed("sv_specspeed", "3", FCVAR_NOTIFY | FCVAR_ARCHIVE | FCVAR_REPLICATED);
ConVar sv_specnoclip("sv_specnoclip", "1", FCVAR_NOTIFY | FCVAR_ARCHIVE | FCVAR_REPLICATED);
// Each step starts from this cap; CheckParameters can then lower it by the player's own maximum,
// the ground surface and a movement constraint.
ConVar sv_maxspeed("sv_maxspeed", "320", FCVAR_NOTIFY | FCVAR_REPLICATED);
ConVar sv_accelerate("sv_accelerate", "10", FCVAR_NOTIFY | FCVAR_REPLICATED);
ConVar sv_airaccelerate("sv_airaccelerate", "10", FCVAR_NOTIFY | FCVAR_REPLICATED);
ConVar sv_wateraccelerate("sv_wateraccelerate", "10", FCVAR_NOTIFY | FCVAR_REPLICATED);
ConVar sv_waterfriction("sv_waterfriction", "1", FCVAR_NOTIFY | FCVAR_REPLICATED);
ConVar sv_footsteps("sv_footsteps", "1", FCVAR_NOTIFY | FCVAR_REPLICATED, "Play footstep sound for players");
ConVar sv_rollspeed("sv_rollspeed", "200", FCVAR_NOTIFY | FCVAR_REPLICATED);
// At 0 ComputeViewRoll gives 0, so strafing does not tilt the view.
ConVar sv_rollangle("sv_rollangle", "0", FCVAR_NOTIFY | FCVAR_REPLICATED, "Max view roll angle");
#ifdef CLIENT_DLL
// Server settings the client keeps in step and does not read itself (the
// server registers its own).
ConVar sv_skyname("sv_skyname", "sky_urb01", FCVAR_ARCHIVE | FCVAR_REPLICATED, "Current name of the skybox texture");
ConVar sv_backspeed("sv_backspeed", "0.6", FCVAR_ARCHIVE | FCVAR_REPLICATED, "How much to slow down backwards motion");
ConVar sv_waterdist("sv_waterdist", "12", FCVAR_REPLICATED, "Vertical view fixup when eyes are near water plane.");
#endif

void AppendMovementLog(const char *fileName, const char *format, ...)
{
	if (!g_pFullFileSystem || !format)
		return;
	char text[1024];
	va_list args;
	va_start(args, format);
	// The result is the length the whole text needs, which may exceed the buffer. The write below
	// therefore measures the text itself, at most 1023 characters.
	const int length = vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	if (length < 0)
		return;
	FileHandle_t file = g_pFullFileSystem->Open(fileName && fileName[0] ? fileName : "hllog.txt", "a+t");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return;
	g_pFullFileSystem->Write(text, static_cast<int>(strlen(text)), file);
	g_pFullFileSystem->Close(file);
}

namespace
{
CGameMovement s_BaseMovement;
// The library's movement (the game's once it installs one) and the one in
// use, which a test may replace for a while.
CGameMovement *s_pLibraryMovement = &s_BaseMovement;
CGameMovement *s_pMovement = &s_BaseMovement;

// The water currents' contents bits.
const int kContentsCurrentMask = CONTENTS_CURRENT_0 | CONTENTS_CURRENT_90 | CONTENTS_CURRENT_180 |
	CONTENTS_CURRENT_270 | CONTENTS_CURRENT_UP | CONTENTS_CURRENT_DOWN;
// Marks m_CachedContents as holding nothing, so the next query reads the engine.
const int kEmptyCache = -9999;

// Which library runs the movement, as the developer messages name it
// (0 the client, 1 the server).
#ifdef CLIENT_DLL
const int kMovingLibrary = 0;
#else
const int kMovingLibrary = 1;
#endif

bool IsDead(CBasePlayer *player)
{
	return player->m_iHealth < 1;
}

// True for infinities and NaN, whose exponent bits are all set. Infinity is 0x7F800000 and
// matches; 1.0 is 0x3F800000 and does not. The mask drops the sign bit, so negative values are
// treated alike.
bool NotFinite(float value)
{
	uint32 bits;
	memcpy(&bits, &value, sizeof(bits));
	return (bits & 0x7F800000u) == 0x7F800000u;
}
} // namespace

// The game's own view vectors when it supplies a set, else the default built on the first call: a
// hull 72 high with the eye at 64, or 36 and 28 when ducked.
const CViewVectors &CGameMovement::RulesViewVectors()
{
	static const CViewVectors s_Default(Vector(0, 0, 64), Vector(-16, -16, 0), Vector(16, 16, 72),
		Vector(-16, -16, 0), Vector(16, 16, 36), Vector(0, 0, 28), Vector(-10, -10, -10), Vector(10, 10, 10),
		Vector(0, 0, 14));
	const CViewVectors *rules = CBasePlayer::GameViewVectors();
	return rules ? *rules : s_Default;
}

CGameMovement *GameMovement()
{
	return s_pMovement;
}

// Swaps only the movement in use; null goes back to the library's movement, so a temporary
// replacement can be undone without remembering the previous one.
void SetGameMovement(CGameMovement *movement)
{
	s_pMovement = movement ? movement : s_pLibraryMovement;
}

// Also puts the new movement in use at once, which ends any replacement made through
// SetGameMovement. The pointer is kept, so the object must outlive its use here.
void InstallLibraryGameMovement(CGameMovement *movement)
{
	s_pLibraryMovement = movement ? movement : &s_BaseMovement;
	s_pMovement = s_pLibraryMovement;
}

CGameMovement *BaseGameMovement()
{
	return &s_BaseMovement;
}

CGameMovement::CGameMovement()
	: m_pRecord(nullptr), m_pPlayer(nullptr), m_nOldWaterLevel(0), m_nOnLadder(0), m_vecForward(0, 0, 0),
	  m_vecRight(0, 0, 0), m_vecUp(0, 0, 0), m_CachedContents(kEmptyCache), m_CachedPoint(0, 0, 0),
	  m_bSpeedCropped(false)
{
	memset(m_flStuckCheckTime, 0, sizeof(m_flStuckCheckTime));
}

float CGameMovement::FrameTime() const
{
	return gpGlobals->m_flFrameTime;
}

// Runs one step for one player. The global frame time is scaled by the player's lagged movement
// value for the whole step and restored at the end: 0.015 s at a value of 0.5 moves the player by
// 0.0075 s. Player and record are kept in members that the other methods read, so they work only
// within such a call.
void CGameMovement::MovePlayer(CBasePlayer *player, CMoveRecord *record)
{
	const float savedFrameTime = gpGlobals->m_flFrameTime;
	gpGlobals->m_flFrameTime *= player->m_flLaggedMovementValue;

	m_pPlayer = player;
	m_pRecord = record;
	// The object serves one player after another, so contents cached in an earlier step must not
	// answer for this one.
	m_CachedContents = kEmptyCache;
	m_bSpeedCropped = false;
	record->m_flMaxSpeed = sv_maxspeed.GetFloat();

	RunPlayerMove();

	// Copied only after the move, so that during the step the old buttons are still those of the
	// previous step and a new press can be told from a held one.
	record->m_nOldButtons = record->m_nButtons;
	gpGlobals->m_flFrameTime = savedFrameTime;
}

Vector CGameMovement::StandardHullMins(bool ducked)
{
	return ducked ? RulesViewVectors().m_vDuckHullMin : RulesViewVectors().m_vHullMin;
}

Vector CGameMovement::StandardHullMaxs(bool ducked)
{
	return ducked ? RulesViewVectors().m_vDuckHullMax : RulesViewVectors().m_vHullMax;
}

Vector CGameMovement::StandardViewOffset(bool ducked)
{
	return ducked ? RulesViewVectors().m_vDuckView : RulesViewVectors().m_vView;
}

// The observer flag wins over the ducked state; CurrentHullMaxs makes the same choice, so the two
// always form a matching box.
Vector CGameMovement::CurrentHullMins()
{
	if (m_pPlayer->m_afPhysicsFlags & PFLAG_OBSERVER)
		return RulesViewVectors().m_vObsHullMin;
	return StandardHullMins(m_pPlayer->m_Local.m_bDucked);
}

Vector CGameMovement::CurrentHullMaxs()
{
	if (m_pPlayer->m_afPhysicsFlags & PFLAG_OBSERVER)
		return RulesViewVectors().m_vObsHullMax;
	return StandardHullMaxs(m_pPlayer->m_Local.m_bDucked);
}

unsigned int CGameMovement::PlayerSolidMask(bool brushOnly)
{
	return brushOnly ? MASK_PLAYERSOLID_BRUSHONLY : MASK_PLAYERSOLID;
}

// Turns an interval into whole ticks, rounded down: at 0.015 s per tick, 0.4 s gives 26. The
// result is at least 1, because IsIntervalTick divides by it; an unknown kind gives 1 and so is
// due on every tick.
int CGameMovement::DuckTimingTicks(int kind)
{
	float seconds;
	switch (kind)
	{
	case GROUND_SURFACE_INTERVAL:
		seconds = 0.3f;
		break;
	case STUCK_INTERVAL:
		seconds = 0.4f;
		break;
	case LADDER_INTERVAL:
		seconds = 0.2f;
		break;
	default:
		return 1;
	}
	const int ticks = static_cast<int>(seconds / gpGlobals->m_flIntervalPerTick);
	return ticks > 0 ? ticks : 1;
}

// Spreads periodic checks over the ticks: adding the entity index makes different players due at
// different commands. With 20 ticks, entity 3 is due at commands 17 and 37, entity 4 at 16 and 36.
// Without a current command the number counts as 0.
bool CGameMovement::IsIntervalTick(int kind)
{
	const int command = m_pPlayer->m_pCurrentCommand ? m_pPlayer->m_pCurrentCommand->command_number : 0;
	const int ticks = DuckTimingTicks(kind);
	// The command number comes from the client: summed in 64 bits it cannot
	// overflow, and every number in range gives the same answer as before.
	const int64 sum = static_cast<int64>(command) + m_pPlayer->EntityIndex();
	return sum % ticks == 0;
}

void CGameMovement::TraceHull(const Vector &start, const Vector &end, unsigned int mask, int collisionGroup,
	CTraceResult &trace)
{
	UTIL_TraceHullIgnore(start, end, CurrentHullMins(), CurrentHullMaxs(), mask, m_pPlayer, collisionGroup, &trace);
	if (r_visualizetraces.GetInt() != 0)
		DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 0, 0, true, -1.0f);
}

// Tests whether the player's current hull fits at a position by a trace of zero length. An invalid
// handle means nothing solid to the player was found there; the caller also gets the trace itself.
CBaseHandle CGameMovement::BlockerAt(const Vector &position, int collisionGroup, CTraceResult &trace)
{
	const unsigned int mask = PlayerSolidMask(false);
	TraceHull(position, position, mask, collisionGroup, trace);
	if ((trace.m_nContents & static_cast<int>(mask)) && trace.m_pEnt)
		return trace.m_pEnt->GetEntityHandle();
	return CBaseHandle();
}

// Answers from the last engine query while the point lies within one unit of where that query was
// made. A hit leaves the cached point in place, so small moves cannot add up to a stale answer far
// from it.
int CGameMovement::CachedPointContents(const Vector &point)
{
	if (m_CachedContents != kEmptyCache)
	{
		const Vector d = point - m_CachedPoint;
		if (DotProduct(d, d) <= 1.0f)
			return m_CachedContents;
	}
	m_CachedPoint = point;
	m_CachedContents = enginetrace ? enginetrace->GetPointContents(point) : 0;
	return m_CachedContents;
}

// Runs the step in a fixed order: inputs and timers, the stuck test, ground and water, step sound,
// ducking, ladder, and then the one move that fits the move type. Later parts rely on the speed
// limit, direction vectors and ground entity set by the earlier ones.
void CGameMovement::RunPlayerMove()
{
	CheckParameters();
	m_pRecord->m_vecOutWishVel = Vector(0, 0, 0);
	m_pRecord->m_vecOutJumpVel = Vector(0, 0, 0);
	IMoveHelper *helper = IMoveHelper::GetSingleton();
	if (helper)
		helper->ClearTouches();
	ReduceTimers();
	AnglesToVectors(m_pRecord->m_angViewAngles, &m_vecForward, &m_vecRight, &m_vecUp);

	const int moveType = m_pPlayer->m_MoveType;
	// The stuck test runs only on its interval, and not for move types that stand still or are not
	// held by the world. A result of 1 ends the step before any movement.
	if (IsIntervalTick(STUCK_INTERVAL) && moveType != MOVETYPE_NONE && moveType != MOVETYPE_ISOMETRIC &&
		moveType != MOVETYPE_NOCLIP && moveType != MOVETYPE_OBSERVER)
	{
		if (ResolveStuck() == 1)
			return;
	}

	CategorizePosition();
	// Taken before the move, so that the sub-steps can compare a later water level with the one
	// the step began with.
	m_nOldWaterLevel = m_pPlayer->m_nWaterLevel;
	// Written only in the air and positive when falling: a vertical velocity of -300 is stored as
	// 300. On the ground this line leaves the last value alone, so the speed of the fall is still
	// known on landing.
	if (!m_pPlayer->GroundEntity())
		m_pPlayer->StoreNetworked(m_pPlayer->m_Local.m_flFallVelocity, -m_pRecord->m_vecVelocity.z);
	m_nOnLadder = 0;
	// Sampled before the step sound, which uses the surface found here; between intervals the
	// previous sample stays in use.
	if (IsIntervalTick(GROUND_SURFACE_INTERVAL))
		SampleGroundSurface();
	m_pPlayer->UpdateStepSound(m_pPlayer->m_pGroundSurface, m_pRecord->m_vecAbsOrigin, m_pRecord->m_vecVelocity);
	UpdateDuckJumpEyes();
	HandleDuck();

	if (!m_pPlayer->pl.deadflag && !(m_pPlayer->m_fFlags & FL_ONTRAIN))
	{
		// A player no longer on a ladder goes back to walking here, before the switch, so that he
		// walks in this same step.
		if (!LadderMove() && m_pPlayer->m_MoveType == MOVETYPE_LADDER)
		{
			m_pPlayer->StoreMoveType(MOVETYPE_WALK);
			m_pPlayer->StoreMoveCollide(MOVECOLLIDE_DEFAULT);
		}
	}

	// Reads the move type afresh, since the ladder check above may have changed it after the local
	// copy was made.
	switch (m_pPlayer->m_MoveType)
	{
	case MOVETYPE_NONE:
		break;
	case MOVETYPE_ISOMETRIC:
	case MOVETYPE_WALK:
		FullWalkMove();
		break;
	case MOVETYPE_FLY:
	case MOVETYPE_FLYGRAVITY:
		FlyMove();
		break;
	case MOVETYPE_NOCLIP:
		FreeFlyMove(sv_noclipspeed.GetFloat(), sv_noclipaccelerate.GetFloat());
		break;
	case MOVETYPE_LADDER:
		FullLadderMove();
		break;
	case MOVETYPE_OBSERVER:
		SpectatorMove();
		break;
	default:
		DevMsg(1, "Bogus pmove player movetype %i on (%i) 0=cl 1=sv\n", m_pPlayer->m_MoveType, kMovingLibrary);
		break;
	}
}

// Prepares the record for the move: limits the wished speed, clears the input of players who may
// not move, and works out the view angles with punch and roll.
void CGameMovement::CheckParameters()
{
	CMoveRecord *mv = m_pRecord;
	const int moveType = m_pPlayer->m_MoveType;
	if (moveType != MOVETYPE_ISOMETRIC && moveType != MOVETYPE_NOCLIP && moveType != MOVETYPE_OBSERVER)
	{
		const float s = mv->m_flForwardMove * mv->m_flForwardMove + mv->m_flSideMove * mv->m_flSideMove +
			mv->m_flUpMove * mv->m_flUpMove;
		// A player maximum of 0 means he has no limit of his own; otherwise the lower of the two
		// applies.
		if (mv->m_flPlayerMaxSpeed != 0.0f)
			mv->m_flMaxSpeed = mv->m_flPlayerMaxSpeed < mv->m_flMaxSpeed ? mv->m_flPlayerMaxSpeed : mv->m_flMaxSpeed;
		float factor = m_pPlayer->m_pGroundSurface ? m_pPlayer->m_pGroundSurface->m_flMaxSpeedFactor : 1.0f;
		const float constraint = ConstraintSpeedFactor();
		if (constraint < factor)
			factor = constraint;
		mv->m_flMaxSpeed *= factor;
		// Scales all three inputs by one ratio, which keeps their direction. Forward 400 and side
		// 300 have length 500; with a maximum of 320 the ratio is 0.64 and they become 256 and
		// 192.
		if (s != 0.0f && s > mv->m_flMaxSpeed * mv->m_flMaxSpeed)
		{
			const float ratio = mv->m_flMaxSpeed / sqrtf(s);
			mv->m_flForwardMove *= ratio;
			mv->m_flSideMove *= ratio;
			mv->m_flUpMove *= ratio;
		}
	}

	// The speed button keeps the ducked speed scaling from applying in this
	// step (its own scale is 1).
	if (!m_bSpeedCropped && (mv->m_nButtons & IN_SPEED) &&
		(!m_pPlayer->m_Local.m_bDucked || m_pPlayer->m_Local.m_bDucking))
		m_bSpeedCropped = true;

	const bool dead = IsDead(m_pPlayer);
	if ((m_pPlayer->m_fFlags & (FL_FROZEN | FL_ONTRAIN)) || dead)
	{
		mv->m_flForwardMove = 0.0f;
		mv->m_flSideMove = 0.0f;
		mv->m_flUpMove = 0.0f;
	}

	// Decayed before the punch is added below, so the view uses this step's punch.
	DecayPunch();

	if (!dead)
	{
		const QAngle &punch = m_pPlayer->m_Local.m_vecPunchAngle;
		QAngle a(mv->m_angAngles.x + punch.x, mv->m_angAngles.y + punch.y, mv->m_angAngles.z + punch.z);
		// Roll is replaced rather than added to: the roll part of the punch only affects the side
		// direction that ComputeViewRoll measures against.
		if (moveType != MOVETYPE_ISOMETRIC && moveType != MOVETYPE_NOCLIP)
			mv->m_angAngles.z =
				ComputeViewRoll(a, mv->m_vecVelocity, sv_rollangle.GetFloat(), sv_rollspeed.GetFloat());
		else
			mv->m_angAngles.z = 0.0f;
		mv->m_angAngles.x = a.x;
		mv->m_angAngles.y = a.y;
	}
	else
	{
		// A dead player's view keeps its old angles, without punch or roll, and drops to the dead
		// eye height.
		mv->m_angAngles = mv->m_angOldAngles;
		m_pPlayer->AssignViewOffset(RulesViewVectors().m_vDeadViewHeight);
	}

	if (mv->m_angAngles.y > 180.0f)
		mv->m_angAngles.y -= 360.0f;
}

// Slows a player who moves outwards in the outer ring of a constraint sphere. The factor runs in a
// line from 1 at the ring's inner edge towards the constraint's factor at the radius: with radius
// 100, width 20 and factor 0.5, a distance of 90 gives 0.75. A radius of 0 means no constraint.
float CGameMovement::ConstraintSpeedFactor()
{
	if (!m_pRecord || m_pRecord->m_flConstraintRadius == 0.0f)
		return 1.0f;
	const float radius = m_pRecord->m_flConstraintRadius;
	const float width = m_pRecord->m_flConstraintWidth;
	Vector toOrigin = m_pRecord->m_vecAbsOrigin - m_pRecord->m_vecConstraintCenter;
	const float d2 = DotProduct(toOrigin, toOrigin);
	const float inner = radius - width;
	// Outside the ring the speed is unchanged. With a width of 0 both edges coincide and this
	// always returns, so the division by the width below is never reached.
	if (d2 <= inner * inner || d2 >= radius * radius)
		return 1.0f;
	Vector forward, right, up;
	AnglesToVectors(m_pRecord->m_angViewAngles, &forward, &right, &up);
	Vector wish = forward * m_pRecord->m_flForwardMove + right * m_pRecord->m_flSideMove +
		up * m_pRecord->m_flUpMove;
	VectorNormalize(wish);
	VectorNormalize(toOrigin);
	// Moving back towards the centre is not slowed.
	if (DotProduct(wish, toOrigin) < 0.0f)
		return 1.0f;
	return ((sqrtf(d2) - inner) / width) * (m_pRecord->m_flConstraintSpeedFactor - 1.0f) + 1.0f;
}

// Counts the timers down in milliseconds, 15 for a frame of 0.015 s, and stops them at 0. Timers
// already at 0 are skipped, so nothing is stored for them.
void CGameMovement::ReduceTimers()
{
	const float ms = FrameTime() * 1000.0f;
	// The duck and jump timers go to the player's client; the swim sound's
	// timer stays on this side.
	float *timers[] = {&m_pPlayer->m_Local.m_flDucktime, &m_pPlayer->m_Local.m_flDuckJumpTime,
		&m_pPlayer->m_Local.m_flJumpTime, &m_pPlayer->m_flSwimSoundTime};
	for (float *timer : timers)
	{
		if (*timer > 0.0f)
		{
			const float left = *timer - ms;
			if (timer == &m_pPlayer->m_flSwimSoundTime)
				*timer = left < 0.0f ? 0.0f : left;
			else
				m_pPlayer->StoreNetworked(*timer, left < 0.0f ? 0.0f : left);
		}
	}
}

// Moves the view punch back to zero like a damped spring: the angle follows the old velocity, then
// the velocity is damped and pulled against the angle. At 0.015 s the damping is 0.865 and the
// spring 0.975, so an angle of 2 at rest gets a velocity of -1.95.
void CGameMovement::DecayPunch()
{
	// Worked on copies, stored (and noted) once at the end.
	QAngle angle = m_pPlayer->m_Local.m_vecPunchAngle;
	QAngle velocity = m_pPlayer->m_Local.m_vecPunchAngleVel;
	const float angleSq = angle.x * angle.x + angle.y * angle.y + angle.z * angle.z;
	const float velocitySq = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
	// Once both are nearly zero they are left as they are, which ends the stores for a punch that
	// has died out.
	if (angleSq <= 0.001f && velocitySq <= 0.001f)
		return;
	const float dt = FrameTime();
	for (int i = 0; i < 3; ++i)
		angle[i] += velocity[i] * dt;
	float damping = 1.0f - 9.0f * dt;
	// Frames longer than 1/9 s would make the damping negative and turn the velocity round.
	if (damping < 0.0f)
		damping = 0.0f;
	float spring = 65.0f * dt;
	if (spring < 0.0f)
		spring = 0.0f;
	// Limits the pull in long frames; the cap is reached at about 0.031 s.
	if (spring > 2.0f)
		spring = 2.0f;
	for (int i = 0; i < 3; ++i)
	{
		velocity[i] *= damping;
		velocity[i] -= angle[i] * spring;
	}
	const float limits[3] = {89.0f, 179.0f, 89.0f};
	for (int i = 0; i < 3; ++i)
	{
		if (angle[i] > limits[i])
			angle[i] = limits[i];
		if (angle[i] < -limits[i])
			angle[i] = -limits[i];
	}
	m_pPlayer->StoreNetworked(m_pPlayer->m_Local.m_vecPunchAngle, angle);
	m_pPlayer->StoreNetworked(m_pPlayer->m_Local.m_vecPunchAngleVel, velocity);
}

// Roll grows with the sideways speed up to maxRoll and takes its sign: with maxRoll 2 and
// rollSpeed 200, a side speed of 100 gives 1 and -300 gives -2. A rollSpeed of 0 goes straight to
// the full roll, without a division.
float CGameMovement::ComputeViewRoll(const QAngle &angles, const Vector &velocity, float maxRoll, float rollSpeed)
{
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	float side = DotProduct(velocity, right);
	const float sign = side < 0.0f ? -1.0f : 1.0f;
	side = fabsf(side);
	if (side < rollSpeed)
		return maxRoll * side / rollSpeed * sign;
	return maxRoll * sign;
}

void CGameMovement::SanitizeVelocity()
{
	static const char *const kAxes[3] = {"X", "Y", "Z"};
	const float maxVelocity = sv_maxvelocity.GetFloat();
	for (int i = 0; i < 3; ++i)
	{
		float &velocity = m_pRecord->m_vecVelocity[i];
		// Has to come before the limits: a NaN fails both comparisons and would pass through them.
		// Infinities are set to 0 here too, not to the maximum.
		if (NotFinite(velocity))
		{
			DevMsg(1, "PM  Got a NaN velocity %s\n", kAxes[i]);
			velocity = 0.0f;
		}
		float &origin = m_pRecord->m_vecAbsOrigin[i];
		if (NotFinite(origin))
		{
			DevMsg(1, "PM  Got a NaN origin on %s\n", kAxes[i]);
			origin = 0.0f;
		}
		if (velocity > maxVelocity)
		{
			DevMsg(1, "PM  Got a velocity too high on %s\n", kAxes[i]);
			velocity = maxVelocity;
		}
		else if (velocity < -maxVelocity)
		{
			DevMsg(1, "PM  Got a velocity too low on %s\n", kAxes[i]);
			velocity = -maxVelocity;
		}
	}
}

// Sets the water level by testing up to three points on the hull's axis: 1 at the feet, 2 at the
// middle, 3 at the eyes, each tested only if the one below is in water. Returns true from level 2
// on.
bool CGameMovement::CheckWater()
{
	const Vector mins = CurrentHullMins();
	const Vector maxs = CurrentHullMaxs();
	const Vector &origin = m_pRecord->m_vecAbsOrigin;
	Vector point(origin.x + (mins.x + maxs.x) * 0.5f, origin.y + (mins.y + maxs.y) * 0.5f, origin.z + mins.z + 1.0f);

	// Cleared first, so that a player who has left the water ends with level 0 and no contents.
	m_pPlayer->SetWaterLevelTo(0);
	m_pPlayer->SetWaterContents(0);

	int contents = CachedPointContents(point);
	if (contents & MASK_WATER)
	{
		m_pPlayer->SetWaterContents(contents & (CONTENTS_WATER | CONTENTS_SLIME));
		m_pPlayer->SetWaterLevelTo(1);
		point.z = origin.z + (mins.z + maxs.z) * 0.5f;
		// Read from the engine directly, since the cache is kept for the point at the feet.
		contents = enginetrace->GetPointContents(point);
		if (contents & MASK_WATER)
		{
			m_pPlayer->SetWaterLevelTo(2);
			point.z = origin.z + m_pPlayer->m_vecViewOffset.z;
			contents = enginetrace->GetPointContents(point);
			if (contents & MASK_WATER)
				m_pPlayer->SetWaterLevelTo(3);
		}

		// The current bits come from the last point read above, not from the feet.
		if (contents & kContentsCurrentMask)
		{
			Vector v(0, 0, 0);
			if (contents & 0x40000)
				v.x += 1.0f;
			if (contents & 0x80000)
				v.y += 1.0f;
			if (contents & 0x100000)
				v.x -= 1.0f;
			if (contents & 0x200000)
				v.y -= 1.0f;
			if (contents & 0x400000)
				v.z += 1.0f;
			if (contents & 0x800000)
				v.z -= 1.0f;
			// The push grows with depth: 50 units per level along each axis, so one current at
			// level 2 adds 100. Opposite currents cancel out.
			m_pPlayer->m_vecBaseVelocity += v * (50.0f * m_pPlayer->m_nWaterLevel);
		}
	}
	return m_pPlayer->m_nWaterLevel > 1;
}

// Updates the water level, then decides what the player stands on by tracing his hull from 2 units
// above the origin to 2 below. Ground needs a plane whose normal has z of at least 0.7, a slope of
// about 45 degrees.
void CGameMovement::CategorizePosition()
{
	CheckWater();
	if (m_pPlayer->m_afPhysicsFlags & PFLAG_OBSERVER)
		return;

	const Vector &origin = m_pRecord->m_vecAbsOrigin;
	const Vector point(origin.x, origin.y, origin.z - 2.0f);
	const Vector bump(origin.x, origin.y, origin.z + 2.0f);
	const float zVelocity = m_pRecord->m_vecVelocity.z;
	// A player rising this fast is leaving the ground; without the test, the trace would catch the
	// floor just below and hold him there. On a ladder any upward speed counts.
	if (zVelocity > 140.0f || (zVelocity > 0.0f && m_pPlayer->m_MoveType == MOVETYPE_LADDER))
	{
		SetGroundEntity(nullptr);
		return;
	}

	CTraceResult trace;
	TraceHull(bump, point, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	// The raised start can lie inside something, such as a low ceiling, so the trace is repeated
	// from the origin itself.
	if (trace.m_bStartSolid)
		TraceHull(origin, point, MASK_PLAYERSOLID, COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	// The whole hull may touch a steep face while part of it rests on level ground; the quarter
	// hulls look for that part.
	if (trace.m_Plane.normal.z < 0.7f)
		TraceGroundQuadrants(bump, point, CurrentHullMins(), CurrentHullMaxs(), MASK_PLAYERSOLID,
			COLLISION_GROUP_PLAYER_MOVEMENT, trace);

	if (trace.m_Plane.normal.z < 0.7f)
	{
		SetGroundEntity(nullptr);
		// Rising without ground lowers the surface friction until it is next set, at the latest by
		// SampleGroundSurface on its interval.
		if (zVelocity > 0.0f && m_pPlayer->m_MoveType != MOVETYPE_NOCLIP)
			m_pPlayer->m_flSurfaceFriction = 0.25f;
	}
	else
	{
		SetGroundEntity(trace.m_pEnt);
	}

	if (m_pPlayer->GroundEntity())
		m_pPlayer->m_flWaterJumpTime = 0.0f;

	if (!m_pPlayer->HasVehicle())
	{
		char material = 0;
		if (m_pPlayer->GroundEntity())
		{
			IMoveHelper *helper = IMoveHelper::GetSingleton();
			IPhysicsSurfaceProps *surfaces = helper ? helper->SurfaceProperties() : nullptr;
			const SurfaceGameProps *surface =
				surfaces ? surfaces->GetSurfaceGameProps(trace.m_Surface.m_nSurfaceProps) : nullptr;
			material = surface ? static_cast<char>(surface->m_chMaterial) : 0;
		}
#ifdef GAME_DLL
		// The server's surface triggers hear of each change of material.
		if (material != m_pPlayer->m_chLastGroundMaterial)
			SetPlayerSurface(m_pPlayer, material);
#endif
		// Remembered in both libraries, after the server's comparison above, which needs the
		// previous material.
		m_pPlayer->m_chLastGroundMaterial = material;
	}

	// Standing on an entity other than the world counts as touching it, so it is recorded with the
	// velocity at contact.
	if (trace.m_pEnt && !trace.HitWorld())
	{
		IMoveHelper *helper = IMoveHelper::GetSingleton();
		if (helper)
			helper->RecordTouch(trace, m_pRecord->m_vecVelocity);
	}
}

// Repeats the ground trace with each quarter of the hull and stops at the first that finds
// walkable ground. For a hull of -16..16 the first quarter covers -16..0 on x and y, the second
// 0..16. If none succeeds, the last quarter's plane remains and the caller tests it again.
void CGameMovement::TraceGroundQuadrants(const Vector &start, const Vector &end, const Vector &mins,
	const Vector &maxs, unsigned int mask, int collisionGroup, CTraceResult &trace)
{
	const float fraction = trace.m_flFraction;
	const Vector endPosition = trace.m_vecEnd;
	const Vector quarterMins[4] = {
		Vector(mins.x, mins.y, mins.z),
		Vector(fmaxf(mins.x, 0.0f), fmaxf(mins.y, 0.0f), mins.z),
		Vector(mins.x, fmaxf(mins.y, 0.0f), mins.z),
		Vector(fmaxf(mins.x, 0.0f), mins.y, mins.z),
	};
	const Vector quarterMaxs[4] = {
		Vector(fminf(maxs.x, 0.0f), fminf(maxs.y, 0.0f), maxs.z),
		Vector(maxs.x, maxs.y, maxs.z),
		Vector(fminf(maxs.x, 0.0f), maxs.y, maxs.z),
		Vector(maxs.x, fminf(maxs.y, 0.0f), maxs.z),
	};
	for (int i = 0; i < 4; ++i)
	{
		UTIL_TraceHullIgnore(start, end, quarterMins[i], quarterMaxs[i], mask, m_pPlayer, collisionGroup, &trace);
		if (trace.m_pEnt && trace.m_Plane.normal.z >= 0.7f)
			break;
	}
	// Plane and entity come from the quarter hull, but distance and end position stay those of the
	// full hull, which is what the player really moves with.
	trace.m_flFraction = fraction;
	trace.m_vecEnd = endPosition;
}

// Changes the ground and carries its motion over into the base velocity. Leaving a platform that
// moves at 100 along x adds 100, so the player keeps its motion; landing on it subtracts the same.
// The vertical part is replaced, not summed. Going from one ground entity straight to another
// leaves the base velocity as it is.
void CGameMovement::SetGroundEntity(CBaseEntity *ground)
{
	CBaseEntity *old = m_pPlayer->GroundEntity();
	Vector base = m_pPlayer->m_vecBaseVelocity;
	if (!old && ground)
	{
		const Vector &velocity = ground->CurrentAbsVelocity();
		base.x -= velocity.x;
		base.y -= velocity.y;
		base.z = velocity.z;
	}
	else if (old && !ground)
	{
		const Vector &velocity = old->CurrentAbsVelocity();
		base.x += velocity.x;
		base.y += velocity.y;
		base.z = velocity.z;
	}
	m_pPlayer->m_vecBaseVelocity = base;
	m_pPlayer->AssignGroundEntity(ground);
}

// Finds the surface up to 64 units below the player, so it is also known during a short jump. Only
// brushes count, not other entities' hulls. CheckParameters later takes its speed factor from the
// surface stored here.
void CGameMovement::SampleGroundSurface()
{
	const Vector &origin = m_pRecord->m_vecAbsOrigin;
	CTraceResult trace;
	TraceHull(origin, Vector(origin.x, origin.y, origin.z - 64.0f), PlayerSolidMask(true),
		COLLISION_GROUP_PLAYER_MOVEMENT, trace);
	m_pPlayer->m_nGroundSurfaceProp = trace.m_Surface.m_nSurfaceProps;
	IMoveHelper *helper = IMoveHelper::GetSingleton();
	IPhysicsSurfaceProps *surfaces = helper ? helper->SurfaceProperties() : nullptr;
	m_pPlayer->m_pGroundSurface = surfaces ? surfaces->GetSurfaceGameProps(trace.m_Surface.m_nSurfaceProps) : nullptr;
	float friction = 1.0f;
	if (surfaces)
	{
		surfaces->GetPhysicsProperties(trace.m_Surface.m_nSurfaceProps, nullptr, nullptr, &friction, nullptr);
		// Raises the material's friction by a quarter, to at most 1: 0.4 becomes 0.5, and anything
		// from 0.8 up becomes 1. Without surface data it stays 1.
		friction *= 1.25f;
		if (friction > 1.0f)
			friction = 1.0f;
	}
	m_pPlayer->m_flSurfaceFriction = friction;
	m_pPlayer->m_chGroundMaterial =
		m_pPlayer->m_pGroundSurface ? static_cast<char>(m_pPlayer->m_pGroundSurface->m_chMaterial) : 0;
}
