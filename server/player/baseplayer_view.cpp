// What the player sees: the field of view and its zoom owner, forced view
// angles, the entity the client views from and its visible set, the
// viewport panels opened on the client, and entering and leaving the
// observer modes.
#include "server/player/baseplayer.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/checktransmitinfo.h"
#include "engine/edict.h"
#include "engine/icollideable.h"
#include "engine/ienginetrace.h"
#include "engine/iengineserver.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/clientvisibility.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/screeneffects.h"
#include "game_shared/util/traces.h"
#include "server/core/net/usermessages.h"
#include "server/game/gamerules.h"
#include "server/game/hltvdirector.h"
#include "server/physics/iservervehicle.h"
#include "server/player/basecombatweapon.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "server/game/zyrplayer.h"

ConVar mp_forcecamera("mp_forcecamera", "0", FCVAR_REPLICATED, "Restricts spectator modes for dead players");
ConVar mp_allowspectators("mp_allowspectators", "1.0", FCVAR_REPLICATED,
	"toggles whether the server allows spectator mode or not");

namespace
{
const int kHideHudObserver = 8;
// A dead player stays watchable this long after its death.
const float kWatchableAfterDeath = 3.0f;
// Free roaming starts this far behind the target's eyes.
const float kRoamingDistanceBehind = 64.0f;
// An observer is no longer sent to the other clients this long after its
// death.
const float kObserverHiddenAfterDeath = 0.5f;

// The engine's words of the command being run (none without an engine).
int CommandArgc()
{
	return engine ? engine->Cmd_Argc() : 0;
}

const char *CommandArgv(int index)
{
	// Never gives null, so the callers can pass the word straight to atoi or atof; a missing word
	// reads as 0.
	const char *word = engine ? engine->Cmd_Argv(index) : nullptr;
	return word ? word : "";
}

// A whole decimal number (an optional sign and digits only).
bool IsWholeNumber(const char *text)
{
	// One sign is skipped and at least one digit must follow: "12" and "-3" pass, while "", "+",
	// "1.5" and "4x" do not.
	if (*text == '-' || *text == '+')
		++text;
	if (!*text)
		return false;
	for (; *text; ++text)
		if (*text < '0' || *text > '9')
			return false;
	return true;
}

void PlayerSetupVisibility(CBasePlayer *player, CBaseEntity *viewEntity, uint8 *visibleSet, int size)
{
	player->SetupVisibility(viewEntity, visibleSet, size);
}

float PlayerFOVDistanceFactor(CBasePlayer *player)
{
	return player->GetFOVDistanceFactor();
}

void PlayerUpdateAreaBits(CBasePlayer *player, const uint8 *portalBits)
{
	player->m_Local.UpdateAreaBits(player, portalBits);
}

// The client's visibility set-up asks the player through these services.
struct InstallPlayerVisibility
{
	InstallPlayerVisibility()
	{
		// Runs while static objects are constructed, and the order between source files is not
		// defined. The services table must therefore not depend on a constructor that could run
		// later and wipe these pointers.
		g_PlayerVisibilityServices.m_pfnSetupVisibility = PlayerSetupVisibility;
		g_PlayerVisibilityServices.m_pfnUpdateAreaBits = PlayerUpdateAreaBits;
		g_PlayerVisibilityServices.m_pfnFOVDistanceFactor = PlayerFOVDistanceFactor;
	}
} s_InstallPlayerVisibility;
} // namespace

// One entity at a time owns the zoom. A second requester is refused unless the present owner may
// be overridden, and a value of 0 gives the ownership up. False means that nothing was changed.
bool CBasePlayer::SetFieldOfView(CBaseEntity *requester, int fov, float rate)
{
	if (!requester)
		return false;
	CBaseEntity *owner = m_hZoomOwner.Get();
	if (owner && owner != requester)
	{
		if (!CanOverrideZoomOwner(owner))
			return false;
	}
	m_hZoomOwner = fov != 0 ? requester : nullptr;
	StoreNetworked(m_Local.m_iFOV, static_cast<int32>(fov));
	StoreNetworked(m_Local.m_flFOVRate, rate);
	return true;
}

int CBasePlayer::CurrentFOV() const
{
	// Zero stands for "not zoomed" and gives the default, so callers get the effective value.
	return m_Local.m_iFOV != 0 ? m_Local.m_iFOV : DefaultFieldOfView();
}

