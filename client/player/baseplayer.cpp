/*
 * Connects the client's players to networking, prediction and the view. Static receive tables say
 * where each networked value lands, with proxies for values whose change has side effects. Around
 * an update, BeforeDataChange records the old ammunition counts, PostDataUpdate registers the
 * local player and derives velocity and mouse sensitivity, and OnDataChanged compares the counts
 * and passes on areas and sound. Much of this runs for the local player alone, known by one shared
 * pointer that must be set before IsLocalPlayer is asked. The rest adjusts user commands, decides
 * what is drawn and smooths the view after prediction errors.
 */
#include "client/player/baseplayer.h"
#include "client/player/iclientvehicle.h"
#include "client/world/soundscapesystem.h"
#include "game_shared/util/gametime.h"

#include <cstddef>
#include <cstdio>

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/entity/toolrecordingstate.h"
#include "client/core/receivetable.h"
#include "client/game/gamerules.h"
#include "client/hud/hud.h"
#include "client/hud/hudhistoryresource.h"
#include "client/hud/weaponiconset.h"
#include "client/world/igameresources.h"
#include "client/physics/pushaway.h"
#include "client/player/basecombatweapon.h"
#include "client/core/toolframework.h"
#include "client/input/input.h"
#include "client/input/keybutton.h"
#include "client/view/iviewrender.h"
#include "game_shared/player/weaponinfo.h"
#include "engine/iengineclient.h"
#include "engine/ivrenderview.h"
#include "game/clientclass.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "engine/icvar.h"
#include "engine/imodelinfo.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Holds the fallback field of view. PostDataUpdate overwrites it with the networked default on
// each update of the local player, so a value typed in lasts only until then.
ConVar default_fov("default_fov", "90", FCVAR_CHEAT);
ConVar cl_smooth("cl_smooth", "1", 0, "Smooth view/eye origin after prediction errors");
// The lower bound of 0.01 matters: PredictionErrorSmoothingOffset divides by this value.
ConVar cl_smoothtime("cl_smoothtime", "0.1", 0, "Smooth client's view after prediction error over this many seconds",
	true, 0.01f, true, 2.0f);
extern ConVar cl_predict;
ConVar zoom_sensitivity_ratio("zoom_sensitivity_ratio", "1.0", 0,
	"Additional mouse sensitivity scale factor applied when FOV is zoomed in.");

