// The flying grenades, compiled into both libraries: the client's part is
// the drawing of the flight; everything else is the server's.
#include "game_shared/player/basegrenadeprojectile.h"

#include "engine/ienginetrace.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/zyrplayeranimstate.h"
#include "sharedzyrfirearms.h"
#include "tier1/matrix3x4.h"
#include <cstring>
#include "vstdlib/random.h"

#include "game_shared/util/gametime.h"

#ifdef CLIENT_DLL
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// The first entry is a placeholder: the table is set up from the second one on, so only the base
// class table and the throw velocity are matched with what the server sends.
ReceiveProp s_ProjectileProps[3];
ReceivePropTable s_ProjectileTable;

struct ProjectileTable
{
	ProjectileTable()
	{
		ReceiveProp *p = s_ProjectileProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseGrenade::GetReceiveTable());
		// Written straight into the field at its offset; PostDataUpdate reads it from there once
		// the projectile is created.
		MakeReceivePropVector(p[2], "m_vInitialVelocity",
			static_cast<int>(offsetof(C_BaseGrenadeProjectile, m_vInitialVelocity)), 12, 0,
			ReceiveProxy_VectorToVector);
		s_ProjectileTable.Setup(p + 1, 2, "DT_BaseGrenadeProjectile");
	}
} s_ProjectileTables;

CClientClassRecord s_ProjectileClass("CBaseGrenadeProjectile", CreateNetworkedEntityOf<C_BaseGrenadeProjectile>,
	nullptr, &s_ProjectileTable);

// Another player's projectile stays hidden this long after it appeared
// while his throw animation plays.
const float kHiddenAfterSpawn = 0.5f;
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_BaseGrenadeProjectile, s_ProjectileClass, s_ProjectileTable)

BEGIN_PREDICTION_DESC(C_BaseGrenadeProjectile)
END_PREDICTION_DESC()

void C_BaseGrenadeProjectile::SpawnEntity()
{
	// DrawModelNow measures the hidden period from this time.
	m_flSpawnTime = gpGlobals->m_flCurTime;
}

// Returns 0, drawing nothing, while another player's throw animation is still playing and the
// projectile is younger than kHiddenAfterSpawn. The local player's own projectile and one without
// a thrower are drawn at once.
int C_BaseGrenadeProjectile::DrawModelNow(int flags)
{
	C_BaseEntity *thrower = Thrower();
	if (thrower && thrower != C_BaseEntity::GetLocalPlayerEntity() &&
		gpGlobals->m_flCurTime - m_flSpawnTime < kHiddenAfterSpawn)
	{
		C_ZYRPlayer *player = ToZYRPlayer(thrower);
		if (player && player->AnimState() && player->AnimState()->IsThrowingGrenade())
			return 0;
	}
	return DrawModel(flags);
}

// Seeds the origin history, on creation only. With origin (100, 0, 0), throw velocity (600, 0, 0)
// and a change time of 10, the samples are (-500, 0, 0) at 9 and (100, 0, 0) at 10.
void C_BaseGrenadeProjectile::PostDataUpdate(int updateType)
{
	BaseClass::PostDataUpdate(updateType);
	if (updateType != DATA_UPDATE_CREATED)
		return;
	// Two samples, a second apart along the throw velocity: the first frame
	// drawn already moves. A sample replaces those not older than itself,
	// so the cleared history keeps only these two.
	const float changeTime = GetLatchTime(LATCH_SIMULATION_VAR);
	// Kept aside because the history samples m_vecOrigin itself: the field has to hold the earlier
	// position for the first sample and get its received value back for the second.
	const Vector origin = m_vecOrigin;
	m_iv_vecOrigin.ClearHistory();
	m_vecOrigin = origin - m_vInitialVelocity;
	m_iv_vecOrigin.RecordSample(changeTime - 1.0f);
	m_vecOrigin = origin;
	m_iv_vecOrigin.RecordSample(changeTime);
}
#else
REGISTER_ENTITY_FACTORY(grenade_projectile, CGrenadeProjectile);
REGISTER_ENTITY_FACTORY(smokegrenade_projectile, CSmokeGrenadeProjectile);

