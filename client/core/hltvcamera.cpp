// C_HLTVCamera: the broadcast relay's spectator camera.
#include "client/core/hltvcamera.h"

#include <cstring>
#include <strings.h>

#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hudtextmessage.h"
#include "client/input/prediction.h"
#include "client/menus/iviewport.h"
#include "client/menus/overlaytext.h"
#include "client/player/baseplayer.h"
#include "engine/contents.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/vgui/ilocalize.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "game_shared/player/viewvectors.h"
#include "panels/controls.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

// Works out what a relay spectator sees. Game events and viewer commands set the mode, targets and
// chase settings, and ComputeView turns these into a view by mode: 2 fixed, 3 in eye, 4 chase, 5
// roaming. A camera man who resolves to a player overrides the mode. The last view stays in the
// members, so angles can be eased from frame to frame; a last angle time of zero or less makes the
// next easing snap. Initialise has to run first, as it sets the defaults and starts the events.
ConVar spec_autodirector("spec_autodirector", "1", FCVAR_CLIENTDLL, "Auto-director chooses best view modes while spectating");

namespace
{
// The hull swept by the chase trace, a cube 12 units wide, so that the camera's centre stops about
// 6 units short of a flat wall.
const Vector kCameraBoxMins(-6.0f, -6.0f, -6.0f);
const Vector kCameraBoxMaxs(6.0f, 6.0f, 6.0f);
// The wide text buffer of a message that is no localisation token, in bytes.
const int kMessageBufferBytes = 2048;

bool WatchingRelay()
{
	return engine && engine->IsHLTV();
}

float RealTime()
{
	return gpGlobals ? gpGlobals->m_flRealTime : 0.0f;
}

int MaxClients()
{
	return gpGlobals ? gpGlobals->m_nMaxClients : 0;
}

C_BaseEntity *EntityAt(int index)
{
	// Index 0 is refused like a negative one, so a target field of 0 reads as no target.
	return cl_entitylist && index > 0 ? cl_entitylist->GetEntityAtIndex(index) : nullptr;
}

float VarFloat(const char *name, float fallback)
{
	const ConVar *var = g_pCVar ? g_pCVar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : fallback;
}

// The game rules' eye offset for a target: dead, ducked or standing.
Vector EyeOffset(C_BaseEntity *target)
{
	const CViewVectors *vectors = C_BasePlayer::GameViewVectors();
	if (!vectors)
		return Vector(0.0f, 0.0f, 0.0f);
	// Death is tested before ducking: a target that died ducked gets the dead view height.
	if (!target->IsAlive())
		return vectors->m_vDeadViewHeight;
	return (target->m_fFlags & FL_DUCKING) ? vectors->m_vDuckView : vectors->m_vView;
}

QAngle AnglesOf(const Vector &direction)
{
	QAngle angles;
	DirectionToAngles(direction, angles);
	return angles;
}
} // namespace

void C_HLTVCamera::Initialise()
{
	if (gameeventmanager)
	{
		// Each name has its branch in FireGameEvent; a new event needs both.
		for (const char *name : {"game_newmap", "hltv_cameraman", "hltv_fixed", "hltv_chase", "hltv_message"})
			gameeventmanager->AddListener(this, name, false);
	}
	ResetState();
}