namespace
{
#define LOCAL_OFFSET(field) static_cast<int>(offsetof(CPlayerLocalData, field))
#define PLAYER_OFFSET(field) static_cast<int>(offsetof(C_BasePlayer, field))

// "sensitivity" belongs to the input: found by name (0 when absent).
float MouseSensitivity()
{
	ConVar *var = g_pCVar ? g_pCVar->FindVar("sensitivity") : nullptr;
	return var ? var->GetFloat() : 0.0f;
}

// A new wanted field of view restarts the transition from where the
// current one stands.
void ReceiveFOVProxy(const ReceiveProxyData *data, void *object, void *out)
{
	// The object here is the player's m_Local block, not the player, because DT_Local is nested at
	// that member's offset. The proxy stores the value itself and leaves the out pointer unused.
	CPlayerLocalData *local = static_cast<CPlayerLocalData *>(object);
	const int value = data->m_Value.m_Int;
	// A repeated value must not restart the clock, or a transition in progress would begin again.
	if (value == local->m_iFOV)
		return;
	// The start is read before m_iFOV is replaced, since CurrentFOV still needs the old target.
	// Halfway from 90 to 30 the view stands at 60, so a new target of 90 blends from 60 instead of
	// jumping to 30 first.
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
		local->m_iFOVStart = static_cast<int>(player->CurrentFOV());
	else
		local->m_iFOVStart = local->m_iFOV != 0 ? local->m_iFOV : default_fov.GetInt();
	local->m_flFOVTime = Now();
	local->m_iFOV = value;
}

// A new default ends any running transition.
void ReceiveDefaultFOVProxy(const ReceiveProxyData *data, void *object, void *out)
{
	CPlayerLocalData *local = static_cast<CPlayerLocalData *>(object);
	if (data->m_Value.m_Int == local->m_iDefaultFOV)
		return;
	// With a rate of 0, CurrentFOV skips its blend and returns the target at once.
	local->m_flFOVRate = 0.0f;
	local->m_iDefaultFOV = data->m_Value.m_Int;
}

// One velocity component: only a changed one touches the velocity (and its
// dirty state).
template <int Axis>
void ReceiveVelocityComponentProxy(const ReceiveProxyData *data, void *object, void *out)
{
	C_BaseEntity *entity = static_cast<C_BaseEntity *>(object);
	// The three components arrive as separate entries, so each call takes the whole current
	// velocity, replaces its own axis and sets the result. Components set by earlier calls are
	// kept that way.
	Vector velocity = entity->m_vecVelocity;
	float &component = Axis == 0 ? velocity.x : Axis == 1 ? velocity.y : velocity.z;
	if (component == data->m_Value.m_Float)
		return;
	component = data->m_Value.m_Float;
	entity->SetLocalVelocity(velocity);
}

void ReceiveObserverTargetProxy(const ReceiveProxyData *data, void *object, void *out)
{
	// The handle is decoded into a temporary, so SetObserverTarget runs while the player still
	// holds the old target and can tell a change from a repeat.
	CBaseHandle handle;
	ReceiveProxyEntityHandle(data, object, &handle);
	static_cast<C_BasePlayer *>(object)->SetObserverTarget(handle);
}

ReceiveProp s_StateProps[2];
ReceivePropTable s_StateTable;
// The constructor below fills this array exactly: 56 entries with the placeholder. The same holds
// for the 24 and 15 entries of the two player arrays that follow, so one more networked value
// needs a larger array.
ReceiveProp s_PlayerLocalProps[56];
ReceivePropTable s_PlayerLocalTable;
ReceiveProp s_ExclusiveProps[24];
ReceivePropTable s_ExclusiveTable;
ReceiveProp s_PlayerProps[15];
ReceivePropTable s_PlayerTable;

// The size is that of the destination member in bytes: 1 for flags and characters, 4 for whole
// integers. Too large a size would write over the member's neighbours.
void Int(ReceiveProp &prop, const char *name, int offset, int size)
{
	MakeReceivePropInteger(prop, name, offset, size);
}
void Float(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropFloat(prop, name, offset, 4, 0, ReceiveProxy_FloatToFloat);
}
void Vec(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropVector(prop, name, offset, 12, 0, ReceiveProxy_VectorToVector);
}
void Handle(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropIntegerWithProxy(prop, name, offset, 4, ReceiveProxyEntityHandle);
}

// Fills the four tables once, during static initialization, from the innermost outwards: state,
// local data, local-player data and last the player table that nests them. Entry names are the
// keys matched against the server's tables, so they must keep their exact spelling, brackets
// included.
struct PlayerTables
{
	PlayerTables()
	{
		MakeReceivePropInteger(s_StateProps[0], "should_never_see_this", 0, 4);
		Int(s_StateProps[1], "deadflag", static_cast<int>(offsetof(CPlayerState, deadflag)), 1);
		s_StateTable.Setup(s_StateProps + 1, 1, "DT_PlayerState");

		ReceiveProp *p = s_PlayerLocalProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		// Describes a single element at offset 0. The indexed table applies it to 32 elements one
		// byte apart, starting at m_chAreaBits; the portal bits and the ammunition counts below
		// are built the same way.
		ReceiveProp area;
		Int(area, "m_chAreaBits[0]", 0, 1);
		MakeReceivePropIndexedTable(p[n++], "m_chAreaBits", LOCAL_OFFSET(m_chAreaBits), 1, 32, area);
		ReceiveProp portal;
		Int(portal, "m_chAreaPortalBits[0]", 0, 1);
		MakeReceivePropIndexedTable(p[n++], "m_chAreaPortalBits", LOCAL_OFFSET(m_chAreaPortalBits), 1, 24, portal);
		Int(p[n++], "m_iHideHUD", LOCAL_OFFSET(m_iHideHUD), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_iFOV", LOCAL_OFFSET(m_iFOV), 4, ReceiveFOVProxy);
		Float(p[n++], "m_flFOVRate", LOCAL_OFFSET(m_flFOVRate));
		MakeReceivePropIntegerWithProxy(p[n++], "m_iDefaultFOV", LOCAL_OFFSET(m_iDefaultFOV), 4,
			ReceiveDefaultFOVProxy);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bDucked", LOCAL_OFFSET(m_bDucked));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bDucking", LOCAL_OFFSET(m_bDucking));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bInDuckJump", LOCAL_OFFSET(m_bInDuckJump));
		Float(p[n++], "m_flDucktime", LOCAL_OFFSET(m_flDucktime));
		Float(p[n++], "m_flDuckJumpTime", LOCAL_OFFSET(m_flDuckJumpTime));
		Float(p[n++], "m_flJumpTime", LOCAL_OFFSET(m_flJumpTime));
		Float(p[n++], "m_flFallVelocity", LOCAL_OFFSET(m_flFallVelocity));
		Vec(p[n++], "m_vecPunchAngle", LOCAL_OFFSET(m_vecPunchAngle));
		Vec(p[n++], "m_vecPunchAngleVel", LOCAL_OFFSET(m_vecPunchAngleVel));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bDrawViewmodel", LOCAL_OFFSET(m_bDrawViewmodel));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bWearingSuit", LOCAL_OFFSET(m_bWearingSuit));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bPoisoned", LOCAL_OFFSET(m_bPoisoned));
		Float(p[n++], "m_flStepSize", LOCAL_OFFSET(m_flStepSize));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bAllowAutoMovement", LOCAL_OFFSET(m_bAllowAutoMovement));
		Int(p[n++], "m_skybox3d.scale", LOCAL_OFFSET(m_skybox3d.scale), 4);
		Vec(p[n++], "m_skybox3d.origin", LOCAL_OFFSET(m_skybox3d.origin));
		Int(p[n++], "m_skybox3d.area", LOCAL_OFFSET(m_skybox3d.area), 4);
		Int(p[n++], "m_skybox3d.fog.enable", LOCAL_OFFSET(m_skybox3d.fog.enable), 1);
		Int(p[n++], "m_skybox3d.fog.blend", LOCAL_OFFSET(m_skybox3d.fog.blend), 1);
		Vec(p[n++], "m_skybox3d.fog.dirPrimary", LOCAL_OFFSET(m_skybox3d.fog.dirPrimary));
		Int(p[n++], "m_skybox3d.fog.colorPrimary", LOCAL_OFFSET(m_skybox3d.fog.colorPrimary), 4);
		Int(p[n++], "m_skybox3d.fog.colorSecondary", LOCAL_OFFSET(m_skybox3d.fog.colorSecondary), 4);
		Float(p[n++], "m_skybox3d.fog.start", LOCAL_OFFSET(m_skybox3d.fog.start));
		Float(p[n++], "m_skybox3d.fog.end", LOCAL_OFFSET(m_skybox3d.fog.end));
		Int(p[n++], "m_fog.enable", LOCAL_OFFSET(m_fog.enable), 1);
		Int(p[n++], "m_fog.blend", LOCAL_OFFSET(m_fog.blend), 1);
		Vec(p[n++], "m_fog.dirPrimary", LOCAL_OFFSET(m_fog.dirPrimary));
		Int(p[n++], "m_fog.colorPrimary", LOCAL_OFFSET(m_fog.colorPrimary), 4);
		Int(p[n++], "m_fog.colorSecondary", LOCAL_OFFSET(m_fog.colorSecondary), 4);
		Float(p[n++], "m_fog.start", LOCAL_OFFSET(m_fog.start));
		Float(p[n++], "m_fog.end", LOCAL_OFFSET(m_fog.end));
		Float(p[n++], "m_fog.farz", LOCAL_OFFSET(m_fog.farz));
		Int(p[n++], "m_fog.colorPrimaryLerpTo", LOCAL_OFFSET(m_fog.colorPrimaryLerpTo), 4);
		Int(p[n++], "m_fog.colorSecondaryLerpTo", LOCAL_OFFSET(m_fog.colorSecondaryLerpTo), 4);
		Float(p[n++], "m_fog.startLerpTo", LOCAL_OFFSET(m_fog.startLerpTo));
		Float(p[n++], "m_fog.endLerpTo", LOCAL_OFFSET(m_fog.endLerpTo));
		Float(p[n++], "m_fog.lerptime", LOCAL_OFFSET(m_fog.lerptime));
		Float(p[n++], "m_fog.duration", LOCAL_OFFSET(m_fog.duration));
		static const char *const kSounds[8] = {"m_audio.localSound[0]", "m_audio.localSound[1]",
			"m_audio.localSound[2]", "m_audio.localSound[3]", "m_audio.localSound[4]", "m_audio.localSound[5]",
			"m_audio.localSound[6]", "m_audio.localSound[7]"};
		// Each sound position is a separate named entry, placed one Vector after the last: index 2
		// lies 2 * 12 = 24 bytes past the start of localSound.
		for (int i = 0; i < 8; ++i)
			Vec(p[n++], kSounds[i], LOCAL_OFFSET(m_audio.localSound) + i * static_cast<int>(sizeof(Vector)));
		Int(p[n++], "m_audio.soundscapeIndex", LOCAL_OFFSET(m_audio.soundscapeIndex), 4);
		Int(p[n++], "m_audio.localBits", LOCAL_OFFSET(m_audio.localBits), 4);
		Handle(p[n++], "m_audio.ent", LOCAL_OFFSET(m_audio.ent));
		// Leaves out the placeholder at index 0, hence the start at p + 1 and the count of n - 1,
		// here 55. The two later tables do the same.
		s_PlayerLocalTable.Setup(p + 1, n - 1, "DT_Local");