float CBasePlayer::GetFOVDistanceFactor() const
{
	const float defaultFOV = static_cast<float>(DefaultFieldOfView());
	const float current = static_cast<float>(CurrentFOV());
	// The ratio of the current to the default field of view: zoomed to 45 from 90 gives 0.5. A
	// default near zero would make the division meaningless and gives 1.
	if (current == defaultFOV || defaultFOV < 0.001f)
		return 1.0f;
	return current / defaultFOV;
}

Vector CBasePlayer::GetEyePoint()
{
	Vector origin;
	QAngle angles;
	// A seat's eye placement wins over the player's own, so everything built on the eye point
	// follows the vehicle.
	if (SeatEyePlacement(origin, angles))
		return origin;
	return BaseClass::GetEyePoint();
}

void CBasePlayer::ComputeView(Vector &origin, QAngle &angles, float &fov)
{
	origin = GetEyePoint();
	angles = GetEyeOrientation();
	SmoothStairView(origin);
	ApplyViewRoll(angles);
	// Punch is added to the computed angles alone and is not written back, so it shakes the view
	// without turning the player's stored angles.
	angles.x += m_Local.m_vecPunchAngle.x;
	angles.y += m_Local.m_vecPunchAngle.y;
	angles.z += m_Local.m_vecPunchAngle.z;
	fov = static_cast<float>(CurrentFOV());
}

void CBasePlayer::ForceViewAngles(const QAngle &angles)
{
	pl.v_angle = angles;
	// Setting v_angle alone would not last, as the client sends its own angles; this has the
	// client take the new ones.
	pl.fixangle = FIXANGLE_ABSOLUTE;
}

void CBasePlayer::AssignViewEntity(CBaseEntity *entity)
{
	m_hViewEntity = entity;
	CBaseEntity *view = m_hViewEntity.Get();
	if (engine && GetEdict())
		engine->SetView(GetEdict(), view && view->GetEdict() ? view->GetEdict() : GetEdict());
}

void CBasePlayer::SetControlEnabled(bool enabled)
{
	if (enabled)
		RemoveEntityFlags(FL_FROZEN);
	else
		AddEntityFlags(FL_FROZEN);
}

void CBasePlayer::SetupVisibility(CBaseEntity *viewEntity, uint8 *, int)
{
	// Only a player seeing through its own eyes adds its eye point here; with another view entity
	// this adds nothing.
	if (viewEntity && viewEntity != this)
		return;
	engine->AddOriginToPVS(GetEyePoint());
}

void CPlayerLocalData::UpdateAreaBits(CBasePlayer *player, const uint8 *portalBits)
{
	uint8 areaBits[sizeof(m_chAreaBits)];
	engine->GetAreaBits(engine->GetArea(player->GetEyePoint()), areaBits, static_cast<int>(sizeof(areaBits)));
	for (size_t i = 0; i < sizeof(m_chAreaBits); ++i)
	{
		// Compared byte by byte, so only bytes that differ are marked for sending, each before it
		// is written.
		if (m_chAreaBits[i] != areaBits[i])
		{
			player->NoteNetworkVarChanged(&m_chAreaBits[i]);
			m_chAreaBits[i] = areaBits[i];
		}
	}
	for (size_t i = 0; i < sizeof(m_chAreaPortalBits); ++i)
	{
		// Without portal bits the stored ones are kept as they are.
		if (portalBits && m_chAreaPortalBits[i] != portalBits[i])
		{
			player->NoteNetworkVarChanged(&m_chAreaPortalBits[i]);
			m_chAreaPortalBits[i] = portalBits[i];
		}
	}
}

void CBasePlayer::AfterRestore()
{
	BaseClass::AfterRestore();
	// Goes through AssignViewEntity so that the engine is told of the restored view entity, not
	// just the handle.
	AssignViewEntity(m_hViewEntity.Get());
}

void CBasePlayer::ShowViewportPanel(const char *name, bool show, KeyValues *data)
{
	CSingleUserRecipientFilter filter(this);
	SendViewportPanel(filter, name, show, data);
}