void C_HLTVCamera::Shutdown()
{
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

void C_HLTVCamera::ResetState()
{
	m_iMode = 2;
	m_iCameraManIndex = 0;
	m_vecViewOrigin.Init(0.0f, 0.0f, 0.0f);
	m_angViewAngles.Init(0.0f, 0.0f, 0.0f);
	m_angChaseOffset.Init(0.0f, 0.0f, 0.0f);
	m_iPrimaryTarget = 0;
	m_iSecondaryTarget = 0;
	m_flViewFOV = 90.0f;
	m_flHeightOffset = 0.0f;
	m_flChaseDistance = 96.0f;
	// Equal to the chase distance, so the first chase view need not back away slowly from the
	// target.
	m_flCurrentDistance = 96.0f;
	m_flOrbitTheta = 0.0f;
	m_flOrbitPhi = 0.0f;
	m_flAngleInertia = 3.0f;
	m_bFirstPersonChase = false;
}

int C_HLTVCamera::GetEffectiveMode()
{
	C_BasePlayer *cameraMan = m_iCameraManIndex > 0 ? GetClientPlayerByIndex(m_iCameraManIndex) : nullptr;
	if (!cameraMan)
		return m_iMode;
	// The local player's mode is this camera's: its own field then, or the
	// two would ask each other for ever.
	return cameraMan->IsLocalPlayer() ? cameraMan->m_iObserverMode : cameraMan->GetObserverModeValue();
}

void C_HLTVCamera::ToggleFirstPersonChase()
{
	// With the director off, later "hltv_chase" events follow m_bFirstPersonChase instead of their
	// own "ineye" value, so the viewer's choice lasts.
	spec_autodirector.SetIntValue(0);
	m_bFirstPersonChase = !m_bFirstPersonChase;
	m_iMode = m_bFirstPersonChase ? 3 : 4;
}

C_BaseEntity *C_HLTVCamera::CurrentTarget()
{
	if (C_BasePlayer *cameraMan = m_iCameraManIndex > 0 ? GetClientPlayerByIndex(m_iCameraManIndex) : nullptr)
	{
		// The local player's own fields are read below for the same reason as in GetEffectiveMode.
		// Roaming, mode 5, has no target.
		if (!cameraMan->IsLocalPlayer())
			return cameraMan->GetSpectatedTarget();
		return cameraMan->m_iObserverMode == 5 ? nullptr : ResolveClientHandle(cameraMan->m_hObserverTarget);
	}
	return m_iPrimaryTarget > 0 ? EntityAt(m_iPrimaryTarget) : nullptr;
}

C_BaseEntity *C_HLTVCamera::CameraManEntity()
{
	return EntityAt(m_iCameraManIndex);
}

void C_HLTVCamera::ComputeView(Vector &origin, QAngle &angles, float &fov)
{
	// A camera man shows his own view, his view models placed at it.
	if (C_BasePlayer *cameraMan = m_iCameraManIndex > 0 ? GetClientPlayerByIndex(m_iCameraManIndex) : nullptr)
	{
		// The planes are needed for the call only; the caller of this camera does not get them.
		float zNear = 0.0f, zFar = 0.0f;
		cameraMan->ComputeView(origin, angles, zNear, zFar, fov);
		cameraMan->PlaceViewModels(origin, angles);
		return;
	}
	switch (m_iMode)
	{
	case 2:
		ComputeFixedView(origin, angles, fov);
		break;
	case 3:
		ComputeInEyeView(origin, angles, fov);
		break;
	case 4:
		ComputeChaseView(origin, angles, fov);
		break;
	case 5:
		ComputeRoamingView(origin, angles, fov);
		break;
	default:
		break;
	}
}

void C_HLTVCamera::ComputeRoamingView(Vector &origin, QAngle &angles, float &fov)
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (!local)
		return;
	// Kept in the members as well as returned, so a change to fixed mode starts from where the
	// viewer was.
	m_vecViewOrigin = local->GetEyePoint();
	m_angViewAngles = local->GetEyeOrientation();
	m_flViewFOV = local->CurrentFOV();
	origin = m_vecViewOrigin;
	angles = m_angViewAngles;
	fov = m_flViewFOV;
}

void C_HLTVCamera::ComputeFixedView(Vector &origin, QAngle &angles, float &fov)
{
	// The angles eased in the previous frame.
	origin = m_vecViewOrigin;
	angles = m_angViewAngles;
	fov = m_flViewFOV;
	C_BaseEntity *target = m_iPrimaryTarget > 0 ? EntityAt(m_iPrimaryTarget) : nullptr;
	if (!target)
		return;
	const CViewVectors *vectors = C_BasePlayer::GameViewVectors();
	// The standing eye height serves for a ducked or dead target too, unlike EyeOffset, so the aim
	// does not drop when the target crouches.
	const Vector aim = target->GetAbsoluteOrigin() + (vectors ? vectors->m_vView : Vector(0.0f, 0.0f, 0.0f));
	EaseViewAngles(AnglesOf(aim - m_vecViewOrigin));
}