		p = s_ExclusiveProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		// Nesting at the offset of m_Local makes the inner offsets relative to that block, which
		// is why its entries use LOCAL_OFFSET and its proxies receive a CPlayerLocalData.
		MakeReceivePropTable(p[n++], "m_Local", PLAYER_OFFSET(m_Local), 0, &s_PlayerLocalTable);
		Float(p[n++], "m_vecViewOffset[0]", PLAYER_OFFSET(m_vecViewOffset.x));
		Float(p[n++], "m_vecViewOffset[1]", PLAYER_OFFSET(m_vecViewOffset.y));
		Float(p[n++], "m_vecViewOffset[2]", PLAYER_OFFSET(m_vecViewOffset.z));
		Float(p[n++], "m_flFriction", PLAYER_OFFSET(m_flFriction));
		ReceiveProp ammo;
		Int(ammo, "m_iAmmo[0]", 0, 4);
		MakeReceivePropIndexedTable(p[n++], "m_iAmmo", PLAYER_OFFSET(m_iAmmo), 4, MAX_AMMO_SLOTS, ammo);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_fOnTarget", PLAYER_OFFSET(m_fOnTarget));
		Int(p[n++], "m_nTickBase", PLAYER_OFFSET(m_nTickBase), 4);
		Int(p[n++], "m_nNextThinkTick", PLAYER_OFFSET(m_nNextThinkTick), 4);
		Handle(p[n++], "m_hLastWeapon", PLAYER_OFFSET(m_hLastWeapon));
		Handle(p[n++], "m_hGroundEntity", PLAYER_OFFSET(m_hGroundEntity));
		// The velocity proxies ignore the offset given here and go through SetLocalVelocity, so
		// that a change also marks what depends on the velocity.
		MakeReceivePropFloat(p[n++], "m_vecVelocity[0]", PLAYER_OFFSET(m_vecVelocity.x), 4, 0,
			ReceiveVelocityComponentProxy<0>);
		MakeReceivePropFloat(p[n++], "m_vecVelocity[1]", PLAYER_OFFSET(m_vecVelocity.y), 4, 0,
			ReceiveVelocityComponentProxy<1>);
		MakeReceivePropFloat(p[n++], "m_vecVelocity[2]", PLAYER_OFFSET(m_vecVelocity.z), 4, 0,
			ReceiveVelocityComponentProxy<2>);
		Vec(p[n++], "m_vecBaseVelocity", PLAYER_OFFSET(m_vecBaseVelocity));
		Handle(p[n++], "m_hConstraintEntity", PLAYER_OFFSET(m_hConstraintEntity));
		Vec(p[n++], "m_vecConstraintCenter", PLAYER_OFFSET(m_vecConstraintCenter));
		Float(p[n++], "m_flConstraintRadius", PLAYER_OFFSET(m_flConstraintRadius));
		Float(p[n++], "m_flConstraintWidth", PLAYER_OFFSET(m_flConstraintWidth));
		Float(p[n++], "m_flConstraintSpeedFactor", PLAYER_OFFSET(m_flConstraintSpeedFactor));
		Float(p[n++], "m_flDeathTime", PLAYER_OFFSET(m_flDeathTime));
		Int(p[n++], "m_nWaterLevel", PLAYER_OFFSET(m_nWaterLevel), 1);
		Float(p[n++], "m_flLaggedMovementValue", PLAYER_OFFSET(m_flLaggedMovementValue));
		s_ExclusiveTable.Setup(p + 1, n - 1, "DT_LocalPlayerExclusive");

