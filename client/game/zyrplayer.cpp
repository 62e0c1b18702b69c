#include "client/game/zyrplayer.h"

#include <cstddef>

#include "client/core/cliententitylist.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "client/game/zyrgamerules.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define ZYR_PLAYER_OFFSET(field) static_cast<int>(offsetof(C_ZYRPlayer, field))

ReceiveProp s_ExclusiveProps[7];
ReceivePropTable s_ExclusiveTable;
ReceiveProp s_PlayerProps[18];
ReceivePropTable s_PlayerTable;

void Int(ReceiveProp &prop, const char *name, int offset, int size = 4)
{
	MakeReceivePropInteger(prop, name, offset, size);
}
void Float(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropFloat(prop, name, offset, 4, 0, ReceiveProxy_FloatToFloat);
}
void Handle(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropIntegerWithProxy(prop, name, offset, 4, ReceiveProxyEntityHandle);
}

struct ZYRPlayerTables
{
	ZYRPlayerTables()
	{
		ReceiveProp *p = s_ExclusiveProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		Int(p[n++], "m_iShotsFired", ZYR_PLAYER_OFFSET(m_iShotsFired));
		Float(p[n++], "m_fSprintNRG", ZYR_PLAYER_OFFSET(m_fSprintNRG));
		Float(p[n++], "m_fThermopticNRG", ZYR_PLAYER_OFFSET(m_fThermopticNRG));
		Int(p[n++], "m_iReinforceTimer", ZYR_PLAYER_OFFSET(m_iReinforceTimer));
		Int(p[n++], "m_iSprint", ZYR_PLAYER_OFFSET(m_iSprint));
		Float(p[n++], "m_fTurnSpeed", ZYR_PLAYER_OFFSET(m_fTurnSpeed));
		s_ExclusiveTable.Setup(p + 1, n - 1, "DT_ZYRLocalPlayerExclusive");

		p = s_PlayerProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BasePlayer::GetReceiveTable());
		MakeReceivePropTable(p[n++], "zyrlocaldata", 0, 0, &s_ExclusiveTable);
		Float(p[n++], "m_angEyeAngles[0]", ZYR_PLAYER_OFFSET(m_angEyeAngles.x));
		Float(p[n++], "m_angEyeAngles[1]", ZYR_PLAYER_OFFSET(m_angEyeAngles.y));
		Int(p[n++], "m_iThrowGrenadeCounter", ZYR_PLAYER_OFFSET(m_iThrowGrenadeCounter));
		Handle(p[n++], "m_hRagdoll", ZYR_PLAYER_OFFSET(m_hRagdoll));
		Int(p[n++], "m_iClassType", ZYR_PLAYER_OFFSET(m_iClassType));
		Int(p[n++], "m_iLives", ZYR_PLAYER_OFFSET(m_iLives));
		Int(p[n++], "m_iRank", ZYR_PLAYER_OFFSET(m_iRank));
		Int(p[n++], "m_iStar", ZYR_PLAYER_OFFSET(m_iStar));
		Int(p[n++], "m_iLean", ZYR_PLAYER_OFFSET(m_iLean));
		Int(p[n++], "m_iThermoptic", ZYR_PLAYER_OFFSET(m_iThermoptic));
		Int(p[n++], "m_iNMFlash", ZYR_PLAYER_OFFSET(m_iNMFlash));
		Int(p[n++], "m_iVision", ZYR_PLAYER_OFFSET(m_iVision));
		Int(p[n++], "m_bIsVIP", ZYR_PLAYER_OFFSET(m_bIsVIP), 1);
		Handle(p[n++], "m_MobileArmor", ZYR_PLAYER_OFFSET(m_MobileArmor));
		s_PlayerTable.Setup(p + 1, n - 1, "DT_ZYRPlayer");
	}
} s_ZYRPlayerTables;

CClientClassRecord s_ZYRPlayerClass("CZYRPlayer", C_ZYRPlayer::CreateNetworked, nullptr, &s_PlayerTable);
} // namespace

// The cycle is the player's own (its animation state runs on each client)
// and is never compared; the shots fired, the armour, and the sprint state
// and energy a leap spends are predicted with the movement; the duck state
// of the speed limit goes with each command.
BEGIN_PREDICTION_DESC(C_ZYRPlayer)
	DEFINE_PRED_FIELD(m_flCycle, FIELD_FLOAT, FTYPEDESC_OVERRIDE | FTYPEDESC_PRIVATE | FTYPEDESC_NOERRORCHECK),
	DEFINE_PRED_FIELD(m_iShotsFired, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_MobileArmor, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iSprint, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_fSprintNRG, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.5f),
	DEFINE_PRED_FIELD(m_bSpeedLimitDucked, FIELD_BOOLEAN, FDESC_SAVE),
END_PREDICTION_DESC()

C_ZYRPlayer::C_ZYRPlayer() = default;

ReceivePropTable *C_ZYRPlayer::GetReceiveTable()
{
	return &s_PlayerTable;
}

CClientClassRecord *C_ZYRPlayer::GetNetworkClass()
{
	return &s_ZYRPlayerClass;
}

IClientNetworkable *C_ZYRPlayer::CreateNetworked(int entityIndex, int serialNumber)
{
	C_ZYRPlayer *player = new C_ZYRPlayer;
	player->InitNetworkedEntity(entityIndex, serialNumber);
	return player;
}

C_ZYRPlayer *C_ZYRPlayer::LocalZYRPlayer()
{
	return ToZYRPlayer(LocalPlayer());
}

C_ZYRPlayer *ToZYRPlayer(C_BaseEntity *entity)
{
	return dynamic_cast<C_ZYRPlayer *>(entity);
}

void C_ZYRPlayer::BeforeMovementThink()
{
	BaseClass::BeforeMovementThink();
	FollowDuckInSpeedLimit();
}

void C_ZYRPlayer::FollowDuckInSpeedLimit()
{
	const bool ducked = m_Local.m_bDucked;
	if (ducked == m_bSpeedLimitDucked)
		return;
	m_bSpeedLimitDucked = ducked;
	// A raised limit stays: what it was raised from is not known (and a
	// ducked limit under the floor is raised again).
	if (m_flMaxspeed == kSpeedRaise)
		return;
	float speed = ducked ? m_flMaxspeed * kDuckedSpeedFactor : m_flMaxspeed / kDuckedSpeedFactor;
	if (speed < kSpeedFloor)
		speed = kSpeedRaise;
	m_flMaxspeed = speed;
}

bool C_ZYRPlayer::MayMove()
{
	if (m_iObserverMode != 0)
		return true;
	return !(ZYRGameRules() && ZYRGameRules()->m_bFreezePeriod);
}

bool C_ZYRPlayer::MayUseWeapons()
{
	if (m_iObserverMode != 0)
		return false;
	return !(ZYRGameRules() && ZYRGameRules()->m_bFreezePeriod);
}

void C_ZYRPlayer::SpendJumpEnergy()
{
	m_fSprintNRG -= kJumpEnergy;
	if (m_fSprintNRG <= 0.0f)
	{
		m_fSprintNRG = 0.0f;
		m_iSprint = 0;
	}
}

bool C_ZYRPlayer::HasControlledEntity() const
{
	return cl_entitylist && cl_entitylist->GetEntityFromHandle(m_MobileArmor) != nullptr;
}