void C_HLTVCamera::ComputeInEyeView(Vector &origin, QAngle &angles, float &fov)
{
	C_BasePlayer *target = GetClientPlayerByIndex(m_iPrimaryTarget);
	if (!target)
		return;
	if (!target->IsAlive())
	{
		// m_iMode stays 3, so the in-eye view comes back by itself once the target is alive again.
		ComputeChaseView(origin, angles, fov);
		return;
	}
	m_angViewAngles = target->GetEyeOrientation();
	const CViewVectors *vectors = C_BasePlayer::GameViewVectors();
	m_vecViewOrigin = target->GetAbsoluteOrigin();
	if (vectors)
		m_vecViewOrigin += (target->m_fFlags & FL_DUCKING) ? vectors->m_vDuckView : vectors->m_vView;
	m_flViewFOV = target->CurrentFOV();
	origin = m_vecViewOrigin;
	angles = m_angViewAngles;
	fov = m_flViewFOV;
	// The target's hands are seen through his eyes.
	target->PlaceViewModels(origin, angles);
	if (C_BaseEntity *viewModel = target->ViewModel(0))
		viewModel->RefreshVisibility();
}

void C_HLTVCamera::ComputeChaseView(Vector &origin, QAngle &angles, float &fov)
{
	if (m_iPrimaryTarget <= 0)
		return;
	C_BaseEntity *target = nullptr;
	// ComputeView never gets here with a camera man, as it returns his own view first. This branch
	// serves ChangeTarget, which calls this function directly while the effective mode is roaming.
	if (C_BasePlayer *cameraMan = m_iCameraManIndex > 0 ? GetClientPlayerByIndex(m_iCameraManIndex) : nullptr)
		target = cameraMan->GetSpectatedTarget();
	else
		target = EntityAt(m_iPrimaryTarget);
	// A living dormant target gets no updates, so its position may be stale and the view is left
	// as given. A dead one is still shown.
	if (!target || (target->IsAlive() && target->IsDormantNow()))
		return;
	Vector aim = target->GetDrawOrigin() + EyeOffset(target);

	const bool director = spec_autodirector.GetInt() != 0;
	C_BaseEntity *second = nullptr;
	if (director && m_iSecondaryTarget > 0 && m_iSecondaryTarget != m_iPrimaryTarget)
	{
		second = EntityAt(m_iSecondaryTarget);
		if (second && second->IsAlive() && second->IsDormantNow())
			second = nullptr;
	}
	const Vector secondAim = second ? second->GetDrawOrigin() + EyeOffset(second) : Vector(0.0f, 0.0f, 0.0f);

	// With two targets the camera sits behind the first, looking along the line to the second.
	// With one it sits level behind the target, at the target's own yaw.
	QAngle base = second ? AnglesOf(secondAim - aim) : QAngle(0.0f, target->GetEyeOrientation().y, 0.0f);
	base.z = 0.0f;
	if (director)
	{
		// Positive pitch looks down and so lifts the camera: for a dead target at distance 96, 15
		// degrees puts it about 25 units above the aim point.
		base.x += target->IsAlive() ? m_flOrbitPhi : 15.0f;
		base.y += m_flOrbitTheta;
	}
	// The chase offsets go into the placement but not into base, which the view angles are taken
	// from below.
	const QAngle placement(base.x + m_angChaseOffset.x, base.y + m_angChaseOffset.y, base.z + m_angChaseOffset.z);
	Vector forward;
	AnglesToVectors(placement, &forward, nullptr, nullptr);
	VectorNormalize(forward);
	const Vector ideal = aim - forward * m_flChaseDistance;
	aim.z += m_flHeightOffset;

	CTraceResult trace;
	C_BaseEntity::PushAbsoluteRecomputeState(false);
	UTIL_TraceHullIgnore(aim, ideal, kCameraBoxMins, kCameraBoxMaxs, MASK_SOLID_BASE, target, 0, &trace);
	C_BaseEntity::PopAbsoluteRecomputeState();
	const float reached = (trace.m_vecEnd - aim).Length();

	// The camera backs away by at most 32 units a second.
	const float allowed = m_flCurrentDistance + FrameTime() * 32.0f;
	// Replaced below when the trace ends nearer, so the camera closes in at once but backs out
	// slowly. From 48 units and a frame of 0.02 seconds, allowed is 48.64: a trace reaching 96
	// puts the camera 48.64 away, one reaching 30 puts it at 30.
	m_flCurrentDistance = allowed;
	Vector camera;
	if (reached > allowed)
		camera = aim - forward * allowed;
	else
	{
		if (reached < 48.0f && director)
		{
			// Close to an obstacle the offsets drift away from it.
			if (m_flOrbitPhi > 0.0f && m_angChaseOffset.y > -180.0f)
				m_angChaseOffset.y -= 45.0f * FrameTime();
			else if (m_angChaseOffset.y < 180.0f)
				m_angChaseOffset.y += 45.0f * FrameTime();
			// More pitch raises the camera over the obstacle. The offsets do not drift back; they
			// last until ChangeTarget or ResetState clears them.
			if (m_angChaseOffset.x < 45.0f)
				m_angChaseOffset.x += 15.0f * FrameTime();
		}
		m_flCurrentDistance = reached;
		camera = trace.m_vecEnd;
	}

	if (m_iSecondaryTarget <= 0 || !director)
		SetViewAnglesDirect(base);
	else
	{
		// Also reached when a second target is set but unusable, such as a dormant one. The yaw
		// then eases round to the first target's facing instead of jumping.
		QAngle wanted = base;
		// Aiming at the midpoint between the two keeps both in view.
		if (second)
			wanted.y = AnglesOf((aim + secondAim) * 0.5f - camera).y;
		// Wrapping must come before the clamp: a pitch of 350 means -10, but unwrapped it would be
		// clamped to 60 and look steeply down.
		WrapAnglesOnce(wanted);
		wanted.x = wanted.x < -60.0f ? -60.0f : (wanted.x > 60.0f ? 60.0f : wanted.x);
		EaseViewAngles(wanted);
	}
	m_vecViewOrigin = camera;
	origin = camera;
	angles = m_angViewAngles;
}