		p = s_PlayerProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseCombatCharacter::GetReceiveTable());
		// Offset 0 means that the nested table describes the same player object: its entries use
		// PLAYER_OFFSET, and its velocity proxies can treat the object as an entity.
		MakeReceivePropTable(p[n++], "localdata", 0, 0, &s_ExclusiveTable);
		MakeReceivePropTable(p[n++], "pl", PLAYER_OFFSET(pl), 0, &s_StateTable);
		Handle(p[n++], "m_hVehicle", PLAYER_OFFSET(m_hVehicle));
		Handle(p[n++], "m_hUseEntity", PLAYER_OFFSET(m_hUseEntity));
		Int(p[n++], "m_iHealth", PLAYER_OFFSET(m_iHealth), 4);
		Int(p[n++], "m_lifeState", PLAYER_OFFSET(m_lifeState), 1);
		Float(p[n++], "m_flMaxspeed", PLAYER_OFFSET(m_flMaxspeed));
		Int(p[n++], "m_fFlags", PLAYER_OFFSET(m_fFlags), 4);
		Int(p[n++], "m_iObserverMode", PLAYER_OFFSET(m_iObserverMode), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hObserverTarget", PLAYER_OFFSET(m_hObserverTarget), 4,
			ReceiveObserverTargetProxy);
		// This entry describes one element, and the array entry after it repeats it for 2 handles
		// 4 bytes apart. The array entry names no element of its own, so the two must stay
		// together in this order.
		Handle(p[n++], "m_hViewModel[0]", PLAYER_OFFSET(m_hViewModel));
		MakeReceivePropArray(p[n++], 2, 4, "m_hViewModel");
		MakeReceivePropString(p[n++], "m_szLastPlaceName", PLAYER_OFFSET(m_szLastPlaceName), 18);
		s_PlayerTable.Setup(p + 1, n - 1, "DT_BasePlayer");
	}
} s_PlayerTables;

CClientClassRecord s_PlayerClass("CBasePlayer", C_BasePlayer::CreateNetworked, nullptr, &s_PlayerTable);
CClassMapRegistration<C_BasePlayer> s_PlayerFactory("player", "C_BasePlayer");
} // namespace

ReceivePropTable *LocalDataReceiveTable()
{
	return &s_PlayerLocalTable;
}

ReceivePropTable *LocalPlayerExclusiveReceiveTable()
{
	return &s_ExclusiveTable;
}

ReceivePropTable *PlayerStateReceiveTable()
{
	return &s_StateTable;
}

