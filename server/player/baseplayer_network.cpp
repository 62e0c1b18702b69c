// CBasePlayer: the network tables the clients receive it through. "DT_BasePlayer"
// goes to every client; its "localdata" table ("DT_LocalPlayerExclusive",
// with the local data "DT_Local") only to the player's own client.
#include <cstddef>

#include "server/core/net/serverclass.h"
#include "server/core/save/datadesc.h"
#include "server/core/net/sendtable.h"
#include "server/player/baseplayer.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Only the player's own client receives its local data.
const void *SendProxySendLocalDataTable(const SendProp *, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int)
{
	// The cast from void pointer applies no adjustment, so the proxy works only where structBase
	// is the address of the CBasePlayer object itself. DT_BasePlayer meets this by hanging
	// "localdata" at offset 0 of the player.
	const CBasePlayer *player = static_cast<const CBasePlayer *>(structBase);
	// Start from an empty set and add one client. Any recipient left over from before would
	// otherwise get this player's ammo, view offsets and punch angles too. An entity without a
	// positive index therefore ends with nobody receiving the table.
	recipients->ClearAllRecipients();
	// The cast lets the call be made through the const pointer a send proxy is given; nothing in
	// the player is written here.
	const int index = const_cast<CBasePlayer *>(player)->EntityIndex();
	// Entity index 0 is the world and clients start at 1, while recipients are counted from 0. The
	// player with entity index 1 becomes recipient 0, and index 5 becomes recipient 4. The test
	// also keeps an index of 0 from turning into recipient -1.
	if (index > 0)
		recipients->SetRecipient(index - 1);
	// The pointer goes back unchanged, because the offsets in DT_LocalPlayerExclusive are counted
	// from the start of CBasePlayer. The choice of client is made through the recipients alone and
	// not through this return value.
	return data;
}
// Built with the same function that the "localdata" prop of DT_BasePlayer takes as its proxy.
// Replace the function in both places together.
RecipientProxyEntry s_SendLocalDataProxy(SendProxySendLocalDataTable);

} // namespace

// Stands in for the plain integer copy of m_fFlags in DT_BasePlayer. That prop is declared 9 bits
// wide and unsigned, but the server's flag word has bits above those, so this proxy cuts the value
// to the width first. The mask here and the bit count in the prop must change together. A flag
// that clients need has to lie in bits 0 to 8.
void SendProxyCropFlagsToPlayerFlagBitsLength(const SendProp *prop, const void *structBase, const void *data,
	SendProxyValue *out, int element, int objectID)
{
	int32 flags;
	// The data arrives as an untyped pointer, so the four bytes are copied out rather than read
	// through a cast pointer. The size matches the 4 given for m_fFlags in the table.
	memcpy(&flags, data, sizeof(flags));
	// The mask is 512 - 1 = 0x1FF. A flag word of 0x4021 is sent as 0x21: bits 0 and 5 pass, bit
	// 14 is dropped. The server's own flags are untouched, since the result goes to the outgoing
	// value.
	out->m_Int = flags & ((1 << 9) - 1);
}

// Offsets counted from the start of CPlayerLocalData, which is right because DT_Local is attached
// at the offset of m_Local within the player. The field may be a path, such as
// m_skybox3d.fog.start or m_audio.localSound[3]. The cast turns the size_t of offsetof into the
// int the props take.
#define LOCAL_OFFSET(field) static_cast<int>(offsetof(CPlayerLocalData, field))
// Offsets from the start of CBasePlayer, used by both DT_BasePlayer and DT_LocalPlayerExclusive.
// The language supports offsetof only conditionally for a class that is not standard-layout, hence
// the warning switched off at the top. For scaled floats the bits and the range set the precision:
// the x and y velocity spread 20 bits over 4096 units, a step of about 0.004, while z has 16 bits,
// a step of about 0.06. Widening a range without adding bits makes the steps coarser.
#define PLAYER_OFFSET(field) static_cast<int>(offsetof(CBasePlayer, field))
// Offsets from the start of CPlayerState, for DT_PlayerState, which is attached at the offset of
// pl. Using one of these in a table based on the player would read the wrong bytes, as the bases
// differ.
#define STATE_OFFSET(field) static_cast<int>(offsetof(CPlayerState, field))

