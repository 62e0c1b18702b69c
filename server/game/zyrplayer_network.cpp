// CZYRPlayer: the game's player tables. "DT_ZYRPlayer" goes to every client
// on top of the base player's table, without the animation fields (the
// clients animate players themselves); its "zyrlocaldata" table
// ("DT_ZYRLocalPlayerExclusive") only to the player's own client.
#include <cstddef>

#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/game/zyrplayer.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Gives a field's byte offset inside CZYRPlayer, cast to int from the size_t that offsetof yields.
// The class is no standard-layout type, hence the silenced warning above. The offset carries no
// size: the 4 or 1 passed beside it must match the field's real width, so changing a field's type
// means changing its line too.
#define ZYR_PLAYER_OFFSET(field) static_cast<int>(offsetof(CZYRPlayer, field))

// Has to stand ahead of DT_ZYRPlayer, which names both this table and its build function. There
// the comma expression first runs the nested table's build function and then yields its address,
// so the order in which separate sources are initialised does not matter. Bit counts limit what
// arrives: 8 unsigned bits hold 0 to 255, the 4 signed bits of m_iSprint hold -8 to 7, and the 3
// unsigned bits of m_iThrowGrenadeCounter hold 0 to 7.
BEGIN_SEND_TABLE(DT_ZYRLocalPlayerExclusive)
	MakeSendPropInteger("m_iShotsFired", ZYR_PLAYER_OFFSET(m_iShotsFired), 4, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_fSprintNRG", ZYR_PLAYER_OFFSET(m_fSprintNRG), 4, 32, 0),
	MakeSendPropFloat("m_fThermopticNRG", ZYR_PLAYER_OFFSET(m_fThermopticNRG), 4, 32, 0),
	MakeSendPropInteger("m_iReinforceTimer", ZYR_PLAYER_OFFSET(m_iReinforceTimer), 4, 32, 0),
	MakeSendPropInteger("m_iSprint", ZYR_PLAYER_OFFSET(m_iSprint), 4, 4, SPROP_CHANGES_OFTEN),
	MakeSendPropFloat("m_fTurnSpeed", ZYR_PLAYER_OFFSET(m_fTurnSpeed), 4, 32, 0),
END_SEND_TABLE(DT_ZYRLocalPlayerExclusive)

BEGIN_SEND_TABLE(DT_ZYRPlayer)
	MakeSendPropTable("baseclass", 0, (DT_BasePlayer_BuildSendTable(), &DT_BasePlayer)),
	MakeSendPropExclusion("DT_BaseAnimating", "m_flPoseParameter"),
	MakeSendPropExclusion("DT_BaseAnimating", "m_flPlaybackRate"),
	MakeSendPropExclusion("DT_BaseAnimating", "m_nSequence"),
	MakeSendPropExclusion("DT_BaseEntity", "m_angRotation"),
	MakeSendPropExclusion("DT_BaseAnimatingOverlay", "overlay_vars"),
	MakeSendPropExclusion("DT_BaseAnimating", "m_flEncodedController"),
	MakeSendPropExclusion("DT_ServerAnimationData", "m_flCycle"),
	MakeSendPropExclusion("DT_AnimTimeMustBeFirst", "m_flAnimTime"),
	MakeSendPropTable("zyrlocaldata", 0, (DT_ZYRLocalPlayerExclusive_BuildSendTable(), &DT_ZYRLocalPlayerExclusive),
		SendProxyTableOwnerOnly),
	MakeSendPropAngle("m_angEyeAngles[0]", ZYR_PLAYER_OFFSET(m_angEyeAngles.x), 4, 32, 0),
	MakeSendPropAngle("m_angEyeAngles[1]", ZYR_PLAYER_OFFSET(m_angEyeAngles.y), 4, 32, 0),
	MakeSendPropEntityHandle("m_hRagdoll", ZYR_PLAYER_OFFSET(m_hRagdoll)),
	MakeSendPropInteger("m_iThrowGrenadeCounter", ZYR_PLAYER_OFFSET(m_iThrowGrenadeCounter), 4, 3, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iClassType", ZYR_PLAYER_OFFSET(m_iClassType), 4, 32, 0),
	MakeSendPropInteger("m_iLives", ZYR_PLAYER_OFFSET(m_iLives), 4, 32, 0),
	MakeSendPropInteger("m_iRank", ZYR_PLAYER_OFFSET(m_iRank), 4, 32, 0),
	MakeSendPropInteger("m_iStar", ZYR_PLAYER_OFFSET(m_iStar), 4, 32, 0),
	MakeSendPropInteger("m_iLean", ZYR_PLAYER_OFFSET(m_iLean), 4, 4, SPROP_CHANGES_OFTEN),
	MakeSendPropInteger("m_iThermoptic", ZYR_PLAYER_OFFSET(m_iThermoptic), 4, 4, SPROP_CHANGES_OFTEN),
	MakeSendPropInteger("m_iNMFlash", ZYR_PLAYER_OFFSET(m_iNMFlash), 4, 4, SPROP_CHANGES_OFTEN),
	MakeSendPropInteger("m_iVision", ZYR_PLAYER_OFFSET(m_iVision), 4, 4, SPROP_CHANGES_OFTEN),
	MakeSendPropBool("m_bIsVIP", ZYR_PLAYER_OFFSET(m_bIsVIP), 1),
	MakeSendPropEntityHandle("m_MobileArmor", ZYR_PLAYER_OFFSET(m_MobileArmor)),
END_SEND_TABLE(DT_ZYRPlayer)

IMPLEMENT_SERVER_CLASS_RECORD(CZYRPlayer, DT_ZYRPlayer)

CServerClassRecord *CZYRPlayer::GetNetworkClass()
{
	// The record comes from the macro just above, which ties CZYRPlayer to DT_ZYRPlayer; renaming
	// either one means changing that line as well.
	return &g_CZYRPlayer_ServerClass;
}