// In this and the next two descriptions, plain fields marked FTYPEDESC_INSENDTABLE also arrive
// from the server, so a prediction can be checked against them. Plain fields marked FDESC_SAVE
// have no networked value and are only carried from command to command. A tolerance is the
// difference still accepted as equal: with 0.5, a fall velocity off by 0.4 is no prediction error.
BEGIN_PREDICTION_DESC_SIMPLE(CPlayerState)
	DEFINE_PRED_FIELD(deadflag, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

BEGIN_PREDICTION_DESC_SIMPLE(CPlayerLocalData)
	DEFINE_PRED_FIELD(m_nStepside, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_iHideHUD, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_iFOV, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_vecPunchAngle, FIELD_VECTOR, FTYPEDESC_INSENDTABLE, 0.125f),
	DEFINE_PRED_FIELD_TOL(m_vecPunchAngleVel, FIELD_VECTOR, FTYPEDESC_INSENDTABLE, 0.125f),
	DEFINE_PRED_FIELD(m_bDrawViewmodel, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bWearingSuit, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bPoisoned, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bAllowAutoMovement, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bDucked, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bDucking, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bInDuckJump, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flDucktime, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flDuckJumpTime, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flJumpTime, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_flFallVelocity, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.5f),
	DEFINE_PRED_FIELD(m_nOldButtons, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flStepSize, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

BEGIN_PREDICTION_DESC(C_BasePlayer)
	DEFINE_PRED_EMBEDDED_AS(m_Local, CPlayerLocalData, FDESC_SAVE),
	DEFINE_PRED_EMBEDDED(pl, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_hVehicle, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_flMaxspeed, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.5f),
	DEFINE_PRED_FIELD(m_iHealth, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fOnTarget, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nNextThinkTick, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_lifeState, FIELD_CHARACTER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nWaterLevel, FIELD_CHARACTER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_vecBaseVelocity, FIELD_VECTOR, FTYPEDESC_INSENDTABLE, 0.05f),
	DEFINE_PRED_FIELD(m_nButtons, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flWaterJumpTime, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_nImpulse, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flStepSoundTime, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flSwimSoundTime, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_vecLadderNormal, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flPhysics, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_ARRAY(m_szAnimExtension, FIELD_CHARACTER, 32, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_afButtonLast, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_afButtonPressed, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_afButtonReleased, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_hLastWeapon, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nTickBase, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_hGroundEntity, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY(m_hViewModel, FIELD_EHANDLE, 2, FTYPEDESC_INSENDTABLE),
	// The movement's own state that is never networked: a re-predicted
	// command starts from its values at the acknowledged command, as the
	// server's player had them, not from the newest prediction's (a jump out
	// of water re-run with the air's 0.25 friction moved the player ahead of
	// the server). The surface record is a pointer, kept as its words.
	DEFINE_PRED_FIELD(m_StuckLast, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_nGroundSurfaceProp, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_ARRAY(m_pGroundSurface, FIELD_INTEGER, sizeof(void *) / sizeof(int32), FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flSurfaceFriction, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_chGroundMaterial, FIELD_CHARACTER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_afPhysicsFlags, FIELD_INTEGER, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_vecWaterJumpVel, FIELD_VECTOR, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_chLastGroundMaterial, FIELD_CHARACTER, FDESC_SAVE),
END_PREDICTION_DESC()

C_BasePlayer::C_BasePlayer()
{
	// The eye height of other players is shown between updates like their
	// position (a crouch lowers the eye smoothly); the punch history is bound
	// to the punch angle but not interpolated by itself.
	ChangeInterpolationEntry(&m_vecViewOffset, &m_iv_vecViewOffset, LATCH_SIMULATION_VAR, false);
	m_Local.m_iv_vecPunchAngle.BindValue(&m_Local.m_vecPunchAngle, LATCH_SIMULATION_VAR);
}

C_BasePlayer::~C_BasePlayer()
{
	// The shared pointer must not outlive the player, since LocalPlayer and IsLocalPlayer read it
	// without any further check. The destruction of another player leaves it alone.
	if (GetLocalPlayerEntity() == this)
		SetLocalPlayerEntity(nullptr);
	ReleaseLocalEffects();
}

ReceivePropTable *C_BasePlayer::GetReceiveTable()
{
	return &s_PlayerTable;
}

CClientClassRecord *C_BasePlayer::GetNetworkClass()
{
	return &s_PlayerClass;
}

// Called through the class record when the server's player first appears on the client. The local
// player is not known yet at this point; PostDataUpdate registers it on the creation update.
IClientNetworkable *C_BasePlayer::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(entityIndex, serialNumber);
	return player;
}

C_BasePlayer *C_BasePlayer::LocalPlayer()
{
	// The cast relies on the shared pointer being set to nothing but players, as PostDataUpdate
	// does. Before the local player has arrived the result is null, so callers must test it.
	return static_cast<C_BasePlayer *>(GetLocalPlayerEntity());
}

bool C_BasePlayer::IsLocalPlayer() const
{
	return GetLocalPlayerEntity() == this;
}

float C_BasePlayer::TickBaseTime() const
{
	// Turns the final predicted tick, not m_nTickBase, into seconds: tick 200 at 0.015 seconds a
	// tick gives 3.0. Without the globals the result is 0.
	return static_cast<float>(m_nFinalPredictedTick) * (gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.0f);
}

float C_BasePlayer::MinimumFOV()
{
	// A lone player may zoom down to 5 degrees; with more client slots, or before the globals
	// exist, the floor is 75.
	return gpGlobals && gpGlobals->m_nMaxClients == 1 ? 5.0f : 75.0f;
}

// A value of 0 means that no field of view is set, so the sources are asked in turn: the networked
// value, the vehicle seat, then default_fov. The result may still be on its way from m_iFOVStart,
// and the call that finds the transition finished also updates that start.
float C_BasePlayer::CurrentFOV()
{
	float fov = static_cast<float>(m_Local.m_iFOV);
	if (fov == 0.0f)
	{
		if (IClientVehicle *vehicle = VehicleInterface())
			vehicle->GetSeatFOV(fov);
	}
	if (fov == 0.0f)
		fov = default_fov.GetFloat();
	const float start = static_cast<float>(m_Local.m_iFOVStart);
	if (fov != start && m_Local.m_flFOVRate > 0.0f)
	{
		// The rate is a duration in seconds, and the curve eases in and out. From 90 to 30 with a
		// rate of 0.4, after 0.1 seconds t is 0.25, the curve gives 0.15625 and the result is 90 -
		// 9.375 = 80.625.
		const float t = (Now() - m_Local.m_flFOVTime) / m_Local.m_flFOVRate;
		if (t < 1.0f)
			return start + (3.0f * t * t - 2.0f * t * t * t) * (fov - start);
		// Moving the start to the target makes the two equal for whole-number values, so later
		// calls skip the blend.
		m_Local.m_iFOVStart = static_cast<int>(fov);
	}
	return fov;
}

float C_BasePlayer::FieldOfViewScale()
{
	const float defaultFov = default_fov.GetFloat();
	const float fov = CurrentFOV();
	// A default near 0 would make the division meaningless, so the scale is then 1. Otherwise a
	// view of 45 against a default of 90 gives 0.5.
	if (defaultFov < 0.001f || fov == defaultFov)
		return 1.0f;
	return fov / defaultFov;
}

bool C_BasePlayer::UsesStandardWeaponsInVehicle()
{
	IClientVehicle *vehicle = VehicleInterface();
	// On foot there is no seat to restrict the weapons, so the answer is true. In a vehicle it
	// depends on the role this player has there.
	if (!vehicle)
		return true;
	return vehicle->PassengerUsesOwnWeapons(vehicle->RoleOfPassenger(this));
}

void C_BasePlayer::ChangeVehicleRole(int role)
{
	// Nothing is sent on foot or for a role above 0. The role is not changed here: the request
	// goes to the server as a reliable command, and the outcome comes back with the networked
	// state.
	if (!ResolveClientHandle(m_hVehicle) || role > 0)
		return;
	char text[64];
	snprintf(text, sizeof(text), "vehicleRole %i\n", role);
	if (engine)
		engine->ServerCmd(text, true);
}

void C_BasePlayer::OnDataChanged(int updateType)
{
	// Set before the base class handles the change, so that its work already sees the local player
	// as eligible for prediction.
	if (IsLocalPlayer())
		SetPredictionEligible(true);
	BaseClass::OnDataChanged(updateType);
	if (!IsLocalPlayer())
		return;
	// The areas the server finds the player sees are the world drawn.
	if (render)
		render->SetAreaState(m_Local.m_chAreaBits, m_Local.m_chAreaPortalBits);
	// Each ammunition gain is a pickup-history entry, unless the weapon using
	// that ammunition takes no ammunition pickups.
	auto *history = dynamic_cast<CHudHistoryResource *>(gHUD.FindHudElement("CHudHistoryResource"));
	for (int i = 0; history && i < MAX_AMMO_SLOTS; ++i)
	{
		// The old count comes from BeforeDataChange, so the difference covers this update alone.
		// Going from 30 to 45 adds an entry of 15, while firing gives a negative difference and is
		// passed over.
		const int gained = AmmoCount(i) - m_iOldAmmo[i];
		if (gained <= 0)
			continue;
		const FileWeaponInfo_t *info = g_WeaponIcons.WeaponDataForAmmoType(i);
		if (info && (info->iFlags & ITEM_FLAG_NOAMMOPICKUPS))
			continue;
		history->AddAmmoToHistory(CHudHistoryResource::HISTSLOT_AMMO, i, gained);
	}
	// The soundscape the server chose for the local player, once the frame's
	// updates are all in: its soundscape entity may have arrived in the same
	// packet.
	Soundscape_ApplyAudioParams(&m_Local.m_audio);
}

void C_BasePlayer::PostDataUpdate(int updateType)
{
	// This has to come first: IsLocalPlayer, asked below and in OnDataChanged, is false for this
	// entity until the pointer is set. The engine's local player index decides which player it is.
	if (updateType == DATA_UPDATE_CREATED && engine && engine->GetLocalPlayer() == GetEntityIndex())
		SetLocalPlayerEntity(this);
	// The shared movement and hull code ask the observer bit of the physics
	// flags: on the client a player observes while its observer mode is not 0.
	if (m_iObserverMode != OBS_MODE_NONE)
		m_afPhysicsFlags |= PFLAG_OBSERVER;
	else
		m_afPhysicsFlags &= ~PFLAG_OBSERVER;
	const bool local = IsLocalPlayer();
	// The local player is simulated on every tick, the others are not. The interpolation amounts
	// depend on that, so they are refreshed only when the flag changes, normally once for the
	// local player.
	if (m_bSimulatedEveryTick != local)
	{
		m_bSimulatedEveryTick = local;
		RefreshInterpolationAmounts();
	}
	if (!local)
	{
		// Other players' velocity is estimated from their last two networked positions: 8 units in
		// 0.1 seconds give 80 units a second. The test on dt prevents a division by zero, and a
		// move marked as not interpolated is skipped because a sudden change of place would look
		// like a huge speed.
		const float dt = m_flSimulationTime - m_flOldSimulationTime;
		if (dt > 0.0f && !(m_fEffects & EF_NOINTERP))
			SetAbsoluteVelocity((m_vecNetworkOrigin - m_vecOldOrigin) * (1.0f / dt));
	}
	BaseClass::PostDataUpdate(updateType);
	// While paused no time passes between the updates: nothing is blended.
	if (engine && engine->IsPaused())
		ResetHistories();
	if (!local)
		return;

	// The networked default is stored first, because CurrentFOV falls back on default_fov when
	// neither the player nor a vehicle sets a view.
	default_fov.SetIntValue(m_Local.m_iDefaultFOV);
	const int defaultFov = default_fov.GetInt();
	int fov = static_cast<int>(CurrentFOV());
	const int minimum = static_cast<int>(MinimumFOV());
	// The floor affects only the sensitivity computed below, not the view itself. In multiplayer a
	// zoom to 30 counts as 75, so against a default of 90 the factor is about 0.83 before the zoom
	// ratio is applied.
	if (minimum > fov)
		fov = minimum;
	gHUD.m_flFOVSensitivityAdjust = 1.0f;
	// An explicit factor from the HUD wins: 0.5 with a sensitivity of 3 stores 1.5. Without one,
	// the stored sensitivity is 0 at the default view, and in any other view it is the plain
	// sensitivity scaled by the zoom.
	if (gHUD.m_flMouseSensitivityFactor != 0.0f)
		gHUD.m_flMouseSensitivity = gHUD.m_flMouseSensitivityFactor * MouseSensitivity();
	else if (fov == defaultFov)
		gHUD.m_flMouseSensitivity = 0.0f;
	else
	{
		// A default of 0 leaves the ratio undefined: the factor stays 1.
		if (defaultFov != 0)
			gHUD.m_flFOVSensitivityAdjust =
				(static_cast<float>(fov) / static_cast<float>(defaultFov)) * zoom_sensitivity_ratio.GetFloat();
		gHUD.m_flMouseSensitivity = gHUD.m_flFOVSensitivityAdjust * MouseSensitivity();
	}
	// Done only on creation: the player starts with the angles the engine already has, and the old
	// height starts at the current one, so no height change is seen on the first frame.
	if (updateType == DATA_UPDATE_CREATED)
	{
		if (engine)
			engine->GetViewAngles(pl.v_angle);
		m_flOldPlayerZ = GetLocalPosition().z;
	}
}

void C_BasePlayer::BeforeDataChange(int updateType)
{
	// The counts must be recorded before the update writes new ones; OnDataChanged later takes the
	// difference as the amount picked up.
	for (int i = 0; i < MAX_AMMO_SLOTS; ++i)
		m_iOldAmmo[i] = AmmoCount(i);
	BaseClass::BeforeDataChange(updateType);
}

void C_BasePlayer::ReceiveEntityMessage(int classID, CBitReader &message)
{
	// Messages carry the class they are meant for. One for another class goes to the base class
	// with its bytes still unread, and the early return keeps this method from reading them
	// afterwards.
	if (!GetNetworkClass() || classID != GetNetworkClass()->m_ClassID)
	{
		BaseClass::ReceiveEntityMessage(classID, message);
		return;
	}
	if (message.ReadByte() == 1)
		PlayCustomSound();
}

void C_BasePlayer::SpawnEntity()
{
	// Assigned rather than added, so any flags left from before are dropped. The effects on the
	// next line lose everything but the no-shadow bit.
	m_fFlags = FL_CLIENT;
	SetEffectFlags(m_fEffects & EF_NOSHADOW);
	// 0 stands for no view of the player's own, so CurrentFOV uses the vehicle's or the default.
	m_Local.m_iFOV = 0;
	AssignModel("models/player.mdl");
	PrecacheAssets();
	SetThinkContext(nullptr, 0.0f, nullptr);
	SpawnShared();
}

void C_BasePlayer::UpdatePartitionEntry()
{
	BaseClass::UpdatePartitionEntry();
	if (!IsLocalPlayer())
		return;
	// After a restore: the click that restored the game does not fire, and
	// the ammunition the player has is no pickup.
	if (input)
	{
		input->MarkButtonsForClearing(IN_ATTACK | IN_ATTACK2);
		input->ComputeButtonBits(0);
	}
	// This is the same record BeforeDataChange makes. With 60 rounds restored, the old count is 60
	// as well, so the difference is 0 and no pickup is shown.
	for (int i = 0; i < MAX_AMMO_SLOTS; ++i)
		m_iOldAmmo[i] = AmmoCount(i);
}

bool C_BasePlayer::ShouldDrawLocalPlayer()
{
	return (input && input->IsThirdPerson()) || ToolCameraIsThirdPerson();
}

bool C_BasePlayer::WantsToBeDrawn()
{
	// The local player seen in first person shows only in the death cam.
	if (IsLocalPlayer() && !ShouldDrawLocalPlayer())
		return GetObserverModeValue() == OBS_MODE_DEATHCAM && BaseClass::WantsToBeDrawn();
	return BaseClass::WantsToBeDrawn();
}

int C_BasePlayer::DrawModelNow(int flags)
{
	C_BasePlayer *local = LocalPlayer();
	// The player whose eyes the local player looks through is not drawn, since the camera sits
	// inside that model. The 0 reports that nothing was drawn.
	if (local && local->GetObserverModeValue() == OBS_MODE_IN_EYE && local->GetSpectatedTarget() == this)
		return 0;
	return BaseClass::DrawModelNow(flags);
}

void C_BasePlayer::AdjustUserCommand(float sampleTime, CUserCmd *command)
{
	// In a vehicle the seat limits the command's view angles; on foot the
	// joystick may sprint, and the active weapon adjusts the command.
	if (ResolveClientHandle(m_hVehicle))
	{
		if (IClientVehicle *vehicle = VehicleInterface())
		{
			vehicle->AdjustCommandAngles(this, command);
			// The limited angles are also given back to the engine. Otherwise the next command
			// would start from angles outside the seat's limits.
			SetEngineViewAngles(command->viewangles);
		}
	}
	else
	{
		if (joy_autosprint.GetFloat() != 0.0f && input && input->ConsumeKeyState(&JoystickSpeedButton) != 0.0f)
			command->buttons |= IN_SPEED;
		// The old angles still belong to the previous command here, as they are replaced only near
		// the end, so the weapon can see how far the view has turned.
		if (C_BaseCombatWeapon *weapon = ActiveWeapon())
			weapon->AdjustUserCommand(sampleTime, command, m_vecOldViewAngles);
	}
	if (m_fFlags & FL_FROZEN)
	{
		// The first frozen command keeps its own angles and only sets the flag; later ones are put
		// back to the stored angles. If the first had a yaw of 40 and the mouse then moves to 55,
		// both the command and the engine return to 40.
		if (m_bWasFrozen)
		{
			command->viewangles = m_vecOldViewAngles;
			SetEngineViewAngles(command->viewangles);
		}
		else
			m_bWasFrozen = true;
	}
	else
		m_bWasFrozen = false;
	// Stored after the vehicle, weapon and freeze steps, so that the next command compares with
	// the angles really used.
	m_vecOldViewAngles = command->viewangles;
	DetermineVguiInputMode(command);
}

C_BaseEntity *C_BasePlayer::GetRenderedWeaponModel()
{
	// In first person the weapon seen is the view model in slot 0; for everyone else, and for the
	// local player in third person, it is the weapon entity itself.
	if (IsLocalPlayer() && !ShouldDrawLocalPlayer())
		return ViewModel(0);
	return ActiveWeapon();
}

void C_BasePlayer::PushAwayInCommand(CUserCmd *command)
{
	// Players who do not move, fly without collision or observe are not pushed by props, and
	// neither are dead ones.
	if (m_MoveType == MOVETYPE_NONE || m_MoveType == MOVETYPE_NOCLIP || m_MoveType == MOVETYPE_OBSERVER ||
		!IsNotObserving())
		return;
	if (IsAlive())
		PushAwayFromProps(this, command);
}

C_BaseEntity *C_BasePlayer::ViewModel(int index)
{
	// There are two view-model slots, 0 and 1; any other index would read outside the handle
	// array.
	if (index < 0 || index > 1)
		return nullptr;
	if (GetObserverModeValue() == OBS_MODE_IN_EYE)
	{
		C_BaseEntity *target = GetSpectatedTarget();
		// While spectating through another's eyes, that player's view model is the one wanted.
		// Testing against this player stops the call from repeating on itself, and the equal
		// network class is what makes the cast to a player valid.
		if (target && target != this && target->GetNetworkClass() == GetNetworkClass())
			return static_cast<C_BasePlayer *>(target)->ViewModel(index);
	}
	return ResolveClientHandle(m_hViewModel[index]);
}

Vector C_BasePlayer::AutoAimDirection(float scale)
{
	// The punch angle is added to the absolute angles, so the direction follows the kick of the
	// view: a pitch of 10 with a punch of -2 aims at 8.
	QAngle angles = GetAbsoluteAngles();
	angles.x += m_Local.m_vecPunchAngle.x;
	angles.y += m_Local.m_vecPunchAngle.y;
	angles.z += m_Local.m_vecPunchAngle.z;
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	return forward;
}

void C_BasePlayer::SetEngineViewAngles(const QAngle &angles)
{
	// The engine takes a reference it could write to, so it gets a copy and the caller's angles
	// stay constant.
	QAngle copy = angles;
	if (engine)
		engine->SetViewAngles(copy);
}

// ---------------------------------------------------------------------------
// Prediction-error smoothing.

void C_BasePlayer::PredictionErrorSmoothingOffset(Vector &offset)
{
	// Cleared first, so that every early return, and a fade already over, leaves no offset.
	offset.Init(0.0f, 0.0f, 0.0f);
	if ((engine && engine->IsPlayingDemo()) || !cl_smooth.GetInt() || !cl_predict.GetInt())
		return;
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// The error fades evenly to nothing. With an error of 10 units and a smoothing time of 0.1,
	// after 0.025 seconds t is 0.25 and 7.5 units remain.
	const float t = (now - m_flPredictionErrorTime) / cl_smoothtime.GetFloat();
	if (t < 1.0f)
		offset = m_vecPredictionError * (1.0f - t);
}

void C_BasePlayer::NotePredictionError(const Vector &delta)
{
	// What remains of the previous error must be read before the error and its time are
	// overwritten. With 7.5 units left and a new error of 4 along the same axis, the fade restarts
	// from 11.5, so the view does not jump.
	Vector left;
	PredictionErrorSmoothingOffset(left);
	m_vecPredictionError = left + delta;
	m_flPredictionErrorTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// The histories were gathered before the correction; without the reset, interpolation would
	// blend from positions that no longer hold.
	ResetHistories();
}

const CViewVectors *C_BasePlayer::GameViewVectors()
{
	// Null until game rules exist, so callers must test the result.
	return g_pGameRules ? g_pGameRules->PlayerViewVectors() : nullptr;
}

const char *C_BasePlayer::PlayerName() const
{
	IGameResources *resources = GetGameResources();
	// Names live in the game resources, looked up by entity index. Before those exist the name is
	// an empty string, not null.
	return resources ? resources->PlayerNameOf(EntityIndex()) : "";
}

void C_BasePlayer::GetToolRecordingState(KeyValues *message)
{
	CVProfScope scope("C_BasePlayer::GetToolRecordingState", 0, "Tools");
	BaseClass::GetToolRecordingState(message);
	message->WriteInt("baseplayer", 1);
	message->WriteInt("localplayer", IsLocalPlayer() ? 1 : 0);
	message->WriteString("playername", PlayerName());

	// Static because the message carries only the address, which must stay valid after the return.
	// The one record is shared by all players, so its contents hold only until the next call.
	static CameraRecordingState s_Camera;
	s_Camera.m_flFOV = CurrentFOV();
	s_Camera.m_flZNear = TheViewRender ? TheViewRender->GetZNear() : 0.0f;
	s_Camera.m_flZFar = TheViewRender ? TheViewRender->GetZFar() : 0.0f;
	// Only the eye placement is the view's; its planes and field of view
	// are the ones above.
	float zNear = s_Camera.m_flZNear, zFar = s_Camera.m_flZFar, fov = s_Camera.m_flFOV;
	ComputeView(s_Camera.m_vecEyePosition, s_Camera.m_vecEyeAngles, zNear, zFar, fov);
	message->WritePointer("camera", &s_Camera);
}
