/*
 * Map inputs drive three of the four entities here, and a delayed think drives the fourth. The
 * constraint's list of handles is its record of who is held: turning it on fills the list and
 * starts a repeating think, the think drops players who stray, and the think lapses once the list
 * is empty. Its squared radius is worked out at activation, which has to come before the first
 * think. The music and gravity inputs take effect at once on a single player, and the intermission
 * point turns itself one time.
 */
#include "server/mapents/playermoveconstraint.h"

#include <cstdio>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "server/core/save/datadesc.h"
#include "tier1/clamptoint.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(point_playermoveconstraint, CPointPlayerMoveConstraint);
REGISTER_ENTITY_FACTORY(target_cdaudio, CTargetCDAudioRep);
REGISTER_ENTITY_FACTORY(target_changegravity, CTargetChangeGravity);
REGISTER_ENTITY_FACTORY(info_intermission, CInfoIntermission);

namespace
{
constexpr float kConstraintInterval = 0.1f;
// A single-player server holds its player wherever it stands.
constexpr float kSinglePlayerSearchRadius = 16384.0f;
constexpr float kIntermissionDelay = 2.0f;
} // namespace

BEGIN_DATADESC(CPointPlayerMoveConstraint)
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius"),
	DEFINE_KEYFIELD(m_flConstraintWidth, FIELD_FLOAT, "width"),
	DEFINE_KEYFIELD(m_flSpeedFactor, FIELD_FLOAT, "speedfactor"),
	DEFINE_CUSTOM_FIELD(m_hConstrainedPlayers, GetHandleVectorSaveDataOps()),
	DEFINE_OUTPUT(m_OnConstraintBroken, "OnConstraintBroken"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_FUNCTION(ConstraintThink),
END_DATADESC()

BEGIN_DATADESC(CTargetCDAudioRep)
	DEFINE_KEYFIELD(m_iTrack, FIELD_INTEGER, "track"),
	DEFINE_INPUTFUNC(FIELD_VOID, "ChangeCDTrack", InputChangeCDTrack),
END_DATADESC()

BEGIN_DATADESC(CTargetChangeGravity)
	DEFINE_KEYFIELD(m_iGravity, FIELD_INTEGER, "gravity"),
	DEFINE_FIELD(m_iOldGrav, FIELD_INTEGER),
	DEFINE_INPUTFUNC(FIELD_VOID, "ChangeGrav", InputChangeGrav),
	DEFINE_INPUTFUNC(FIELD_VOID, "ResetGrav", InputResetGrav),
END_DATADESC()

// ---------------------------------------------------------------------------
// point_playermoveconstraint

int CPointPlayerMoveConstraint::RecomputeTransmitState()
{
	// Clients resolve the constraint entity their player refers to.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CPointPlayerMoveConstraint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// The think compares squared distances and so needs no square root; a radius of 200 is kept
	// here as 40000.
	m_flRadiusSquared = m_flRadius * m_flRadius;
}

void CPointPlayerMoveConstraint::InputTurnOn(inputdata_t &)
{
	const float searchRadius =
		gpGlobals && gpGlobals->m_nMaxClients == 1 ? kSinglePlayerSearchRadius : m_flRadius;
	for (CBaseEntity *entity = gEntList.FindEntityOfClassNear(nullptr, "player", GetLocalOrigin(), searchRadius);
		 entity; entity = gEntList.FindEntityOfClassNear(entity, "player", GetLocalOrigin(), searchRadius))
	{
		CBasePlayer *player = ToBasePlayer(entity);
		// A player already in the list is passed over, so a second TurnOn adds newcomers without
		// listing anyone twice or setting up an existing constraint again.
		if (!player || m_hConstrainedPlayers.Find(CHandle<CBaseEntity>(player)) != -1)
			continue;
		m_hConstrainedPlayers.AddToTail(CHandle<CBaseEntity>(player));
		player->SetMovementConstraint(this, CurrentAbsOrigin(), m_flRadius, m_flConstraintWidth, m_flSpeedFactor);
	}
	if (m_hConstrainedPlayers.Count() > 0)
	{
		// With nobody captured no think is started, so an idle constraint costs nothing per frame.
		SetThinkContext(static_cast<BASEPTR>(&CPointPlayerMoveConstraint::ConstraintThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kConstraintInterval);
	}
}

void CPointPlayerMoveConstraint::InputTurnOff(inputdata_t &)
{
	// The pending think is left alone: it finds the list empty and does not schedule itself again.
	for (int i = 0; i < m_hConstrainedPlayers.Count(); ++i)
	{
		if (CBasePlayer *player = ToBasePlayer(m_hConstrainedPlayers[i].Get()))
			player->ClearMovementConstraint();
	}
	m_hConstrainedPlayers.RemoveAll();
}

void CPointPlayerMoveConstraint::ConstraintThink()
{
	const Vector centre = CurrentAbsOrigin();
	// Walking backwards lets Remove close the gap without skipping anyone: removing index 1 of
	// three moves index 2 down, and that one has already been checked.
	for (int i = m_hConstrainedPlayers.Count() - 1; i >= 0; --i)
	{
		CBasePlayer *player = ToBasePlayer(m_hConstrainedPlayers[i].Get());
		if (!player)
			continue;
		const Vector delta = player->CurrentAbsOrigin() - centre;
		// With a radius of 100, an offset of (60, 80, 0) gives 10000, which is not greater than
		// 10000, so that player stays held.
		if (DotProduct(delta, delta) > m_flRadiusSquared)
		{
			// The player is freed and unlisted before the output fires, so whatever the output
			// sets off finds the player already released.
			player->ClearMovementConstraint();
			m_hConstrainedPlayers.Remove(i);
			m_OnConstraintBroken.FireWithoutValue(this, player);
		}
	}
	if (m_hConstrainedPlayers.Count() > 0)
		ScheduleThink(gpGlobals->m_flCurTime + kConstraintInterval);
}

// ---------------------------------------------------------------------------
// target_cdaudio

void CTargetCDAudioRep::InputChangeCDTrack(inputdata_t &data)
{
	CBaseEntity *client = nullptr;
	// With one client slot the activator does not matter. Otherwise it must be a player, and an
	// input set off by anything else sends no command.
	if (gpGlobals && gpGlobals->m_nMaxClients == 1)
		client = UTIL_PlayerAtIndex(1);
	else if (data.pActivator && data.pActivator->IsPlayerClass())
		client = data.pActivator;
	if (!client || !client->GetEdict())
		return;
	char command[64];
	if (m_iTrack == -1)
	{
		snprintf(command, sizeof(command), "cd pause\n");
	}
	else if (m_iTrack >= 0 && m_iTrack <= 30)
	{
		// The number is padded to three places, so track 7 is sent with two extra spaces before
		// the digit.
		snprintf(command, sizeof(command), "cd play %3d\n", m_iTrack);
	}
	else
	{
		Warning("TargetCDAudio - Track %d out of range\n", m_iTrack);
		return;
	}
	engine->ClientCommand(client->GetEdict(), command);
}

// ---------------------------------------------------------------------------
// target_changegravity

void CTargetChangeGravity::InputChangeGrav(inputdata_t &data)
{
	CBasePlayer *player = ToBasePlayer(data.pActivator);
	if (!player)
		return;
	// The factor to return to is the one the first activating player had:
	// a factor that is still 0 (never taken) takes the player's current one.
	if (m_iOldGrav == 0)
		m_iOldGrav = ClampToInt(player->m_flGravity);
	player->m_flGravity = static_cast<float>(m_iGravity);
}

void CTargetChangeGravity::InputResetGrav(inputdata_t &data)
{
	// The remembered factor belongs to the entity, not to each player: whoever activates this gets
	// the value taken on the first ChangeGrav.
	CBasePlayer *player = ToBasePlayer(data.pActivator);
	if (!player)
		return;
	player->m_flGravity = static_cast<float>(m_iOldGrav);
}

// ---------------------------------------------------------------------------
// info_intermission

void CInfoIntermission::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AddEffectFlags(EF_NODRAW);
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	ScheduleThink(gpGlobals->m_flCurTime + kIntermissionDelay);
}

void CInfoIntermission::RunThink()
{
	// The name is looked up only now, so the target need not exist when this entity spawns. No
	// further think is scheduled, so a target that moves later is not followed.
	CBaseEntity *target = m_target && m_target[0] ? gEntList.FindEntityNamed(nullptr, m_target) : nullptr;
	if (!target)
		return;
	Vector direction = target->GetLocalOrigin() - GetLocalOrigin();
	VectorNormalize(direction);
	QAngle angles;
	DirectionToAngles(direction, angles);
	// Zero roll keeps the view level.
	angles.z = 0.0f;
	AssignLocalAngles(angles);
}