namespace
{
PrecacheRegistration s_FragProjectilePrecache(PrecacheClassByName, "grenade_projectile");
PrecacheRegistration s_SmokeProjectilePrecache(PrecacheClassByName, "smokegrenade_projectile");

const char *const kFragModel = "models/Weapons/w_frag_thrown.mdl";
const char *const kSmokeModel = "models/Weapons/w_smokenade_thrown.mdl";
const float kFlightThinkInterval = 0.2f;
// A bounce that leaves less than this squared speed (30 units/s) stops.
const float kRestSpeedSquared = 900.0f;
// Surfaces up to about 45 degrees from level count as floor; anything steeper, walls and ceilings
// included, takes the other branch of ResolveFlyCollision.
const float kFloorNormalZ = 0.7f;
const float kMaxElasticity = 0.9f;
const float kPlayerSurfaceElasticity = 0.3f;
// Breakables take this club damage from a grenade that hits them; a broken
// one lets the grenade through at this share of its speed.
const float kBreakableHitDamage = 10.0f;
const float kThroughBreakableSpeed = 0.4f;
// The smoke burst stops a projectile slower than this.
const float kSmokeRestSpeed = 0.5f;

bool IsBreakable(CBaseEntity *entity)
{
	const char *classname = entity->m_iClassname;
	return classname && (strcmp(classname, "func_breakable") == 0 || strcmp(classname, "func_breakable_surf") == 0);
}

// A projectile's model with the sprites its clients draw on it.
void PrecacheProjectile(const char *model)
{
	CBaseEntity::PrecacheModelFile(model);
	CBaseEntity::PrecacheModelFile("sprites/bluelaser1.vmt");
	CBaseEntity::PrecacheModelFile("sprites/redglow1.vmt");
	CBaseEntity::PrecacheScriptSound("Grenade.Bounce");
}

// One smoke cloud at the point: fades from fadeStart to fadeEnd seconds
// after it was made and is removed at fadeEnd.
void MakeSmokeCloud(const Vector &point, float fadeStart, float fadeEnd)
{
	ParticleSmokeGrenade *cloud = dynamic_cast<ParticleSmokeGrenade *>(CreateEntityByName("env_particlesmokegrenade"));
	if (!cloud)
		return;
	cloud->AssignLocalOrigin(point);
	cloud->SetFadeTimes(fadeStart, fadeEnd);
	cloud->ActivateOnLevelStart();
	cloud->ScheduleThink(Now() + fadeEnd);
	cloud->StartFilling();
}
} // namespace

BEGIN_DATADESC(CBaseGrenadeProjectile)
	DEFINE_FUNCTION(DangerSoundThink),
END_DATADESC()

#define PROJECTILE_OFFSET(field) static_cast<int>(offsetof(CBaseGrenadeProjectile, field))

BEGIN_SEND_TABLE(DT_BaseGrenadeProjectile)
	MakeSendPropTable("baseclass", 0, (DT_BaseGrenade_BuildSendTable(), &DT_BaseGrenade)),
	MakeSendPropVector("m_vInitialVelocity", PROJECTILE_OFFSET(m_vInitialVelocity), 12, 20, 0, -3000.0f, 3000.0f),
END_SEND_TABLE(DT_BaseGrenadeProjectile)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseGrenadeProjectile, DT_BaseGrenadeProjectile)

CServerClassRecord *CBaseGrenadeProjectile::GetNetworkClass()
{
	return &g_CBaseGrenadeProjectile_ServerClass;
}

// Subclasses assign their model before calling this, so the 4-unit box set at the end is the size
// that stays, whatever the model's own bounds are.
void CBaseGrenadeProjectile::SpawnEntity()
{
	BaseClass::SpawnEntity();
	ClearOrSetEngineFlagBit25(false);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	// The custom collide kind leaves the bounce to ResolveFlyCollision.
	SetMoveKind(MOVETYPE_FLYGRAVITY, MOVECOLLIDE_FLY_CUSTOM);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	UTIL_SetEntitySize(this, Vector(-2, -2, -2), Vector(2, 2, 2));
}

void CBaseGrenadeProjectile::PlayBounceSound()
{
	EmitSound("Grenade.Bounce");
}

// Stores an absolute time, not the delay. It must be set before Launch, whose first think is due
// at once: with the time still at 0 that think would detonate the grenade.
void CBaseGrenadeProjectile::SetDetonateDelay(float seconds)
{
	m_flDetonateTime = Now() + seconds;
}

void CBaseGrenadeProjectile::SetInitialVelocity(const Vector &velocity)
{
	// An unchanged velocity is not marked, so it causes no needless network update.
	if (m_vInitialVelocity != velocity)
	{
		NoteNetworkVarChanged(&m_vInitialVelocity);
		m_vInitialVelocity = velocity;
	}
}

// Puts the projectile in flight. The velocity goes to two places: the movement, which changes it
// at each bounce, and the networked initial velocity, which stays as thrown for the client's
// origin history. The thrower may be null; the team is then left as it was.
void CBaseGrenadeProjectile::Launch(const Vector &velocity, const QAngle &angularImpulse,
	CBaseCombatCharacter *thrower, float gravity, float damage, float radius)
{
	SetAbsoluteVelocity(velocity);
	SetInitialVelocity(velocity);
	SetThrower(thrower);
	m_flGravity = gravity;
	StoreFriction(GRENADE_PROJECTILE_FRICTION);
	StoreElasticity(GRENADE_PROJECTILE_ELASTICITY);
	SetDamageAmount(damage);
	SetDamageRadius(radius);
	if (thrower)
		ChangeTeam(thrower->TeamNumber());
	AssignAngularVelocity(angularImpulse);
	SetThinkContext(static_cast<BASEPTR>(&CBaseGrenadeProjectile::DangerSoundThink), 0.0f, nullptr);
	ScheduleThink(Now());
}