void C_HLTVCamera::EaseViewAngles(const QAngle &wanted)
{
	if (m_flLastAngleTime <= 0.0f)
		m_angViewAngles = wanted;
	else
	{
		// The share of the remaining turn made this frame. With inertia 3 and 0.02 seconds since
		// the last call it is 0.06; from a third of a second on it is 1 and the turn is completed.
		// The floor of 0.01 keeps the view turning when the clock has not moved.
		float f = (RealTime() - m_flLastAngleTime) * m_flAngleInertia;
		f = f > 1.0f ? 1.0f : (f < 0.01f ? 0.01f : f);
		QAngle eased;
		AnglesSlerp(m_angViewAngles, wanted, f, eased);
		m_angViewAngles = eased;
	}
	m_flLastAngleTime = RealTime();
}

void C_HLTVCamera::SetViewAnglesDirect(const QAngle &angles)
{
	m_angViewAngles = angles;
	WrapAnglesOnce(m_angViewAngles);
	// Marks the angles as current, so a following EaseViewAngles turns on from them instead of
	// snapping.
	m_flLastAngleTime = RealTime();
}

void C_HLTVCamera::ChangeTarget(int index)
{
	// A repeated event for the same target must not restart the distance, the offsets or the
	// easing.
	if (index == m_iPrimaryTarget)
		return;
	m_iPrimaryTarget = index;
	const int mode = GetEffectiveMode();
	if (mode == 5 && prediction)
	{
		Vector origin(0.0f, 0.0f, 0.0f);
		QAngle angles(0.0f, 0.0f, 0.0f);
		float fov = 90.0f;
		// Puts the roaming viewer where a chase camera on the new target would stand. It reads
		// m_iPrimaryTarget, which is why that is set first.
		ComputeChaseView(origin, angles, fov);
		prediction->SetViewPosition(origin);
		prediction->SetViewDirection(angles);
	}
	else if (mode == 4 && prediction)
	{
		if (C_BaseEntity *entity = EntityAt(index))
			prediction->SetViewDirection(entity->GetEyeOrientation());
	}
	m_angChaseOffset.Init(0.0f, 0.0f, 0.0f);
	// A new target is seen from the full distance at once, and the -1 below makes the next easing
	// snap rather than sweep over from the old target.
	m_flCurrentDistance = m_flChaseDistance;
	m_flLastAngleTime = -1.0f;
}

