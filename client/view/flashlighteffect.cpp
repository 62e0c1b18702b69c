/*
 * Keeps one light per effect in step with the view vectors passed to UpdateLight, as either an
 * engine dynamic light or a shadow manager flashlight. UpdateLight does nothing until TurnOn has
 * run, and then picks the form from the console variable on each call. Each form releases the
 * other's light after setting up its own, so a switch takes effect within one update. The traces
 * share a filter that ignores players and view models, and m_flDistMod carries the pull-back
 * distance from one update to the next. TurnOff and the destructor both end in LightOff, which
 * releases whichever form is held.
 */
#include "client/view/flashlighteffect.h"

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "engine/contents.h"
#include "engine/idebugoverlay.h"
#include "engine/iefx.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/ivrenderview.h"
#include "game/icliententity.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

namespace
{
// The projected form needs this DirectX level or more.
constexpr int kProjectedFlashlightDXLevel = 70;

constexpr unsigned int kMaskPullBack = MASK_BLOCKLOS_AND_NPCS | CONTENTS_WINDOW;

// Declared ahead of its body because the variable below takes it as its change callback.
void NewFlashlightChanged(ConVar *var, const char *oldValue);
} // namespace

ConVar r_newflashlight("r_newflashlight", "1", FCVAR_CHEAT, "", NewFlashlightChanged);
static ConVar r_flashlightlockposition("r_flashlightlockposition", "0", FCVAR_CHEAT);
static ConVar r_flashlightfov("r_flashlightfov", "45.0", FCVAR_CHEAT);
static ConVar r_flashlightoffsetx("r_flashlightoffsetx", "10.0", FCVAR_CHEAT);
static ConVar r_flashlightoffsety("r_flashlightoffsety", "-20.0", FCVAR_CHEAT);
static ConVar r_flashlightoffsetz("r_flashlightoffsetz", "24.0", FCVAR_CHEAT);
static ConVar r_flashlightnear("r_flashlightnear", "1.0", FCVAR_CHEAT);
static ConVar r_flashlightfar("r_flashlightfar", "750.0", FCVAR_CHEAT);
static ConVar r_flashlightconstant("r_flashlightconstant", "0.0", FCVAR_CHEAT);
static ConVar r_flashlightlinear("r_flashlightlinear", "100.0", FCVAR_CHEAT);
static ConVar r_flashlightquadratic("r_flashlightquadratic", "0.0", FCVAR_CHEAT);
static ConVar r_flashlightvisualizetrace("r_flashlightvisualizetrace", "0", FCVAR_CHEAT);

namespace
{
// Hardware below the projected form's level keeps the dynamic-light form.
void CheckDXSupport()
{
	// Setting the variable to 0 can run the change callback, which comes back here; the test for a
	// nonzero value ends that second pass. Without an engine interface the variable is left as it
	// is.
	if (engine && engine->GetDXSupportLevel() < kProjectedFlashlightDXLevel && r_newflashlight.GetInt() != 0)
		r_newflashlight.SetIntValue(0);
}

void NewFlashlightChanged(ConVar *var, const char *oldValue)
{
	// Repeats the check on a change, so a user who sets the variable to 1 on hardware below the
	// level gets it put back to 0.
	CheckDXSupport();
}
} // namespace

// Passes over view models, players and debris.
class CTraceFilterSkipPlayerAndViewModel : public CTraceFilter
{
public:
	bool AcceptsEntity(IHandleEntity *handleEntity, int contentsMask) override;
};

bool CTraceFilterSkipPlayerAndViewModel::AcceptsEntity(IHandleEntity *handleEntity, int contentsMask)
{
	IClientUnknown *unknown = static_cast<IClientUnknown *>(handleEntity);
	C_BaseEntity *entity = unknown ? unknown->GetEntityObject() : nullptr;
	// A handle without an entity object still stops the trace.
	if (!entity)
		return true;
	// Every player is passed over, not just the one carrying the light, so the beam is neither
	// stopped nor pulled back by a player.
	if (dynamic_cast<C_BaseViewModel *>(entity) || dynamic_cast<C_BasePlayer *>(entity))
		return false;
	return entity->m_CollisionGroup != COLLISION_GROUP_DEBRIS &&
		   entity->m_CollisionGroup != COLLISION_GROUP_INTERACTIVE_DEBRIS;
}

CFlashlightEffect::CFlashlightEffect(int entityIndex) : m_nEntIndex(entityIndex)
{
	CheckDXSupport();
}

CFlashlightEffect::~CFlashlightEffect()
{
	LightOff();
}

void CFlashlightEffect::TurnOn()
{
	m_bIsOn = true;
	// Restarts the easing in UpdateProjectedLight, so a pull-back left from the last use does not
	// carry over.
	m_flDistMod = 1.0f;
}