// The flight's think, run every 0.2 s until the fuse is over, so the detonation can come up to
// about one interval after m_flDetonateTime.
void CBaseGrenadeProjectile::DangerSoundThink()
{
	if (RemovedOutsideWorld())
		return;
	if (Now() > m_flDetonateTime)
	{
		Detonate();
		return;
	}
	const Vector velocity = CurrentAbsVelocity();
	// Warns where the grenade will be in half a second, with its speed as the sound's radius: at
	// 600 units/s the sound lies 300 units ahead and reaches 600. It lasts 0.2 s, as long as the
	// think interval, so one warning follows another.
	CSoundEnt::InsertSound(SOUND_DANGER, CurrentAbsOrigin() + velocity * 0.5f, static_cast<int>(velocity.Length()),
		0.2f, this);
	ScheduleThink(Now() + kFlightThinkInterval);
	// Under water the speed halves at each think: 400 becomes 200, then 100 after another 0.2 s.
	if (m_nWaterLevel != 0)
		SetAbsoluteVelocity(CurrentAbsVelocity() * 0.5f);
}

// Decides what a hit does: break through, come to rest, or bounce. The velocity argument is
// written only once the breakable case is past; the entity's own velocity is set on every path.
void CBaseGrenadeProjectile::ResolveFlyCollision(CTraceResult &trace, Vector &velocity)
{
	CBaseEntity *hit = trace.m_pEnt;
	const float surfaceElasticity = (hit && hit->IsPlayerClass()) ? kPlayerSurfaceElasticity : 1.0f;

	if (hit && IsBreakable(hit))
	{
		// Read before the damage is dealt, so the speed kept after breaking through comes from the
		// flight as it was at the hit.
		const Vector flight = CurrentAbsVelocity();
		CTakeDamageInfo info(this, this, kBreakableHitDamage, GRENADE_DAMAGE_CLUB);
		hit->FilteredTracedHit(info, flight, &trace);
		// The traced hit only gathers damage; it has to be applied here for the health test below
		// to see it.
		ApplyPendingMultiDamage();
		if (hit->m_iHealth <= 0)
		{
			// No reflection and no bounce sound: a grenade at 1000 units/s flies on in the same
			// direction at 400.
			SetAbsoluteVelocity(flight * kThroughBreakableSpeed);
			return;
		}
	}

	// An elasticity of 0.5 gives 0.5 against the world but 0.15 against a player. The upper limit
	// of 0.9 makes every bounce lose speed.
	float total = m_flElasticity * surfaceElasticity;
	if (total < 0.0f)
		total = 0.0f;
	if (total > kMaxElasticity)
		total = kMaxElasticity;

	const Vector normal = trace.m_Plane.normal;
	const Vector base = m_vecBaseVelocity;
	Vector reflected;
	// A factor of 2 mirrors the velocity: (300, 0, -400) on a level floor becomes (300, 0, 400).
	// Scaled by 0.5 that is (150, 0, 200), a squared speed of 62500, far above the rest limit.
	ClipVelocityToPlane(CurrentAbsVelocity(), normal, reflected, 2.0f);
	reflected = reflected * total;
	velocity = reflected + base;
	// Includes the base velocity, so a grenade carried along by a moving surface at 30 units/s or
	// more does not count as resting.
	const float speedSquared = DotProduct(velocity, velocity);

	if (normal.z > kFloorNormalZ)
	{
		SetAbsoluteVelocity(reflected);
		if (speedSquared < kRestSpeedSquared)
		{
			if (hit && hit->CanBeStoodOn())
				AssignGroundEntity(hit);
			SetAbsoluteVelocity(Vector(0, 0, 0));
			AssignAngularVelocity(QAngle(0, 0, 0));
			QAngle angles;
			// Aligns the grenade with the floor's normal; the random yaw then varies how resting
			// grenades lie.
			DirectionToAngles(normal, angles);
			angles.y = RandomFloat(0.0f, 360.0f);
			SetAbsoluteAngles(angles);
		}
		else
		{
			// Keep moving for the rest of the frame.
			const float left = (1.0f - trace.m_flFraction) * gpGlobals->m_flFrameTime;
			// Without a base velocity the scale comes out as 0 and only the reflected part is
			// swept.
			Vector baseDirection = base;
			VectorNormalize(baseDirection);
			const float scale = DotProduct(base - reflected, baseDirection);
			SweepMove(reflected * left + base * (scale * left), trace);
		}
	}
	else if (speedSquared < kRestSpeedSquared)
	{
		// Too slow on a steep surface: it stops, but gets no ground entity or resting angles as on
		// a floor.
		SetAbsoluteVelocity(Vector(0, 0, 0));
		AssignAngularVelocity(QAngle(0, 0, 0));
	}
	else
	{
		SetAbsoluteVelocity(reflected);
	}
	PlayBounceSound();
}

