// The detpack, compiled into both libraries; the charge is the server's.
#include "game_shared/player/weaponremotedet.h"

#include "game_shared/player/basezyrgrenade.h"
#include "game_shared/player/zyrfirearms.h"
#include "game_shared/util/gametime.h"
#include "sharedzyrfirearms.h"
#include "vstdlib/random.h"

#ifdef CLIENT_DLL
namespace
{
ReceiveProp s_RemoteDetProps[2];
ReceivePropTable s_RemoteDetTable;

struct RemoteDetTable
{
	RemoteDetTable()
	{
		MakeReceivePropInteger(s_RemoteDetProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_RemoteDetProps[1], "baseclass", 0, 0, C_WeaponZYRBase::GetReceiveTable());
		// The table starts at the second slot with a count of one, so the filler in slot 0 never
		// becomes part of "DT_WeaponRemoteDet".
		s_RemoteDetTable.Setup(s_RemoteDetProps + 1, 1, "DT_WeaponRemoteDet");
	}
} s_RemoteDetTables;

// Registered under the server's class name, without the client prefix, and tied to the table of
// the same name as the server's.
CClientClassRecord s_RemoteDetClass("CWeaponRemoteDet", CreateNetworkedEntityOf<C_WeaponRemoteDet>, nullptr,
	&s_RemoteDetTable);
CClassMapRegistration<C_WeaponRemoteDet> s_RemoteDetFactory("weapon_remotedet", "C_WeaponRemoteDet");
CPrecacheRegistration s_RemoteDetPrecache(PrecacheWeaponClass, "weapon_remotedet");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_WeaponRemoteDet, s_RemoteDetClass, s_RemoteDetTable)

BEGIN_PREDICTION_DESC(C_WeaponRemoteDet)
END_PREDICTION_DESC()
#else
REGISTER_ENTITY_FACTORY(weapon_remotedet, CWeaponRemoteDet);
// CDetPack::Create spawns the charge by this name, so the two strings must stay the same.
REGISTER_ENTITY_FACTORY(grenade_detapack, CDetPack);

BEGIN_SEND_TABLE(DT_WeaponRemoteDet)
	MakeSendPropTable("baseclass", 0, &DT_WeaponZYRBase),
END_SEND_TABLE(DT_WeaponRemoteDet)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponRemoteDet, DT_WeaponRemoteDet)

static PrecacheRegistration s_RemoteDetPrecache(PrecacheClassByName, "weapon_remotedet");
static PrecacheRegistration s_DetPackPrecache(PrecacheClassByName, "grenade_detapack");
#endif

namespace
{
const char *const kDetPackModel = "models/Weapons/w_detpack.mdl";
const char *const kRemoteModel = "models/Weapons/w_detremote.mdl";
#ifndef CLIENT_DLL
const float kDetPackGravity = 1.0f;
const float kDetPackDamage = 300.0f;
const float kDetPackRadius = 350.0f;
const float kDetPackHalfSize = 0.25f;
const float kThinkInterval = 0.2f;
// How far in front of the eyes the charge is let go.
const float kPlaceDistance = 16.0f;
#endif
const float kPlaceSettle = 0.5f;
// Taken off the trigger sequence, so the charge goes off before the animation ends: with a 1.0 s
// sequence, 0.65 s after the press.
const float kDetonateLead = 0.35f;
const float kDropDelay = 0.125f;

// Relies on the numeric order of the states: 3 to 6 have the remote in hand, 0 and 1 the charge. A
// new state must be numbered on the right side of REMOTEDET_PLACING.
bool RemoteInHand(int state)
{
	return state >= REMOTEDET_PLACING;
}
} // namespace

#ifndef CLIENT_DLL
// ---------------------------------------------------------------------------
// The charge.

void CDetPack::SpawnEntity()
{
	AssignModel(kDetPackModel);
	BaseClass::SpawnEntity();
	// The constant is half an edge, so the box runs from -0.25 to 0.25 on each axis. It is set
	// after the base spawn so that it is the size that stays.
	UTIL_SetEntitySize(this, Vector(-kDetPackHalfSize, -kDetPackHalfSize, -kDetPackHalfSize),
		Vector(kDetPackHalfSize, kDetPackHalfSize, kDetPackHalfSize));
}