void CBasePlayer::SendViewportPanel(CRecipientFilter &filter, const char *name, bool show, KeyValues *data)
{
	filter.UseReliableStream();
	UserMessageBegin(filter, "VGUIMenu");
	WriteString(name ? name : "");
	WRITE_BYTE(show ? 1 : 0);
	int count = 0;
	// The pairs are counted in a pass of their own because the count has to go out before them.
	// The client reads name, show byte, count and pairs in this order.
	for (KeyValues *key = data ? data->FirstValueChild() : nullptr; key; key = key->NextValueSibling())
		++count;
	WRITE_BYTE(count);
	for (KeyValues *key = data ? data->FirstValueChild() : nullptr; key; key = key->NextValueSibling())
	{
		WriteString(key->GetKeyNameText());
		WriteString(key->ReadString());
	}
	FinishUserMessage();
}

void CBasePlayer::StoreDefaultFieldOfView(int fov)
{
	// Zero asks for the game rules' default, or 90 when there are no rules yet.
	StoreNetworked(m_Local.m_iDefaultFOV, fov != 0 ? fov : (g_pGameRules ? g_pGameRules->DefaultFieldOfView() : 90));
}

void CBasePlayer::SetPhysicsFlag(int bits, bool set)
{
	if (set)
		m_afPhysicsFlags |= bits;
	else
		m_afPhysicsFlags &= ~bits;
}

void CBasePlayer::SetDrawn(bool visible)
{
	if (visible)
		AndEffects(~EF_NODRAW);
	else
		AddEffectFlags(EF_NODRAW);
}

bool CBasePlayer::StartObserving(int mode)
{
	// Keeps the view where it was: with the origin at height 0 and an offset of 64, the origin
	// becomes 64 and the offset 0. It is done on first entry only, because an observer may carry
	// an offset copied from its target and would be lifted by it again.
	if (!(m_afPhysicsFlags & PFLAG_OBSERVER))
	{
		SetAbsoluteOrigin(GetEyePoint());
		AssignViewOffset(Vector(0.0f, 0.0f, 0.0f));
	}
	SetPhysicsFlag(PFLAG_OBSERVER, true);
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->Holster();
	QueueSuitSentence(nullptr, false, 0.0f);

	AssignGroundEntity(nullptr);
	m_fFlags &= ~FL_DUCKING;
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);

	SetObserverModeTo(mode);
	ShowViewportPanel("specgui", true);

	// Replaces the whole set of hidden HUD bits instead of adding one, so bits left from a vehicle
	// or the flashlight rule are gone.
	StoreNetworked(m_Local.m_iHideHUD, kHideHudObserver);
	StoreTakeDamageMode(0);
	StoreHealth(1);
	if (m_lifeState != LIFE_DEAD)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DEAD;
	}
	pl.deadflag = true;
	return true;
}

void CBasePlayer::StopObserving()
{
	SetPhysicsFlag(PFLAG_OBSERVER, false);
	m_bForcedObserverMode = false;
	// The physics flag and the forced mark are cleared in any case; the panels are closed only
	// when a mode was really active. Move type, solidity and life state are left for the caller to
	// restore.
	if (m_iObserverMode == OBS_MODE_NONE)
		return;
	if (m_iObserverMode > OBS_MODE_DEATHCAM)
		m_iObserverLastMode = m_iObserverMode;
	m_iObserverMode = OBS_MODE_NONE;
	ShowViewportPanel("specmenu", false);
	ShowViewportPanel("specgui", false);
	ShowViewportPanel("overview", false);
}

bool CBasePlayer::SetObserverModeTo(int mode)
{
	if (mode < OBS_MODE_NONE || mode > OBS_MODE_ROAMING)
		return false;

	// Members of a playing team are held to the server's camera rule: asking for roaming gives
	// in-eye at mp_forcecamera 1 and the fixed camera at 2. Spectators are not restricted.
	if (TeamNumber() > TEAM_SPECTATOR && mode > OBS_MODE_FIXED)
	{
		if (mp_forcecamera.GetInt() == 1)
			mode = OBS_MODE_IN_EYE;
		else if (mp_forcecamera.GetInt() == 2)
			mode = OBS_MODE_FIXED;
	}

	// Remembered so that a forced change can later be undone by CheckObserverSettings.
	if (m_iObserverMode > OBS_MODE_DEATHCAM)
		m_iObserverLastMode = m_iObserverMode;
	m_iObserverMode = mode;

	switch (mode)
	{
	case OBS_MODE_IN_EYE:
	case OBS_MODE_CHASE:
		StoreMoveType(MOVETYPE_OBSERVER);
		break;
	case OBS_MODE_ROAMING:
		SetFieldOfView(this, 0, 0.0f);
		AssignViewOffset(Vector(0.0f, 0.0f, 0.0f));
		StoreMoveType(MOVETYPE_OBSERVER);
		break;
	default:
		SetFieldOfView(this, 0, 0.0f);
		AssignViewOffset(Vector(0.0f, 0.0f, 0.0f));
		StoreMoveType(0);
		break;
	}
	if (mode == OBS_MODE_IN_EYE || mode == OBS_MODE_CHASE || mode == OBS_MODE_ROAMING)
	{
		if (CBaseEntity *target = m_hObserverTarget.Get())
			SetSpectatedTarget(target);
	}
	// May change the mode once more through ForceObserverModeTo when there is nobody to watch, so
	// the mode after this call can differ from the one asked for.
	CheckObserverSettings();
	return true;
}