// ---------------------------------------------------------------------------
// The frag grenade.

void CGrenadeProjectile::SpawnEntity()
{
	AssignModel(kFragModel);
	BaseClass::SpawnEntity();
}

void CGrenadeProjectile::PrecacheAssets()
{
	PrecacheProjectile(kFragModel);
	BaseClass::PrecacheAssets();
}

CGrenadeProjectile *CGrenadeProjectile::Create(const Vector &origin, const QAngle &angles, const Vector &velocity,
	const QAngle &angularImpulse, CBaseCombatCharacter *thrower)
{
	// Null when the entity could not be made or is of another class; callers must allow for that.
	CGrenadeProjectile *grenade =
		dynamic_cast<CGrenadeProjectile *>(CreateSpawned("grenade_projectile", origin, angles, thrower));
	if (!grenade)
		return nullptr;
	grenade->SetDetonateDelay(HAND_GRENADE_FUSE);
	grenade->Launch(velocity, angularImpulse, thrower, HAND_GRENADE_GRAVITY, FRAG_GRENADE_DAMAGE, FRAG_GRENADE_RADIUS);
	return grenade;
}

// ---------------------------------------------------------------------------
// The smoke grenade.

void CSmokeGrenadeProjectile::SpawnEntity()
{
	AssignModel(kSmokeModel);
	BaseClass::SpawnEntity();
}

void CSmokeGrenadeProjectile::PrecacheAssets()
{
	PrecacheProjectile(kSmokeModel);
	PrecacheScriptSound("Smoke.Explode");
	BaseClass::PrecacheAssets();
}

CSmokeGrenadeProjectile *CSmokeGrenadeProjectile::Create(const Vector &origin, const QAngle &angles,
	const Vector &velocity, const QAngle &angularImpulse, CBaseCombatCharacter *thrower)
{
	CSmokeGrenadeProjectile *grenade =
		dynamic_cast<CSmokeGrenadeProjectile *>(CreateSpawned("smokegrenade_projectile", origin, angles, thrower));
	if (!grenade)
		return nullptr;
	grenade->SetDetonateDelay(HAND_GRENADE_FUSE);
	// Zero damage and radius: the smoke grenade's Explode makes clouds and deals no damage.
	grenade->Launch(velocity, angularImpulse, thrower, HAND_GRENADE_GRAVITY, 0.0f, 0.0f);
	return grenade;
}

// Unlike the frag's think, this waits for both the fuse and near standstill, so a grenade still
// rolling after its fuse goes on thinking. It inserts no danger sound.
void CSmokeGrenadeProjectile::DangerSoundThink()
{
	if (RemovedOutsideWorld())
		return;
	if (Now() > m_flDetonateTime && CurrentAbsVelocity().Length() < kSmokeRestSpeed)
	{
		Detonate();
		return;
	}
	ScheduleThink(Now() + kFlightThinkInterval);
	if (m_nWaterLevel != 0)
		SetAbsoluteVelocity(CurrentAbsVelocity() * 0.5f);
}

// Reached through Detonate, which traces the ground first. The damage kind is ignored.
void CSmokeGrenadeProjectile::Explode(CTraceResult *trace, int)
{
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	StoreTakeDamageMode(0);
	// A fraction of 1 means the trace met nothing, and the grenade stays where it is. The move
	// comes before the origin is read for the clouds.
	if (trace->m_flFraction != 1.0f)
		SetAbsoluteOrigin(trace->m_vecEnd);

	Vector forward;
	AnglesToVectors(CurrentAbsAngles(), &forward, nullptr, nullptr);
	// Flattened so that both clouds lie level with the grenade: facing along x from the origin,
	// they are at (50, 0, 0) and (100, 0, 0), the farther one lasting 5 s longer.
	forward.z = 0.0f;
	VectorNormalize(forward);
	const Vector origin = CurrentAbsOrigin();
	MakeSmokeCloud(origin + forward * 50.0f, 15.0f, 20.0f);
	MakeSmokeCloud(origin + forward * 100.0f, 20.0f, 25.0f);

	EmitSound("Smoke.Explode");
	SetTouch(nullptr);
	SetAbsoluteVelocity(Vector(0, 0, 0));
}
#endif