void C_HLTVCamera::CycleTarget(bool backwards)
{
	const int maxClients = MaxClients();
	int start = m_iPrimaryTarget;
	if (start <= 0 || start > maxClients)
		start = 1;
	int c = start;
	// Steps before testing, so the starting slot is tried last. With 32 slots, 33 wraps to 1 and 0
	// wraps to 32. With no slots a backward step yields 0 for ever and never meets the start of 1,
	// so the test of maxClients is what ends the loop.
	do
	{
		c += backwards ? -1 : 1;
		if (c <= 0)
			c = maxClients;
		else if (c > maxClients)
			c = 1;
		C_BasePlayer *player = GetClientPlayerByIndex(c);
		if (player && player->GetObserverModeValue() == 0)
			break;
	} while (c != start && maxClients > 0);
	ChangeTarget(c);
}

void C_HLTVCamera::TargetPlayerNamed(const char *name)
{
	if (!name)
		return;
	for (int index = 1; index <= MaxClients(); ++index)
	{
		C_BasePlayer *player = GetClientPlayerByIndex(index);
		// An observing player matches only in the spectator team; one who is observing from
		// another team is passed over.
		if (player && strcasecmp(player->PlayerName(), name) == 0 &&
			(player->GetObserverModeValue() == 0 || player->m_iTeamNum == TEAM_SPECTATOR))
		{
			ChangeTarget(index);
			return;
		}
	}
}

void C_HLTVCamera::ApplyCommand(CUserCmd *cmd)
{
	if (!cmd || !engine || !engine->IsPlayingDemo() || !engine->IsHLTV() || !prediction)
		return;
	Vector position;
	prediction->GetViewPosition(position);
	float speed = VarFloat("sv_specspeed", 3.0f);
	// Taken before the speed key halves the speed, so the key does not lower the cap. With the
	// fallbacks the cap is 960: a forward move of 400 gives 1200 and is cut to 960, or 600 with
	// the key held.
	const float limit = speed * VarFloat("sv_maxspeed", 320.0f);
	if (cmd->buttons & IN_SPEED)
		speed *= 0.5f;
	Vector forward, right, up;
	AnglesToVectors(cmd->viewangles, &forward, &right, &up);
	VectorNormalize(forward);
	VectorNormalize(right);
	Vector velocity = forward * (speed * cmd->forwardmove) + right * (speed * cmd->sidemove) +
					  Vector(0.0f, 0.0f, speed * cmd->upmove);
	const float length = velocity.Length();
	if (length > limit && length > 0.0f)
		velocity = velocity * (limit / length);
	// One tick's worth of movement, with no trace, so the view flies through walls.
	prediction->SetViewPosition(position + velocity * (gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.0f));
}

void C_HLTVCamera::ShowMessage(const char *text)
{
	// A "#name" of the engine's title table becomes the title's text; then a
	// localisation token's text, else the text itself made wide: either way
	// within the buffer (the text comes from the relay).
	if (g_pHudTextMessage)
		text = g_pHudTextMessage->LookupTitleText(text);
	// Clearing the whole buffer ends the text: the copies below stop one element short and write
	// no terminator.
	memset(m_szCenterText, 0, sizeof(m_szCenterText));
	vgui::ILocalize *localize = vgui::LocalizeService();
	const char16_t *found = localize && text[0] ? localize->Find(text) : nullptr;
	const int capacity = static_cast<int>(sizeof(m_szCenterText) / sizeof(m_szCenterText[0])) - 1;
	if (found)
	{
		int n = 0;
		for (; n < capacity && found[n]; ++n)
			m_szCenterText[n] = found[n];
	}
	else if (localize)
		localize->ConvertANSIToUnicode(text, m_szCenterText, kMessageBufferBytes);
	else
	{
		// The cast stops a byte above 127 from being sign-extended where char is signed: 0xE9
		// becomes U+00E9, not U+FFE9.
		for (int n = 0; n < capacity && text[n]; ++n)
			m_szCenterText[n] = static_cast<unsigned char>(text[n]);
	}
	for (char16_t &c : m_szCenterText)
	{
		if (c == u'\r')
			c = u'\n';
	}
	if (g_pCenterPrint)
		g_pCenterPrint->PrintWide(m_szCenterText);
}