// True means that the command was recognised, even when the present mode or bad arguments made it
// do nothing.
bool CBasePlayer::ClientCommand(const char *command)
{
	if (!command)
		return false;
	const int argc = CommandArgc();

	if (!V_CompareNoCase(command, "spec_mode"))
	{
		int mode;
		if (argc < 2)
		{
			// Without a number the command steps on: fixed and in-eye go to chase, chase goes to
			// roaming, and roaming goes back to chase.
			if (m_iObserverMode < OBS_MODE_FIXED)
				mode = OBS_MODE_ROAMING;
			else if (m_iObserverMode == OBS_MODE_FIXED || m_iObserverMode == OBS_MODE_IN_EYE)
				mode = OBS_MODE_CHASE;
			else if (m_iObserverMode == OBS_MODE_CHASE)
				mode = OBS_MODE_ROAMING;
			else
				mode = OBS_MODE_CHASE;
		}
		else
		{
			mode = atoi(CommandArgv(1));
			if (mode != OBS_MODE_CHASE && mode != OBS_MODE_ROAMING)
				mode = OBS_MODE_CHASE;
		}
		// Not observing yet, so the choice is only remembered for later.
		if (m_iObserverMode < OBS_MODE_FIXED)
			m_iObserverLastMode = mode;
		else if (!SetObserverModeTo(mode))
		{
			UTIL_PrintToClient(this, HUD_PRINTCONSOLE, "#Spectator_Mode_Unkown");
			return true;
		}
		if (engine && GetEdict())
		{
			char text[32];
			snprintf(text, sizeof(text), "cl_spec_mode %d", mode);
			engine->ClientCommand(GetEdict(), text);
		}
		return true;
	}
	if (!V_CompareNoCase(command, "spec_next") || !V_CompareNoCase(command, "spec_prev"))
	{
		if (m_iObserverMode >= OBS_MODE_IN_EYE)
		{
			const bool reverse = !V_CompareNoCase(command, "spec_prev");
			if (CBaseEntity *target = NextSpectatedTarget(reverse))
				SetSpectatedTarget(target);
		}
		return true;
	}
	if (!V_CompareNoCase(command, "spec_player"))
	{
		if (m_iObserverMode > OBS_MODE_FIXED && argc == 2)
		{
			const char *word = CommandArgv(1);
			CBaseEntity *target =
				IsWholeNumber(word) ? UTIL_PlayerAtIndex(atoi(word)) : UTIL_PlayerByName(word);
			if (target && IsWatchableTarget(target))
				SetSpectatedTarget(target);
		}
		return true;
	}
	if (!V_CompareNoCase(command, "spec_goto"))
	{
		if ((m_iObserverMode == OBS_MODE_FIXED || m_iObserverMode == OBS_MODE_ROAMING) && argc == 6)
		{
			float values[5];
			bool finite = true;
			for (int i = 0; i < 5; ++i)
			{
				const double value = atof(CommandArgv(i + 1));
				// The range is checked before the cast: 1e39 is finite as a double but does not
				// fit a float. Once one value fails, finite stays false and the rest are stored as
				// 0.
				finite = finite && std::isfinite(value) && std::fabs(value) <= FLT_MAX;
				values[i] = finite ? static_cast<float>(value) : 0.0f;
			}
			// A number that is not finite would put the observer nowhere.
			if (finite)
				JumpToPosition(Vector(values[0], values[1], values[2]), QAngle(values[3], values[4], 0.0f));
			else
				UTIL_PrintToClient(this, HUD_PRINTCONSOLE, "spec_goto: the position and angles must be finite numbers\n");
		}
		return true;
	}
	return false;
}

