/*
 * Throws gibs in bursts and counts each attempt down. A use or the "Shoot" input starts
 * ShootThink, which picks a direction, calls ShootGib and then CountDownBurst; a rotor shooter
 * reaches the same two calls from DoWashPush, without the think. ShootGib builds point and physics
 * pieces through the virtual CreateGib, so a derived shooter changes the piece and keeps the
 * flight code. SpawnEntity has to run first, since it records the burst size and the model's body
 * count that later steps rely on.
 */
#include "server/effects/gibshooter.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "engine/imodelinfo.h"
#include "engine/icvar.h"
#include "engine/ivphysics.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/bloodeffects.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectrandom.h"
#include "server/effects/entityflame.h"
#include "server/effects/networkedfield.h"
#include "server/mapents/sprite.h"
#include "server/physics/gib.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(gibshooter, CGibShooter);
REGISTER_ENTITY_FACTORY(env_shooter, CEnvShooter);
REGISTER_ENTITY_FACTORY(env_rotorshooter, CRotorWashShooter);

namespace
{
constexpr float kDefaultGibLife = 25.0f;
constexpr char kHumanGibs[] = "models/gibs/hgibs.mdl";
constexpr char kGermanGibs[] = "models/germanygibs.mdl";
constexpr float kSpriteFrameRate = 5.0f;
constexpr float kRagdollSpeedScale = 200.0f;

// A variable that cannot be found matches no value, so a missing "violence_hgibs" does not stop
// gibs and a missing "g_Language" selects the human model.
bool ConsoleValueIs(const char *name, int value)
{
	const ConVar *variable = g_pCVar ? g_pCVar->FindVar(name) : nullptr;
	return variable && variable->GetInt() == value;
}

// Returns null both when nothing was created and when the entity is of another class; in the
// second case the stray entity is removed so that it does not stay in the level.
CGib *MakeShooterGib()
{
	CBaseEntity *entity = CreateEntityByName("gib");
	CGib *gib = dynamic_cast<CGib *>(entity);
	if (!gib)
	{
		Warning("classname %s used to create wrong class type\n", "gib");
		if (entity)
			UTIL_RemoveEntity(entity);
	}
	return gib;
}

// Gives 0 when the model or the model interface is absent, which callers treat like a model of one
// body.
int ModelFrames(int modelIndex)
{
	const EngineModel *model = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	return model ? modelinfo->GetModelFrameCount(model) : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// gibshooter.

BEGIN_DATADESC(CGibShooter)
	DEFINE_KEYFIELD(m_iGibs, FIELD_INTEGER, "m_iGibs"),
	DEFINE_FIELD(m_iGibCapacity, FIELD_INTEGER),
	DEFINE_FIELD(m_iGibMaterial, FIELD_INTEGER),
	DEFINE_FIELD(m_iGibModelIndex, FIELD_MODELINDEX),
	DEFINE_KEYFIELD(m_flGibVelocity, FIELD_FLOAT, "m_flVelocity"),
	DEFINE_KEYFIELD(m_angGibRotation, FIELD_VECTOR, "gibangles"),
	DEFINE_KEYFIELD(m_flGibAngVelocity, FIELD_FLOAT, "gibanglevelocity"),
	DEFINE_KEYFIELD(m_flVariance, FIELD_FLOAT, "m_flVariance"),
	DEFINE_KEYFIELD(m_flGibLife, FIELD_FLOAT, "m_flGibLife"),
	DEFINE_KEYFIELD(m_nSimulationType, FIELD_INTEGER, "Simulation"),
	DEFINE_FIELD(m_nMaxGibModelFrame, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flDelay, FIELD_FLOAT, "delay"),
	DEFINE_KEYFIELD(m_bNoGibShadows, FIELD_BOOLEAN, "nogibshadows"),
	DEFINE_FIELD(m_bIsSprite, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_iszLightingOrigin, FIELD_STRING, "LightingOrigin"),
	DEFINE_FUNCTION(ShootThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Shoot", InputShoot),
END_DATADESC()

void CGibShooter::PrecacheAssets()
{
	m_iGibModelIndex = PrecacheModelFile(ConsoleValueIs("g_Language", 1) ? kGermanGibs : kHumanGibs);
}

void CGibShooter::SpawnEntity()
{
	// Comes before ModelFrames, which needs the model index set here. The call is virtual, so a
	// derived shooter's own model is the one counted.
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AddEffectFlags(EF_NODRAW);
	m_flDelay = std::max(0.0f, m_flDelay);
	if (m_flGibLife == 0.0f)
		m_flGibLife = kDefaultGibLife;
	// Remembers the full burst, because m_iGibs itself is counted down and a repeatable shooter
	// refills from this.
	m_iGibCapacity = m_iGibs;
	m_nMaxGibModelFrame = ModelFrames(m_iGibModelIndex);
}

// A use in the middle of a burst brings the next piece forward to now but does not refill the
// count.
void CGibShooter::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	SetThinkContext(static_cast<BASEPTR>(&CGibShooter::ShootThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CGibShooter::InputShoot(inputdata_t &data)
{
	ReceiveUse(data.pActivator, data.pCaller, USE_TOGGLE, 0.0f);
}

void CGibShooter::ShootThink()
{
	// Scheduled before shooting because CountDownBurst may replace this think at the end of the
	// burst. Done afterwards, it would push a removal back by the delay.
	ScheduleThink(gpGlobals->m_flCurTime + m_flDelay);
	Vector forward, right, up;
	AnglesToVectors(CurrentAbsAngles(), &forward, &right, &up);
	// Drawn into separate variables so that the order of the random draws is fixed; C++ leaves the
	// order of evaluation inside one expression open.
	const float r1 = EffectRandomFloat(-1.0f, 1.0f);
	const float r2 = EffectRandomFloat(-1.0f, 1.0f);
	const float r3 = EffectRandomFloat(-1.0f, 1.0f);
	// With a variance of 0.1 the forward part lies between 0.9 and 1.1 and the sideways and upward
	// parts within 0.1 of zero. Normalizing then leaves the speed to m_flGibVelocity alone.
	Vector direction = forward + right * (r1 * m_flVariance) + forward * (r2 * m_flVariance) + up * (r3 * m_flVariance);
	VectorNormalize(direction);
	ShootGib(direction, m_flGibVelocity);
	CountDownBurst();
}

// Counts attempts, not pieces, so a null gib also uses one up. A count of 3 gives three attempts;
// a count of 0 still gives one, as the test comes after the decrement.
void CGibShooter::CountDownBurst()
{
	if (--m_iGibs > 0)
		return;
	if (m_spawnflags & SF_GIBSHOOTER_REPEATABLE)
	{
		m_iGibs = m_iGibCapacity;
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
		return;
	}
	// Removal is left to a think because callers are still running in this object; DoWashPush, for
	// one, has yet to return its gib.
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CGibShooter::ApplyLightingOrigin(CGib *gib)
{
	if (m_iszLightingOrigin && *m_iszLightingOrigin)
		gib->SetLightingOrigin(m_iszLightingOrigin);
}

CGib *CGibShooter::CreateGib()
{
	if (ConsoleValueIs("violence_hgibs", 0))
		return nullptr;
	CGib *gib = MakeShooterGib();
	if (!gib)
		return nullptr;
	gib->Spawn(kHumanGibs);
	gib->SetBloodColor(BLOOD_COLOR_RED);
	// A model of one body (or none) has no body but the first to pick.
	int body = 0;
	// Four bodies give a pick from 1 to 3.
	if (m_nMaxGibModelFrame <= 1)
		DevWarning(2, "GibShooter Body is <= 1!\n");
	else
		body = EffectRandomInt(1, m_nMaxGibModelFrame - 1);
	StoreNetworkedField(gib, gib->m_nBody, body);
	ApplyLightingOrigin(gib);
	return gib;
}

// Null means nothing was thrown: CreateGib gave none, the ragdoll call returned none, or the
// simulation type is unknown.
CBaseEntity *CGibShooter::ShootGib(const Vector &direction, float speed)
{
	const float now = gpGlobals->m_flCurTime;
	switch (m_nSimulationType)
	{
	case SHOOTER_SIM_POINT:
	{
		CGib *gib = CreateGib();
		if (!gib)
			return nullptr;
		gib->SetAbsoluteAngles(m_angGibRotation);
		InitPointGib(gib, direction, speed);
		return gib;
	}
	case SHOOTER_SIM_PHYSICS:
	{
		CGib *gib = CreateGib();
		if (!gib)
			return nullptr;
		gib->SetAbsoluteOrigin(CurrentAbsOrigin());
		gib->SetAbsoluteAngles(m_angGibRotation);
		// Varies the life by 5 percent either way, so 20 seconds becomes 19 to 21. It overwrites
		// the value CEnvShooter::CreateGib stored.
		gib->m_flLifeTime = EffectRandomFloat(0.95f, 1.05f) * m_flGibLife;
		gib->SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
		IPhysicsObject *object = gib->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, false);
		gib->SetMoveKind(MOVETYPE_VPHYSICS);
		// Without a physics object the piece is launched as a point gib, which sets its origin,
		// velocity and lifetime afresh.
		if (!object)
		{
			InitPointGib(gib, direction, speed);
			return gib;
		}
		const Vector velocity = direction * speed;
		const float spinX = EffectRandomFloat(0.1f, 1.0f) * m_flGibAngVelocity;
		const float spinY = EffectRandomFloat(0.1f, 1.0f) * m_flGibAngVelocity;
		// Scaling by inverse mass makes heavy pieces spin slower: an angular velocity of 100 with
		// a draw of 0.5 gives 50, and a mass of 10 brings that to 5.
		const Vector spin = Vector(spinX, spinY, 0.0f) * object->GetInvMass();
		object->SetVelocity(&velocity, &spin);
		if (m_spawnflags & SF_SHOOTER_STRICT_REMOVE)
		{
			gib->m_bForceRemove = true;
			gib->SetThinkContext(static_cast<BASEPTR>(&CGib::DieThink), 0.0f, nullptr);
			gib->ScheduleThink(now + gib->m_flLifeTime);
		}
		return gib;
	}
	// Bypasses CreateGib, so the "violence_hgibs" test, skin, flame and shadow settings there play
	// no part. A speed of 10 gives a vector 2000 long.
	case SHOOTER_SIM_RAGDOLL:
		return CreateRagGib(m_ModelName ? m_ModelName : "", CurrentAbsOrigin(), CurrentAbsAngles(),
			direction * (speed * kRagdollSpeedScale), m_flGibLife);
	default:
		return nullptr;
	}
}

void CGibShooter::InitPointGib(CGib *gib, const Vector &direction, float speed)
{
	const float now = gpGlobals->m_flCurTime;
	gib->SetAbsoluteOrigin(CurrentAbsOrigin());
	gib->SetAbsoluteVelocity(direction * speed);
	const float pitch = EffectRandomFloat(100.0f, 200.0f);
	const float yaw = EffectRandomFloat(100.0f, 300.0f);
	gib->AssignAngularVelocity(QAngle(pitch, yaw, 0.0f));

	const float life = EffectRandomFloat(0.95f, 1.05f) * m_flGibLife;
	gib->m_flLifeTime = life;
	if (m_spawnflags & SF_SHOOTER_STRICT_REMOVE)
	{
		gib->SetThinkContext(static_cast<BASEPTR>(&CGib::DieThink), 0.0f, nullptr);
		gib->ScheduleThink(now + life);
	}
	// A gib may already have a think pending, with -1 meaning none. If its life ends sooner, the
	// think is pulled forward: at time 100 with a life of 4 and a think due at 110, it moves to
	// 104, and the lifetime becomes 0 as the wait is already spent.
	const float nextThink = gib->NextThinkTimeOrNever();
	if (nextThink != -1.0f && life < nextThink - now)
	{
		gib->ScheduleThink(now + life);
		gib->m_flLifeTime = 0.0f;
	}

	if (!m_bIsSprite)
		return;
	// If the sprite cannot be made, the gib flies on without it.
	CSprite *sprite = CSprite::CreateSprite(m_ModelName ? m_ModelName : "", gib->CurrentAbsOrigin(), false);
	if (!sprite)
		return;
	gib->m_hSprite = sprite;
	sprite->AttachAndFollow(gib, false);
	sprite->AssignOwner(gib);
	sprite->SetScaleFade(1.0f, 0.0f);
	sprite->ApplyRenderStyle(m_nRenderMode, m_clrRender.r, m_clrRender.g, m_clrRender.b, m_clrRender.a, m_nRenderFX);
	sprite->SetFrameRate(kSpriteFrameRate);
	// Outlasts the gib's drawn life by one second.
	sprite->m_flDieTime = now + life + 1.0f;
	sprite->SetThinkContext(static_cast<BASEPTR>(&CSprite::AnimateUntilDead), 0.0f, nullptr);
	sprite->ScheduleThink(gpGlobals->m_flCurTime);
}

// ---------------------------------------------------------------------------
// env_shooter.

BEGIN_DATADESC(CEnvShooter)
	DEFINE_KEYFIELD(m_nSkin, FIELD_INTEGER, "skin"),
	DEFINE_KEYFIELD(m_flGibScale, FIELD_FLOAT, "scale"),
	DEFINE_KEYFIELD(m_flGibGravityScale, FIELD_FLOAT, "gibgravityscale"),
END_DATADESC()

int CEnvShooter::MaterialOfShootSounds(int value)
{
	if (value >= 0 && value <= 3)
		return value;
	return value == 4 ? 8 : 10;
}

bool CEnvShooter::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "shootmodel"))
	{
		// Reset first, so that a later "shootmodel" naming a model undoes an earlier sprite. The
		// ".vmt" test ignores case and matches anywhere in the name.
		m_bIsSprite = false;
		m_ModelName = MakePooledString(value);
		RefreshTransmitState();
		if (V_FindNoCase(value, ".vmt"))
			m_bIsSprite = true;
		return true;
	}
	if (!strcasecmp(key, "shootsounds"))
	{
		// Text that is not a number reads as 0, which is kept as material 0.
		m_iGibMaterial = MaterialOfShootSounds(atoi(value));
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CEnvShooter::PrecacheAssets()
{
	m_iGibModelIndex = PrecacheModelFile(m_ModelName ? m_ModelName : "");
}

// Unlike the base version, this has no "violence_hgibs" test and gives the gib no red blood.
CGib *CEnvShooter::CreateGib()
{
	CGib *gib = MakeShooterGib();
	if (!gib)
		return nullptr;
	// A sprite is attached to a gib of no model.
	gib->Spawn(m_bIsSprite ? "" : (m_ModelName ? m_ModelName : ""));
	// The first body can be picked here: three bodies give 0 to 2, and fewer than two give 0.
	StoreNetworkedField(gib, gib->m_nBody, m_nMaxGibModelFrame >= 2 ? EffectRandomInt(0, m_nMaxGibModelFrame - 1) : 0);
	gib->SetBloodColor(-1);
	gib->m_nMaterial = m_iGibMaterial;
	gib->StoreRenderMode(m_nRenderMode);
	gib->StoreRenderColor(m_clrRender.r, m_clrRender.g, m_clrRender.b, m_clrRender.a);
	gib->StoreRenderFX(m_nRenderFX);
	StoreNetworkedField(gib, gib->m_nSkin, m_nSkin);
	const float now = gpGlobals->m_flCurTime;
	// An absolute time, whereas ShootGib's point and physics paths later store a length in seconds
	// in the same field.
	gib->m_flLifeTime = now + m_flGibLife;
	gib->m_flGravity = m_flGibGravityScale;
	if (m_spawnflags & SF_SHOOTER_FLAMING)
	{
		// A gib whose flame cannot be created is still thrown, unlit. The flame burns for the
		// plain gib life, without the 5 percent variation.
		if (CEntityFlame *flame = CEntityFlame::CreateOnEntity(gib))
		{
			flame->BurnFor(m_flGibLife);
			gib->m_hFlame = flame;
		}
	}
	ApplyLightingOrigin(gib);
	if (m_bNoGibShadows)
		gib->AddEffectFlags(EF_NOSHADOW);
	return gib;
}

// ---------------------------------------------------------------------------
// env_rotorshooter.

BEGIN_DATADESC(CRotorWashShooter)
	DEFINE_KEYFIELD(m_flTimeUnderRotor, FIELD_FLOAT, "rotortime"),
	DEFINE_KEYFIELD(m_flTimeUnderRotorVariance, FIELD_FLOAT, "rotortimevariance"),
	DEFINE_FIELD(m_flLastWashStartTime, FIELD_TIME),
	DEFINE_FIELD(m_flNextGibTime, FIELD_TIME),
END_DATADESC()

void CRotorWashShooter::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// Game times are not negative, so the first wash cannot match this value and throws at once.
	m_flLastWashStartTime = -1.0f;
}

// The start time identifies a wash. The same wash has to wait for m_flNextGibTime, while one with
// a different start time throws immediately.
CBaseEntity *CRotorWashShooter::DoWashPush(float washStartTime, const Vector &windDirection)
{
	const float now = gpGlobals->m_flCurTime;
	if (washStartTime == m_flLastWashStartTime && m_flNextGibTime > now)
		return nullptr;
	m_flLastWashStartTime = washStartTime;
	// A rotor time of 2 with a variance of 0.5 waits 1.5 to 2.5 seconds. A variance larger than
	// the time could give a moment in the past, so the wait is held to at least 0.01.
	m_flNextGibTime =
		std::max(now + 0.01f, now + m_flTimeUnderRotor + EffectRandomFloat(-1.0f, 1.0f) * m_flTimeUnderRotorVariance);

	Vector direction = windDirection;
	// Normalized before the spread so that the variance has the same effect in weak and strong
	// wind, and again after it so that only m_flGibVelocity sets the speed.
	VectorNormalize(direction);
	direction.x += EffectRandomFloat(-1.0f, 1.0f) * m_flVariance;
	direction.y += EffectRandomFloat(-1.0f, 1.0f) * m_flVariance;
	direction.z += EffectRandomFloat(-1.0f, 1.0f) * m_flVariance;
	VectorNormalize(direction);
	CBaseEntity *gib = ShootGib(direction, m_flGibVelocity);
	// Runs even when no gib came out, and for a shooter that is not repeatable the last count
	// schedules its removal.
	CountDownBurst();
	return gib;
}

IRotorWashShooter *CRotorWashShooter::FromEntity(CBaseEntity *entity)
{
	return dynamic_cast<CRotorWashShooter *>(entity);
}