void CDetPack::PrecacheAssets()
{
	PrecacheModelFile(kDetPackModel);
	BaseClass::PrecacheAssets();
}

// Keeps itself going every 0.2 s and looks at no detonation time, so the charge waits until
// RunTimedTransition gives it another think.
void CDetPack::DangerSoundThink()
{
	if (RemovedOutsideWorld())
		return;
	ScheduleThink(Now() + kThinkInterval);
	// The halving repeats at each think spent in water: 200 units per second become 100, then 50 a
	// think later.
	if (m_nWaterLevel != 0)
		SetAbsoluteVelocity(CurrentAbsVelocity() * 0.5f);
}

CDetPack *CDetPack::Create(const Vector &origin, const QAngle &angles, const Vector &velocity,
	const QAngle &angularImpulse, CBaseCombatCharacter *thrower)
{
	// The cast yields null both when nothing was spawned and when the entity is of another type;
	// callers must accept a null charge.
	CDetPack *charge = dynamic_cast<CDetPack *>(CreateSpawned("grenade_detapack", origin, angles, thrower));
	if (!charge)
		return nullptr;
	charge->Launch(velocity, angularImpulse, thrower, kDetPackGravity, kDetPackDamage, kDetPackRadius);
	return charge;
}

// ---------------------------------------------------------------------------
// The remote detonator.

CServerClassRecord *CWeaponRemoteDet::GetNetworkClass()
{
	return &g_CWeaponRemoteDet_ServerClass;
}
#endif

// PlaceDetPack copies the index stored here into the world model index, so this has to run before
// a charge is placed.
void CWeaponRemoteDet::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
#ifdef CLIENT_DLL
	m_iRemoteModelIndex = WeaponModelIndex(kRemoteModel);
#else
	m_iRemoteModelIndex = PrecacheModelFile(kRemoteModel);
#endif
}

const char *CWeaponRemoteDet::GetWorldModel() const
{
	return RemoteInHand(m_iDetState) ? kRemoteModel : kDetPackModel;
}

// Of the four states with the remote in hand only these two are tested, since Holster refuses to
// put the weapon away in the other two.
int CWeaponRemoteDet::GetDeployActivity()
{
	return (m_iDetState == REMOTEDET_READY || m_iDetState == REMOTEDET_SPENT) ? ACT_VM_DRAW_DEPLOYED : ACT_VM_DRAW;
}

bool CWeaponRemoteDet::Holster(CWeaponZYRBase::BaseClass *switchingTo)
{
	if (m_iDetState == REMOTEDET_ARMING)
	{
		// Nothing has to be undone in the world, because the charge is created only when arming
		// ends. The zero state time is already past, but REMOTEDET_HOLDING has no timed transition
		// to run.
		m_iDetState = REMOTEDET_HOLDING;
		m_flDetStateTime = 0.0f;
	}
	else if (m_iDetState == REMOTEDET_PLACING || m_iDetState == REMOTEDET_DETONATING)
	{
		return false;
	}
	return BaseClass::Holster(switchingTo);
}

void CWeaponRemoteDet::IdleUpdate()
{
	if (!HasIdleTimeElapsed())
		return;
	// A spent remote starts no idle sequence, which leaves its ACT_VM_PULLBACK animation alone;
	// the idle time still moves on.
	if (m_iDetState == REMOTEDET_READY || m_iDetState == REMOTEDET_DETONATING)
		PlayViewModelActivity(ACT_VM_IDLE_DEPLOYED);
	else if (m_iDetState != REMOTEDET_SPENT)
		PlayViewModelActivity(ACT_VM_IDLE);
	SetIdleTime(Now() + ViewModelSequenceDuration());
}

void CWeaponRemoteDet::FirePrimary()
{
	if (m_iDetState == REMOTEDET_HOLDING)
		ArmDetPack();
	else if (m_iDetState == REMOTEDET_READY)
		TriggerDetonation();
}

// One shared time keeps both attacks shut until the moment the timed transition falls due.
void CWeaponRemoteDet::HoldUntil(float time)
{
	SetNextSecondaryAttack(time);
	SetNextPrimaryAttack(time);
	m_flDetStateTime = time;
}