void CFlashlightEffect::TurnOff()
{
	if (!m_bIsOn)
		return;
	m_bIsOn = false;
	LightOff();
}

void CFlashlightEffect::ForgetDynamicLight()
{
	// The key tells whether the light still belongs to this entity. If it has been given to
	// another, its lifetime is left alone and just the pointer is dropped.
	if (m_pPointLight && m_pPointLight->m_nKey == m_nEntIndex)
		m_pPointLight->m_flDie = Now();
	m_pPointLight = nullptr;
}

void CFlashlightEffect::LightOff()
{
	ForgetDynamicLight();
	if (m_FlashlightHandle != CLIENTSHADOW_INVALID_HANDLE)
	{
		ClientShadowMgr()->DestroyFlashlight(m_FlashlightHandle);
		m_FlashlightHandle = CLIENTSHADOW_INVALID_HANDLE;
	}
}

void CFlashlightEffect::UpdateLight(const Vector &position, const Vector &direction, const Vector &right,
	const Vector &up, int distance)
{
	if (!m_bIsOn)
		return;
	if (r_newflashlight.GetInt() != 0)
		UpdateProjectedLight(position, direction, right, up);
	else
		UpdateDynamicLight(position, direction, distance);
}

void CFlashlightEffect::UpdateDynamicLight(const Vector &position, const Vector &direction, int distance)
{
	// Allocates again when there is no light yet or the held one now carries another entity's key.
	// If none can be had, this update ends and the next one tries again.
	if (!m_pPointLight || m_pPointLight->m_nKey != m_nEntIndex)
	{
		m_pPointLight = effects ? effects->AllocateDynamicLight(m_nEntIndex) : nullptr;
		if (!m_pPointLight)
			return;
		m_pPointLight->m_nFlags = 0;
		m_pPointLight->m_flRadius = 80.0f;
	}
	m_pPointLight->m_vecDirection = direction;

	CTraceFilterSkipPlayerAndViewModel filter;
	CTraceResult trace;
	UTIL_TraceLineFilter(position, position + direction * static_cast<float>(distance), MASK_ALL, &filter, &trace);
	m_pPointLight->m_vecOrigin = trace.m_vecEnd;

	// Full brightness up to 500 units, then falling with the square of the
	// distance.
	const float reach = static_cast<float>(distance) * trace.m_flFraction;
	// With a distance of 1000 and nothing hit, reach is 1000, falloff is 0.5 and level is 0.25 *
	// 255, cut to 63. The lower branch also keeps a reach of 0 out of the division.
	const float falloff = reach < 500.0f ? 1.0f : 500.0f / reach;
	const unsigned char level = static_cast<unsigned char>(falloff * falloff * 255.0f);
	m_pPointLight->m_flRadius = 80.0f;
	m_pPointLight->m_Red = m_pPointLight->m_Green = m_pPointLight->m_Blue = level;
	m_pPointLight->m_Exponent = 0;
	// The lifetime is renewed on each update, so the light dies by itself 0.2 seconds after the
	// updates stop.
	m_pPointLight->m_flDie = Now() + 0.2f;
	if (render)
		render->TouchLight(m_pPointLight);

	// A projected light left from before a change of "r_newflashlight" would otherwise shine along
	// with the dynamic one.
	if (m_FlashlightHandle != CLIENTSHADOW_INVALID_HANDLE)
	{
		ClientShadowMgr()->DestroyFlashlight(m_FlashlightHandle);
		m_FlashlightHandle = CLIENTSHADOW_INVALID_HANDLE;
	}
}

void CFlashlightEffect::ApplyLightState(const FlashlightState &state, bool move)
{
	CClientShadowMgr *mgr = ClientShadowMgr();
	// The first call creates the light from the state whatever move says. Later calls with move
	// false leave the stored state untouched, yet the texture is still projected again.
	if (m_FlashlightHandle == CLIENTSHADOW_INVALID_HANDLE)
		m_FlashlightHandle = mgr->CreateFlashlight(state);
	else if (move)
		mgr->UpdateFlashlightState(m_FlashlightHandle, state);
	mgr->UpdateProjectedTexture(m_FlashlightHandle, true);
}

