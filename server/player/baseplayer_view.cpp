// What the player sees: the field of view and its zoom owner, forced view
// angles, the viewport panels opened on the client, and entering and
// leaving the observer modes.
#include "server/player/baseplayer.h"

#include "game_shared/util/recipientfilter.h"
#include "server/core/net/usermessages.h"
#include "server/game/gamerules.h"
#include "server/player/basecombatweapon.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"

ConVar mp_forcecamera("mp_forcecamera", "0", FCVAR_REPLICATED, "Restricts spectator modes for dead players");

namespace
{
const uint8 kLifeDead = 2;
const int kMoveTypeObserver = 10;
const int kSolidNotSolid = 0x4;
const int kHideHudObserver = 8;
const int SF_ZOOM_ALLOW_OVERRIDE = 1;
} // namespace

bool CBasePlayer::SetFieldOfView(CBaseEntity *requester, int fov, float rate)
{
	if (!requester)
		return false;
	CBaseEntity *owner = m_hZoomOwner.Get();
	if (owner && owner != requester)
	{
		const bool yields = owner->ClassnameMatches("env_zoom") && (owner->m_spawnflags & SF_ZOOM_ALLOW_OVERRIDE);
		if (!yields)
			return false;
	}
	m_hZoomOwner = fov != 0 ? requester : nullptr;
	m_Local.m_iFOV = fov;
	m_Local.m_flFOVRate = rate;
	return true;
}

int CBasePlayer::CurrentFOV() const
{
	return m_Local.m_iFOV != 0 ? m_Local.m_iFOV : DefaultFieldOfView();
}

void CBasePlayer::EyeAxes(Vector *forward, Vector *right, Vector *up)
{
	AnglesToVectors(GetEyeOrientation(), forward, right, up);
}

void CBasePlayer::EyePositionAndAxes(Vector *position, Vector *forward, Vector *right, Vector *up)
{
	if (position)
		*position = CBasePlayer::GetEyePoint();
	AnglesToVectors(GetEyeOrientation(), forward, right, up);
}

void CBasePlayer::ComputeView(Vector &origin, QAngle &angles, float &fov)
{
	origin = GetEyePoint();
	angles = GetEyeOrientation();
	angles.x += m_Local.m_vecPunchAngle.x;
	angles.y += m_Local.m_vecPunchAngle.y;
	angles.z += m_Local.m_vecPunchAngle.z;
	fov = static_cast<float>(CurrentFOV());
}

void CBasePlayer::ForceViewAngles(const QAngle &angles)
{
	pl.v_angle = angles;
	pl.fixangle = FIXANGLE_ABSOLUTE;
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

bool CBasePlayer::StartObserving(int mode)
{
	if (!(m_afPhysicsFlags & PFLAG_OBSERVER))
	{
		SetAbsoluteOrigin(GetEyePoint());
		AssignViewOffset(Vector(0.0f, 0.0f, 0.0f));
	}
	m_afPhysicsFlags |= PFLAG_OBSERVER;
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->Holster();
	QueueSuitSentence(nullptr, false, 0.0f);

	AssignGroundEntity(nullptr);
	m_fFlags &= ~FL_DUCKING;
	CollisionProp()->AddSolidFlags(kSolidNotSolid);

	SetObserverModeTo(mode);
	ShowViewportPanel("specgui", true);

	m_Local.m_iHideHUD = kHideHudObserver;
	StoreTakeDamageMode(0);
	StoreHealth(1);
	if (m_lifeState != kLifeDead)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = kLifeDead;
	}
	pl.deadflag = true;
	return true;
}

void CBasePlayer::StopObserving()
{
	m_afPhysicsFlags &= ~PFLAG_OBSERVER;
	m_bForcedObserverMode = false;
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

	if (TeamNumber() > 1 && mode > OBS_MODE_FIXED)
	{
		if (mp_forcecamera.GetInt() == 1)
			mode = OBS_MODE_IN_EYE;
		else if (mp_forcecamera.GetInt() == 2)
			mode = OBS_MODE_FIXED;
	}

	if (m_iObserverMode > OBS_MODE_DEATHCAM)
		m_iObserverLastMode = m_iObserverMode;
	m_iObserverMode = mode;

	switch (mode)
	{
	case OBS_MODE_IN_EYE:
	case OBS_MODE_CHASE:
		StoreMoveType(kMoveTypeObserver);
		break;
	case OBS_MODE_ROAMING:
		SetFieldOfView(this, 0, 0.0f);
		AssignViewOffset(Vector(0.0f, 0.0f, 0.0f));
		StoreMoveType(kMoveTypeObserver);
		break;
	default:
		SetFieldOfView(this, 0, 0.0f);
		AssignViewOffset(Vector(0.0f, 0.0f, 0.0f));
		StoreMoveType(0);
		break;
	}
	// Choosing and checking the watched target comes with the spectator
	// commands.
	return true;
}