// The one test for whom this observer may follow, shared by the target search, the setter and the
// upkeep. A player who died at 10.0 can be watched up to 13.0, and an observer outside the
// spectator team sees its own team only.
bool CBasePlayer::IsWatchableTarget(CBaseEntity *entity)
{
	CBasePlayer *player = ToBasePlayer(entity);
	if (!player || player == this)
		return false;
	if (player->m_fEffects & EF_NODRAW)
		return false;
	if (player->m_lifeState == ZYR_LIFE_RESPAWNABLE)
		return false;
	if ((player->m_lifeState == LIFE_DYING || player->m_lifeState == LIFE_DEAD) &&
		gpGlobals->m_flCurTime > player->m_flDeathTime + kWatchableAfterDeath)
		return false;
	if (TeamNumber() != TEAM_SPECTATOR && player->TeamNumber() != TeamNumber())
		return false;
	return true;
}

CBaseEntity *CBasePlayer::NextSpectatedTarget(bool reverse)
{
	const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	if (maxClients < 1)
		return nullptr;
	CBaseEntity *current = m_hObserverTarget.Get();
	int start = UTIL_EntityIndexOf(current ? current : this);
	if (start < 1 || start > maxClients)
		start = 1;
	const int step = reverse ? -1 : 1;
	int index = start;
	// Steps once through all player slots and wraps at both ends. With 4 slots and a start at 3
	// the order is 4, 1, 2, 3; the start comes last, so a sole watchable target is found again.
	for (int count = 0; count < maxClients; ++count)
	{
		index += step;
		if (index > maxClients)
			index = 1;
		else if (index < 1)
			index = maxClients;
		CBaseEntity *candidate = UTIL_PlayerAtIndex(index);
		if (candidate && IsWatchableTarget(candidate))
			return candidate;
	}
	return nullptr;
}