// In these tables the numbers after an offset are the field's size in bytes and then its width in
// bits, so a changed field type needs its entry changed too. An unsigned 11-bit value holds 0 to
// 2047, a signed 9-bit one -256 to 255. The duck and jump timers put 12 bits over 0 to 2048, steps
// of about half a millisecond. SPROP_NOSCALE floats go out as their full 32 bits, and SPROP_COORD
// vectors use the coordinate encoding, so their bit count is -1. Nested tables are built by the
// left side of a comma expression before their address is taken.
BEGIN_SEND_TABLE(DT_Local)
	MakeSendPropIndexedTable("m_chAreaBits", LOCAL_OFFSET(m_chAreaBits), 1, 32,
		MakeSendPropInteger("m_chAreaBits", 0, 1, 8, SPROP_UNSIGNED)),
	MakeSendPropIndexedTable("m_chAreaPortalBits", LOCAL_OFFSET(m_chAreaPortalBits), 1, 24,
		MakeSendPropInteger("m_chAreaPortalBits", 0, 1, 8, SPROP_UNSIGNED)),
	MakeSendPropInteger("m_iHideHUD", LOCAL_OFFSET(m_iHideHUD), 4, 11, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iFOV", LOCAL_OFFSET(m_iFOV), 4, 9, 0),
	MakeSendPropFloat("m_flFOVRate", LOCAL_OFFSET(m_flFOVRate), 4, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_iDefaultFOV", LOCAL_OFFSET(m_iDefaultFOV), 4, 9, 0),
	MakeSendPropInteger("m_bDucked", LOCAL_OFFSET(m_bDucked), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bDucking", LOCAL_OFFSET(m_bDucking), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bInDuckJump", LOCAL_OFFSET(m_bInDuckJump), 1, 1, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flDucktime", LOCAL_OFFSET(m_flDucktime), 4, 12, SPROP_ROUNDDOWN | SPROP_CHANGES_OFTEN,
		0.0f, 2048.0f),
	MakeSendPropFloat("m_flDuckJumpTime", LOCAL_OFFSET(m_flDuckJumpTime), 4, 12, SPROP_ROUNDDOWN, 0.0f, 2048.0f),
	MakeSendPropFloat("m_flJumpTime", LOCAL_OFFSET(m_flJumpTime), 4, 12, SPROP_ROUNDDOWN, 0.0f, 2048.0f),
	MakeSendPropFloat("m_flFallVelocity", LOCAL_OFFSET(m_flFallVelocity), 4, 17, SPROP_CHANGES_OFTEN, -4096.0f,
		4096.0f),
	MakeSendPropVector("m_vecPunchAngle", LOCAL_OFFSET(m_vecPunchAngle), 12, -1, SPROP_COORD | SPROP_CHANGES_OFTEN),
	MakeSendPropVector("m_vecPunchAngleVel", LOCAL_OFFSET(m_vecPunchAngleVel), 12, -1, SPROP_COORD),
	MakeSendPropInteger("m_bDrawViewmodel", LOCAL_OFFSET(m_bDrawViewmodel), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bWearingSuit", LOCAL_OFFSET(m_bWearingSuit), 1, 1, SPROP_UNSIGNED),
	MakeSendPropBool("m_bPoisoned", LOCAL_OFFSET(m_bPoisoned), 1),
	MakeSendPropFloat("m_flStepSize", LOCAL_OFFSET(m_flStepSize), 4, 16, SPROP_ROUNDUP, 0.0f, 128.0f),
	MakeSendPropInteger("m_bAllowAutoMovement", LOCAL_OFFSET(m_bAllowAutoMovement), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_skybox3d.scale", LOCAL_OFFSET(m_skybox3d.scale), 4, 12, 0),
	MakeSendPropVector("m_skybox3d.origin", LOCAL_OFFSET(m_skybox3d.origin), 12, -1, SPROP_COORD),
	MakeSendPropInteger("m_skybox3d.area", LOCAL_OFFSET(m_skybox3d.area), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_skybox3d.fog.enable", LOCAL_OFFSET(m_skybox3d.fog.enable), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_skybox3d.fog.blend", LOCAL_OFFSET(m_skybox3d.fog.blend), 1, 1, SPROP_UNSIGNED),
	MakeSendPropVector("m_skybox3d.fog.dirPrimary", LOCAL_OFFSET(m_skybox3d.fog.dirPrimary), 12, -1, SPROP_COORD),
	MakeSendPropInteger("m_skybox3d.fog.colorPrimary", LOCAL_OFFSET(m_skybox3d.fog.colorPrimary), 4, 32,
		SPROP_UNSIGNED),
	MakeSendPropInteger("m_skybox3d.fog.colorSecondary", LOCAL_OFFSET(m_skybox3d.fog.colorSecondary), 4, 32,
		SPROP_UNSIGNED),
	MakeSendPropFloat("m_skybox3d.fog.start", LOCAL_OFFSET(m_skybox3d.fog.start), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_skybox3d.fog.end", LOCAL_OFFSET(m_skybox3d.fog.end), 4, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_fog.enable", LOCAL_OFFSET(m_fog.enable), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_fog.blend", LOCAL_OFFSET(m_fog.blend), 1, 1, SPROP_UNSIGNED),
	MakeSendPropVector("m_fog.dirPrimary", LOCAL_OFFSET(m_fog.dirPrimary), 12, -1, SPROP_COORD),
	MakeSendPropInteger("m_fog.colorPrimary", LOCAL_OFFSET(m_fog.colorPrimary), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_fog.colorSecondary", LOCAL_OFFSET(m_fog.colorSecondary), 4, 32, SPROP_UNSIGNED),
	MakeSendPropFloat("m_fog.start", LOCAL_OFFSET(m_fog.start), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_fog.end", LOCAL_OFFSET(m_fog.end), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_fog.farz", LOCAL_OFFSET(m_fog.farz), 4, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_fog.colorPrimaryLerpTo", LOCAL_OFFSET(m_fog.colorPrimaryLerpTo), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_fog.colorSecondaryLerpTo", LOCAL_OFFSET(m_fog.colorSecondaryLerpTo), 4, 32,
		SPROP_UNSIGNED),
	MakeSendPropFloat("m_fog.startLerpTo", LOCAL_OFFSET(m_fog.startLerpTo), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_fog.endLerpTo", LOCAL_OFFSET(m_fog.endLerpTo), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_fog.lerptime", LOCAL_OFFSET(m_fog.lerptime), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_fog.duration", LOCAL_OFFSET(m_fog.duration), 4, 32, SPROP_NOSCALE),
	MakeSendPropVector("m_audio.localSound[0]", LOCAL_OFFSET(m_audio.localSound[0]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_audio.localSound[1]", LOCAL_OFFSET(m_audio.localSound[1]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_audio.localSound[2]", LOCAL_OFFSET(m_audio.localSound[2]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_audio.localSound[3]", LOCAL_OFFSET(m_audio.localSound[3]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_audio.localSound[4]", LOCAL_OFFSET(m_audio.localSound[4]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_audio.localSound[5]", LOCAL_OFFSET(m_audio.localSound[5]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_audio.localSound[6]", LOCAL_OFFSET(m_audio.localSound[6]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_audio.localSound[7]", LOCAL_OFFSET(m_audio.localSound[7]), 12, -1, SPROP_COORD),
	MakeSendPropInteger("m_audio.soundscapeIndex", LOCAL_OFFSET(m_audio.soundscapeIndex), 4, 17, 0),
	MakeSendPropInteger("m_audio.localBits", LOCAL_OFFSET(m_audio.localBits), 4, 8, SPROP_UNSIGNED),
	MakeSendPropEntityHandle("m_audio.ent", LOCAL_OFFSET(m_audio.ent)),
END_SEND_TABLE(DT_Local)

BEGIN_SEND_TABLE(DT_LocalPlayerExclusive)
	MakeSendPropTable("m_Local", PLAYER_OFFSET(m_Local), (DT_Local_BuildSendTable(), &DT_Local)),
	MakeSendPropFloat("m_vecViewOffset[0]", PLAYER_OFFSET(m_vecViewOffset.x), 4, 8, SPROP_ROUNDDOWN, -32.0f, 32.0f),
	MakeSendPropFloat("m_vecViewOffset[1]", PLAYER_OFFSET(m_vecViewOffset.y), 4, 8, SPROP_ROUNDDOWN, -32.0f, 32.0f),
	MakeSendPropFloat("m_vecViewOffset[2]", PLAYER_OFFSET(m_vecViewOffset.z), 4, 10, SPROP_CHANGES_OFTEN, 0.0f,
		128.0f),
	MakeSendPropFloat("m_flFriction", PLAYER_OFFSET(m_flFriction), 4, 8, SPROP_ROUNDDOWN, 0.0f, 4.0f),
	MakeSendPropIndexedTable("m_iAmmo", PLAYER_OFFSET(m_iAmmo), sizeof(int), MAX_AMMO_SLOTS,
		MakeSendPropInteger("m_iAmmo", 0, 4, 10, SPROP_UNSIGNED)),
	MakeSendPropInteger("m_fOnTarget", PLAYER_OFFSET(m_fOnTarget), 1, 2, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nTickBase", PLAYER_OFFSET(m_nTickBase), 4, 32, SPROP_CHANGES_OFTEN),
	MakeSendPropInteger("m_nNextThinkTick", PLAYER_OFFSET(m_nNextThinkTick), 4, 32, 0),
	MakeSendPropEntityHandle("m_hLastWeapon", PLAYER_OFFSET(m_hLastWeapon)),
	MakeSendPropEntityHandle("m_hGroundEntity", PLAYER_OFFSET(m_hGroundEntity), SPROP_CHANGES_OFTEN),
	MakeSendPropFloat("m_vecVelocity[0]", PLAYER_OFFSET(m_vecVelocity.x), 4, 20, SPROP_CHANGES_OFTEN, -2048.0f,
		2048.0f),
	MakeSendPropFloat("m_vecVelocity[1]", PLAYER_OFFSET(m_vecVelocity.y), 4, 20, SPROP_CHANGES_OFTEN, -2048.0f,
		2048.0f),
	MakeSendPropFloat("m_vecVelocity[2]", PLAYER_OFFSET(m_vecVelocity.z), 4, 16, SPROP_CHANGES_OFTEN, -2048.0f,
		2048.0f),
	MakeSendPropVector("m_vecBaseVelocity", PLAYER_OFFSET(m_vecBaseVelocity), 12, 20, 0, -1000.0f, 1000.0f),
	MakeSendPropEntityHandle("m_hConstraintEntity", PLAYER_OFFSET(m_hConstraintEntity)),
	MakeSendPropVector("m_vecConstraintCenter", PLAYER_OFFSET(m_vecConstraintCenter), 12, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_flConstraintRadius", PLAYER_OFFSET(m_flConstraintRadius), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_flConstraintWidth", PLAYER_OFFSET(m_flConstraintWidth), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_flConstraintSpeedFactor", PLAYER_OFFSET(m_flConstraintSpeedFactor), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_flDeathTime", PLAYER_OFFSET(m_flDeathTime), 4, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_nWaterLevel", PLAYER_OFFSET(m_nWaterLevel), 1, 2, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flLaggedMovementValue", PLAYER_OFFSET(m_flLaggedMovementValue), 4, 32, SPROP_NOSCALE),
END_SEND_TABLE(DT_LocalPlayerExclusive)

BEGIN_SEND_TABLE(DT_PlayerState)
	MakeSendPropInteger("deadflag", STATE_OFFSET(deadflag), 1, 1, SPROP_UNSIGNED),
END_SEND_TABLE(DT_PlayerState)

BEGIN_SEND_TABLE(DT_BasePlayer)
	MakeSendPropTable("baseclass", 0, (DT_BaseCombatCharacter_BuildSendTable(), &DT_BaseCombatCharacter)),
	MakeSendPropTable("pl", PLAYER_OFFSET(pl), (DT_PlayerState_BuildSendTable(), &DT_PlayerState)),
	MakeSendPropEntityHandle("m_hVehicle", PLAYER_OFFSET(m_hVehicle)),
	MakeSendPropEntityHandle("m_hUseEntity", PLAYER_OFFSET(m_hUseEntity)),
	MakeSendPropInteger("m_iHealth", PLAYER_OFFSET(m_iHealth), 4, 10, 0),
	MakeSendPropInteger("m_lifeState", PLAYER_OFFSET(m_lifeState), 1, 3, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flMaxspeed", PLAYER_OFFSET(m_flMaxspeed), 4, 12, SPROP_ROUNDDOWN, 0.0f, 2048.0f),
	MakeSendPropInteger("m_fFlags", PLAYER_OFFSET(m_fFlags), 4, 9, SPROP_UNSIGNED | SPROP_CHANGES_OFTEN,
		SendProxyCropFlagsToPlayerFlagBitsLength),
	MakeSendPropInteger("m_iObserverMode", PLAYER_OFFSET(m_iObserverMode), 4, 3, SPROP_UNSIGNED),
	MakeSendPropEntityHandle("m_hObserverTarget", PLAYER_OFFSET(m_hObserverTarget)),
	MakeSendPropEntityHandle("m_hViewModel", PLAYER_OFFSET(m_hViewModel)),
	MakeSendPropArray(MAX_VIEWMODELS, static_cast<int>(sizeof(CHandle<CBaseViewModel>)), "m_hViewModel"),
	MakeSendPropString("m_szLastPlaceName", PLAYER_OFFSET(m_szLastPlaceName), 18),
	MakeSendPropTable("localdata", 0, (DT_LocalPlayerExclusive_BuildSendTable(), &DT_LocalPlayerExclusive),
		SendProxySendLocalDataTable),
END_SEND_TABLE(DT_BasePlayer)

IMPLEMENT_SERVER_CLASS_RECORD(CBasePlayer, DT_BasePlayer)

BEGIN_SIMPLE_DATADESC(fogparams_t)
	DEFINE_FIELD(enable, FIELD_BOOLEAN),
	DEFINE_FIELD(blend, FIELD_BOOLEAN),
	DEFINE_FIELD(dirPrimary, FIELD_VECTOR),
	DEFINE_FIELD(colorPrimary, FIELD_COLOR32),
	DEFINE_FIELD(colorSecondary, FIELD_COLOR32),
	DEFINE_FIELD(start, FIELD_FLOAT),
	DEFINE_FIELD(end, FIELD_FLOAT),
	DEFINE_FIELD(farz, FIELD_FLOAT),
	DEFINE_FIELD(colorPrimaryLerpTo, FIELD_COLOR32),
	DEFINE_FIELD(colorSecondaryLerpTo, FIELD_COLOR32),
	DEFINE_FIELD(startLerpTo, FIELD_FLOAT),
	DEFINE_FIELD(endLerpTo, FIELD_FLOAT),
	DEFINE_FIELD(lerptime, FIELD_TIME),
	DEFINE_FIELD(duration, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(sky3dparams_t)
	DEFINE_FIELD(scale, FIELD_INTEGER),
	DEFINE_FIELD(origin, FIELD_VECTOR),
	DEFINE_FIELD(area, FIELD_INTEGER),
	DEFINE_EMBEDDED(fog),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(audioparams_t)
	DEFINE_ARRAY(localSound, FIELD_VECTOR, 8),
	DEFINE_FIELD(soundscapeIndex, FIELD_INTEGER),
	DEFINE_FIELD(localBits, FIELD_INTEGER),
	DEFINE_FIELD(ent, FIELD_EHANDLE),
END_DATADESC()

// The duck, jump and fall timers count milliseconds down: they are saved as
// plain floats (a saved game time would be moved by the restore's clock).
BEGIN_SIMPLE_DATADESC(CPlayerLocalData)
	DEFINE_ARRAY(m_chAreaBits, FIELD_CHARACTER, 32),
	DEFINE_FIELD(m_iHideHUD, FIELD_INTEGER),
	DEFINE_FIELD(m_iFOV, FIELD_INTEGER),
	DEFINE_FIELD(m_flFOVRate, FIELD_FLOAT),
	DEFINE_FIELD(m_iDefaultFOV, FIELD_INTEGER),
	DEFINE_FIELD(m_vecOverViewpoint, FIELD_VECTOR),
	DEFINE_FIELD(m_bDucked, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bDucking, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bInDuckJump, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flDucktime, FIELD_FLOAT),
	DEFINE_FIELD(m_flDuckJumpTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flJumpTime, FIELD_FLOAT),
	DEFINE_FIELD(m_nStepside, FIELD_INTEGER),
	DEFINE_FIELD(m_flFallVelocity, FIELD_FLOAT),
	DEFINE_FIELD(m_nOldButtons, FIELD_INTEGER),
	DEFINE_FIELD(m_vecPunchAngle, FIELD_VECTOR),
	DEFINE_FIELD(m_vecPunchAngleVel, FIELD_VECTOR),
	DEFINE_FIELD(m_bDrawViewmodel, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bWearingSuit, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bPoisoned, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flStepSize, FIELD_FLOAT),
	DEFINE_FIELD(m_bAllowAutoMovement, FIELD_BOOLEAN),
	DEFINE_EMBEDDED(m_skybox3d),
	DEFINE_EMBEDDED(m_fog),
	DEFINE_EMBEDDED(m_audio),
END_DATADESC()

CServerClassRecord *CBasePlayer::GetNetworkClass()
{
	// The record is the global that IMPLEMENT_SERVER_CLASS_RECORD defines above for CBasePlayer
	// with DT_BasePlayer as its table. Callers get a pointer to that one object and do not own it.
	return &g_CBasePlayer_ServerClass;
}

// Reports a change of the ammo counts, which reach the owning client through the m_iAmmo table in
// DT_LocalPlayerExclusive. It changes no count itself; it tells the network code that the stored
// one is different. With a valid slot just that element is reported, otherwise the whole entity is
// marked.
void CBasePlayer::AmmoCountsChangedAt(int ammoType)
{
	// The range is tested before the address is formed, so no address outside the array is handed
	// on. Slots run from 0 to MAX_AMMO_SLOTS - 1, the same length the send table gives m_iAmmo. An
	// index of -1, or MAX_AMMO_SLOTS itself, falls to the coarser mark, which names no field.
	if (ammoType >= 0 && ammoType < MAX_AMMO_SLOTS)
		NoteNetworkVarChanged(AmmoCountAddress(ammoType));
	else
		MarkEdictChanged();
}