void C_HLTVCamera::FireGameEvent(IGameEvent *event)
{
	if (!event || !WatchingRelay())
		return;
	const char *name = event->GetName();
	if (!strcmp(name, "game_newmap"))
	{
		ResetState();
		if (IViewPort *viewport = g_pViewPort)
		{
			if (engine->IsPlayingDemo())
			{
				viewport->ShowPanelByName("specmenu", true);
				// Has to follow ResetState, which puts the mode back to fixed.
				m_iMode = 5;
			}
			else
				viewport->ShowPanelByName("specgui", true);
		}
	}
	else if (!strcmp(name, "hltv_message"))
		ShowMessage(event->GetString("text", ""));
	else if (!strcmp(name, "hltv_cameraman"))
	{
		// Comes before the index is stored, since the reset clears it.
		ResetState();
		m_iMode = 5;
		m_iCameraManIndex = event->GetInt("index", 0);
	}
	else if (!strcmp(name, "hltv_fixed"))
	{
		if (m_iMode != 2)
		{
			m_iMode = 2;
			m_flViewFOV = event->GetFloat("fov", 0.0f);
		}
		// Cleared before ChangeTarget, which would otherwise act on the camera man's mode.
		m_iCameraManIndex = 0;
		m_vecViewOrigin.Init(static_cast<float>(event->GetInt("posx", 0)), static_cast<float>(event->GetInt("posy", 0)),
			static_cast<float>(event->GetInt("posz", 0)));
		const QAngle wanted(static_cast<float>(event->GetInt("theta", 0)), static_cast<float>(event->GetInt("phi", 0)),
			0.0f);
		const int target = event->GetInt("target", 0);
		ChangeTarget(target);
		// ChangeTarget does nothing for an unchanged target, so the snap is asked for here as
		// well. Without a target the event's own angles hold.
		if (target)
			m_flLastAngleTime = -1.0f;
		else
			SetViewAnglesDirect(wanted);
	}
	else if (!strcmp(name, "hltv_chase"))
	{
		const bool inEye = spec_autodirector.GetInt() != 0 ? event->GetInt("ineye", 0) != 0 : m_bFirstPersonChase;
		m_iMode = inEye ? 3 : 4;
		m_iCameraManIndex = 0;
		m_iSecondaryTarget = event->GetInt("target2", 0);
		// A key missing from the event keeps the present value, here and in the next three reads.
		m_flChaseDistance = event->GetFloat("distance", m_flChaseDistance);
		m_flHeightOffset = event->GetFloat("offset", m_flHeightOffset);
		m_flOrbitTheta = event->GetFloat("theta", m_flOrbitTheta);
		m_flOrbitPhi = event->GetFloat("phi", m_flOrbitPhi);
		m_flViewFOV = 90.0f;
		// The event counts in tenths: the default of 30 gives a rate of 3.
		m_flAngleInertia = event->GetFloat("inertia", 30.0f) * 0.1f;
		if (m_flAngleInertia <= 0.0f)
			m_flAngleInertia = 3.0f;
		// Comes last, because ChangeTarget uses the mode and chase distance set above. If the
		// target is unchanged, a longer distance is reached gradually, at 32 units a second.
		ChangeTarget(event->GetInt("target1", 0));
	}
}

// Static storage also gives m_flLastAngleTime its first 0, which ResetState does not set, so the
// first easing snaps.
C_HLTVCamera *GetBroadcastCamera()
{
	// Zero-filled until Initialise.
	static C_HLTVCamera s_Camera;
	return &s_Camera;
}