void CWeaponRemoteDet::ArmDetPack()
{
	PlayViewModelActivity(ACT_VM_PRIMARYATTACK);
	m_iDetState = REMOTEDET_ARMING;
	PlayWeaponSound(SINGLE);
	// Must follow PlayViewModelActivity, as the duration is that of the sequence now playing.
	const float ready = Now() + ViewModelSequenceDuration();
	HoldUntil(ready);
	SetIdleTime(ready);
}

void CWeaponRemoteDet::PlaceDetPack()
{
	PlayViewModelActivity(ACT_VM_THROW);
	m_iDetState = REMOTEDET_PLACING;
	// Switches the world model to the remote in step with GetWorldModel, which answers with the
	// remote from this state on.
	m_iWorldModelIndex = m_iRemoteModelIndex;
	// With a 1.0 s throw sequence the remote is ready 1.5 s from now.
	const float ready = Now() + ViewModelSequenceDuration() + kPlaceSettle;
	HoldUntil(ready);
	SetIdleTime(ready);

#ifndef CLIENT_DLL
	CBasePlayer *player = OwnerPlayer();
	if (!player)
		return;
	Vector forward;
	player->EyeAxes(&forward, nullptr, nullptr);
	const Vector start = player->CurrentAbsOrigin() + player->GetEyeOffset() + forward * kPlaceDistance;
	const QAngle spin(600.0f, static_cast<float>(RandomInt(-1200, 1200)), 0.0f);
	// The handle is empty if no charge could be made. The states run on regardless, and the
	// detonation then finds nothing to set off.
	m_hDetPack = CDetPack::Create(start, QAngle(0, 0, 0), player->CurrentAbsVelocity(), spin, player);
#endif
}

void CWeaponRemoteDet::TriggerDetonation()
{
	PlayViewModelActivity(ACT_VM_PRIMARYATTACK_DEPLOYED);
	m_iDetState = REMOTEDET_DETONATING;
	const float duration = ViewModelSequenceDuration();
	// Only the state change and the attacks come early; the idle time below waits for the full
	// sequence.
	HoldUntil(Now() + duration - kDetonateLead);
	SetIdleTime(Now() + duration);
}

void CWeaponRemoteDet::PostFrameUpdate()
{
	BaseClass::PostFrameUpdate();
	// The state time stays in the past while the weapon rests in states 0 and 4, so the transition
	// is called every frame there and falls through to its default case.
	if (OwnerPlayer() && m_flDetStateTime <= Now())
		RunTimedTransition();
}

void CWeaponRemoteDet::RunTimedTransition()
{
	const float now = Now();
	switch (m_iDetState)
	{
	case REMOTEDET_ARMING:
		// PlaceDetPack sets the next state and a new state time itself, so the weapon does not
		// advance twice in a frame.
		PlaceDetPack();
		break;
	case REMOTEDET_PLACING:
		m_iDetState = REMOTEDET_READY;
		PlayViewModelActivity(ACT_VM_DRAW_DEPLOYED);
		SetIdleTime(now + ViewModelSequenceDuration());
		break;
	case REMOTEDET_DETONATING:
		m_iDetState = REMOTEDET_SPENT;
		PlayViewModelActivity(ACT_VM_PULLBACK);
		m_flDetStateTime = now + ViewModelSequenceDuration() + kDropDelay;
#ifndef CLIENT_DLL
		// The charge may be gone by now, for instance removed outside the world; the remote is
		// used up all the same.
		if (CDetPack *charge = DetPack())
		{
			// Replaces the charge's think with the detonation, then makes it due at once.
			charge->SetThinkContext(static_cast<BASEPTR>(&CBaseGrenade::Detonate), 0.0f, nullptr);
			charge->ScheduleThink(now);
		}
#endif
		break;
#ifndef CLIENT_DLL
	// Server only: the client's remote stays in this state until the server removes the entity.
	// The weapon leaves its owner before it is removed.
	case REMOTEDET_SPENT:
		if (CBasePlayer *player = OwnerPlayer())
		{
			player->DropWeapon(this, nullptr, nullptr);
			UTIL_RemoveEntity(this);
		}
		break;
#endif
	default:
		break;
	}
}