void CFlashlightEffect::UpdateProjectedLight(const Vector &position, const Vector &direction, const Vector &right,
	const Vector &up)
{
	static const Vector s_Mins(-4.0f, -4.0f, -4.0f);
	static const Vector s_Maxs(4.0f, 4.0f, 4.0f);
	CTraceFilterSkipPlayerAndViewModel filter;

	// The light hangs below the eye unless something is in the way.
	Vector origin = position + up * r_flashlightoffsety.GetFloat();
	CTraceResult trace;
	// The default offset of -20 puts the light 20 units under the eye. The sweep uses an 8-unit
	// cube, and any hit on the way puts the origin back at the eye.
	UTIL_TraceHullFilter(position, origin, s_Mins, s_Maxs, MASK_SOLID_BASE, &filter, &trace);
	if (trace.m_flFraction != 1.0f)
		origin = position;

	// Pulled back from a wall ahead, never into one behind.
	CTraceResult ahead;
	UTIL_TraceHullFilter(origin, position + direction * r_flashlightfar.GetFloat(), s_Mins, s_Maxs, kMaskPullBack,
		&filter, &ahead);
	CTraceResult behind;
	UTIL_TraceHullFilter(origin, position - direction * 128.0f, s_Mins, s_Maxs, kMaskPullBack, &filter, &behind);

	// A wall 28 units ahead gives a target of 100, and one beyond 128 gives 0. Each update covers
	// 30 percent of the remaining gap, so a pull-back of 1 becomes 1 + 99 * 0.3 = 30.7, which
	// avoids a jump when a wall comes near.
	const float a = (ahead.m_vecEnd - origin).Length();
	const float target = a <= 128.0f ? 128.0f - a : 0.0f;
	m_flDistMod += (target - m_flDistMod) * 0.3f;
	const float b = (behind.m_vecEnd - origin).Length();
	if (b < m_flDistMod)
		m_flDistMod = b;

	// Aiming at the trace's end makes the beam from the lowered origin meet the line of sight
	// there. If the trace ends where it began there is no vector to normalize, so the view
	// direction stands in.
	Vector aim = ahead.m_vecEnd - origin;
	if (aim.x == 0.0f && aim.y == 0.0f && aim.z == 0.0f)
		aim = direction;
	else
		VectorNormalize(aim);
	const Vector lightOrigin = origin - aim * m_flDistMod;

	if (r_flashlightvisualizetrace.GetInt() != 0 && debugoverlay)
	{
		debugoverlay->AddBoxOverlay(ahead.m_vecEnd, s_Mins, s_Maxs, QAngle(0.0f, 0.0f, 0.0f), 0, 0, 255, 16, 0.0f);
		debugoverlay->AddLineOverlay(lightOrigin, ahead.m_vecEnd, 255, 0, 0, false, 0.0f);
	}

	FlashlightState state;
	state.m_vecLightDirection = aim;
	state.m_vecLightOrigin = lightOrigin;
	state.m_NearZ = r_flashlightnear.GetFloat();
	state.m_FarZ = r_flashlightfar.GetFloat();
	state.m_fHorizontalFOVDegrees = r_flashlightfov.GetFloat();
	state.m_fVerticalFOVDegrees = r_flashlightfov.GetFloat();
	state.m_fQuadraticAtten = r_flashlightquadratic.GetFloat();
	state.m_fLinearAtten = r_flashlightlinear.GetFloat();
	state.m_fConstantAtten = r_flashlightconstant.GetFloat();
	state.m_Color[0] = state.m_Color[1] = state.m_Color[2] = 1.0f;
	// With "r_flashlightlockposition" set, an existing light keeps its last state, which lets it
	// be looked at from elsewhere.
	ApplyLightState(state, r_flashlightlockposition.GetInt() == 0);

	ForgetDynamicLight();
}

CHeadlightEffect::CHeadlightEffect() : CFlashlightEffect(0)
{
}

CHeadlightEffect::~CHeadlightEffect() = default;

void CHeadlightEffect::UpdateLight(const Vector &position, const Vector &direction, const Vector &right,
	const Vector &up, int distance)
{
	if (!m_bIsOn)
		return;
	CTraceFilterSkipPlayerAndViewModel filter;
	CTraceResult trace;
	// The vectors are added at the lengths the caller gave them, so they set the lamp's offset
	// from position. A hit on the way stops the lamp at the obstacle.
	UTIL_TraceLineFilter(position, position + right + up + direction, MASK_ALL, &filter, &trace);

	FlashlightState state;
	state.m_vecLightDirection = direction;
	// Normalized in the state's copy, since the length of direction has already served as an
	// offset.
	VectorNormalize(state.m_vecLightDirection);
	state.m_vecLightOrigin = trace.m_vecEnd;
	state.m_NearZ = r_flashlightnear.GetFloat();
	state.m_FarZ = r_flashlightfar.GetFloat();
	state.m_fHorizontalFOVDegrees = 90.0f;
	state.m_fVerticalFOVDegrees = 75.0f;
	state.m_fQuadraticAtten = 0.0f;
	state.m_fLinearAtten = 0.0f;
	state.m_fConstantAtten = 1.0f;
	state.m_Color[0] = state.m_Color[1] = state.m_Color[2] = 1.0f;
	ApplyLightState(state, true);
}