bool CBasePlayer::SetSpectatedTarget(CBaseEntity *target)
{
	if (!target || !IsWatchableTarget(target))
		return false;
	m_hObserverTarget = target;
	// Gives up the zoom first, so the field of view taken from the old target does not stay
	// behind.
	SetFieldOfView(this, 0, 0.0f);

	CBasePlayer *player = ToBasePlayer(target);
	if (m_iObserverMode == OBS_MODE_IN_EYE && player)
		SetFieldOfView(player, player->CurrentFOV(), 0.0f);
	else if (m_iObserverMode == OBS_MODE_ROAMING)
	{
		Vector forward;
		const QAngle angles = target->GetEyeOrientation();
		AnglesToVectors(angles, &forward, nullptr, nullptr);
		const Vector start = target->GetEyePoint();
		const Vector end = start - forward * kRoamingDistanceBehind;
		const CViewVectors *vectors = GameViewVectors();
		const Vector mins = vectors ? vectors->m_vDuckHullMin : Vector(-16, -16, 0);
		const Vector maxs = vectors ? vectors->m_vDuckHullMax : Vector(16, 16, 36);
		CTraceResult trace;
		// The ducking hull is swept back from the target's eyes, and the observer is placed where
		// it stops, so a wall closer than 64 units shortens the distance instead of being passed
		// through.
		UTIL_TraceHullIgnore(start, end, mins, maxs, MASK_PLAYERSOLID, target, COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
		JumpToPosition(trace.m_vecEnd, angles);
	}
	return true;
}

void CBasePlayer::CheckObserverSettings()
{
	if (m_bForcedObserverMode)
	{
		CBaseEntity *target = m_hObserverTarget.Get();
		if (!target || !IsWatchableTarget(target))
			target = NextSpectatedTarget(false);
		if (!target)
			return;
		// Cleared before the mode is set, because SetObserverModeTo calls this method again and
		// would otherwise come back into this branch.
		m_bForcedObserverMode = false;
		SetObserverModeTo(m_iObserverLastMode);
		SetSpectatedTarget(target);
	}

	if (m_iObserverLastMode < OBS_MODE_FIXED)
		m_iObserverLastMode = OBS_MODE_ROAMING;

	if (m_iObserverMode == OBS_MODE_IN_EYE || m_iObserverMode == OBS_MODE_CHASE)
	{
		CBaseEntity *target = m_hObserverTarget.Get();
		if (!target || !IsWatchableTarget(target))
		{
			if (CBaseEntity *next = NextSpectatedTarget(false))
				SetSpectatedTarget(next);
			else if (mp_forcecamera.GetInt() != 0)
			{
				ForceObserverModeTo(OBS_MODE_FIXED);
				m_hObserverTarget = nullptr;
			}
			else
				ForceObserverModeTo(OBS_MODE_ROAMING);
		}
	}

	if (m_iObserverMode == OBS_MODE_IN_EYE)
	{
		CBasePlayer *target = ToBasePlayer(m_hObserverTarget.Get());
		if (target)
		{
			if (target->CurrentFOV() != CurrentFOV())
				SetFieldOfView(target, target->CurrentFOV(), 0.0f);
			// Takes on the target's ground and duck state and its view offset, so the eye height
			// follows the target when it ducks.
			m_fFlags = (m_fFlags & ~(FL_ONGROUND | FL_DUCKING)) | (target->m_fFlags & (FL_ONGROUND | FL_DUCKING));
			if (target->m_vecViewOffset != m_vecViewOffset)
				AssignViewOffset(target->m_vecViewOffset);
		}
	}
}

void CBasePlayer::ForceObserverModeTo(int mode)
{
	if (m_iObserverMode == mode)
		return;
	const bool wasForced = m_bForcedObserverMode;
	const int lastMode = m_iObserverLastMode;
	SetObserverModeTo(mode);
	// Keeps the mode the player chose across several forced changes. Chase forced to fixed
	// remembers chase; a further forced change to roaming would remember fixed, so chase is put
	// back.
	if (wasForced)
		m_iObserverLastMode = lastMode;
	// Set last, since CheckObserverSettings runs inside SetObserverModeTo and acts on this mark.
	m_bForcedObserverMode = true;
}

void CBasePlayer::ObserverUseButton(bool pressed)
{
	CHLTVDirector *director = GetBroadcastDirector();
	if (!pressed || !director->HasBroadcastServer() || TeamNumber() != TEAM_SPECTATOR)
		return;
	const int index = EntityIndex();
	const int cameraMan = director->GetCameraMan();
	// Zero means that no one holds the camera. The button toggles: a free camera is taken, one's
	// own is given back, and another's is left alone.
	if (cameraMan == 0)
		director->AssignCameraMan(index);
	else if (cameraMan == index)
		director->AssignCameraMan(0);
	else
		UTIL_PrintToClient(this, HUD_PRINTTALK, "Camera in use by other player.");
}

int CBasePlayer::DecideTransmit(const CCheckTransmitInfo *info)
{
	// First, so that a player's own client keeps receiving it even when it is hidden or observing.
	if (info && EntityFromEdict(info->m_pClientEnt) == this)
		return FL_EDICT_ALWAYS;
	// The broadcast's camera man is always seen whole by the relay.
	if (info && EntityIndex() > 0 && GetBroadcastDirector()->GetCameraMan() == EntityIndex())
	{
		CBasePlayer *client = ToBasePlayer(EntityFromEdict(info->m_pClientEnt));
		if (client && client->GetPlayerState()->hltv)
		{
			// On the edict itself, not deferred to the update interval: the
			// relay gets every field now.
			if (ServerEdict *edict = GetEdict())
				edict->m_fStateFlags |= FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED;
			return FL_EDICT_ALWAYS;
		}
	}
	if (m_fEffects & EF_NODRAW)
		return FL_EDICT_DONTSEND;
	// With a death at 10.0 the observer is still sent up to 10.5, and then withheld from other
	// clients.
	if ((m_afPhysicsFlags & PFLAG_OBSERVER) && gpGlobals->m_flCurTime > m_flDeathTime + kObserverHiddenAfterDeath)
		return FL_EDICT_DONTSEND;
	return BaseClass::DecideTransmit(info);
}

int CBasePlayer::RecomputeTransmitState()
{
	// No fixed flags are set, as the answer differs between clients and DecideTransmit has to give
	// it for each.
	return SetEdictTransmitFlags(0);
}

void CBasePlayer::JumpToPosition(const Vector &origin, const QAngle &angles)
{
	SetAbsoluteOrigin(origin);
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	AssignLocalAngles(angles);
	// Entity angles and view angles are set together, so the model and the client's view agree
	// after the jump.
	pl.v_angle = angles;
	pl.fixangle = FIXANGLE_ABSOLUTE;
}
