/*
 * Builds a light cone from two helper entities, a beam and its end, and keeps them in line with
 * the spotlight's facing. Unparented spotlights create and place the pair straight from activation
 * or the inputs, while parented ones leave that to a repeating think that compares the on state
 * with what exists. Both paths trace for the landing point, store the length in
 * m_flSpotlightCurLength and finish in UpdateRender, which derives fade, width and light scale
 * from it. The helpers are held by handle, so every path has to cope with either being gone.
 */
#include "server/mapents/pointspotlight.h"

#include <algorithm>

#include "engine/contents.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/beam.h"
#include "server/mapents/sprite.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(point_spotlight, CPointSpotlight);

namespace
{
const char *const kSpotlightBeamSprite = "sprites/glow_test02.vmt";
const char *const kSpotlightHaloSprite = "sprites/light_glow03.vmt";
constexpr float kSpotlightDefaultLength = 500.0f;
constexpr float kSpotlightDefaultWidth = 10.0f;
constexpr int kSpotlightHaloScale = 60;
constexpr int kSpotlightBeamFlags = 640;
constexpr int kSpotlightBeamAlpha = 64;
constexpr float kSpotlightIdleInterval = 0.1f;
// The end closes a tenth of a second's worth of the gap, at most this fast.
constexpr float kSpotlightMaxEndSpeed = 200.0f;
constexpr int kSpotlightParentChangedEvent = 2;
} // namespace

BEGIN_DATADESC(CPointSpotlight)
	DEFINE_FIELD(m_flSpotlightCurLength, FIELD_FLOAT),
	DEFINE_FIELD(m_bSpotlightOn, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bEfficientSpotlight, FIELD_BOOLEAN),
	DEFINE_FIELD(m_vSpotlightTargetPos, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vSpotlightCurrentPos, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vSpotlightDir, FIELD_VECTOR),
	DEFINE_FIELD(m_nHaloSprite, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flSpotlightMaxLength, FIELD_FLOAT, "SpotlightLength"),
	DEFINE_KEYFIELD(m_flSpotlightGoalWidth, FIELD_FLOAT, "SpotlightWidth"),
	DEFINE_KEYFIELD(m_flHDRColorScale, FIELD_FLOAT, "HDRColorScale"),
	DEFINE_INPUTFUNC(FIELD_VOID, "LightOn", InputLightOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "LightOff", InputLightOff),
	DEFINE_FUNCTION(SpotlightThink),
END_DATADESC()

CPointSpotlight::CPointSpotlight() = default;

// The handle stores a plain CBaseEntity, so the static cast relies on CreateBeam being the one
// place that puts a beam in it. The result is null before creation and after the beam is gone.
CBeam *CPointSpotlight::Beam() const
{
	return static_cast<CBeam *>(m_hSpotlight.Get());
}

CSpotlightEnd *CPointSpotlight::End() const
{
	return static_cast<CSpotlightEnd *>(m_hSpotlightTarget.Get());
}

int CPointSpotlight::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
}

void CPointSpotlight::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	m_nHaloSprite = PrecacheModelFile(kSpotlightHaloSprite);
	PrecacheModelFile(kSpotlightBeamSprite);
}

void CPointSpotlight::SpawnEntity()
{
	PrecacheAssets();
	UTIL_SetEntitySize(this, Vector(0, 0, 0), Vector(0, 0, 0));
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE);
	// Assumed until ActivateOnLevelStart can look for a move parent.
	m_bEfficientSpotlight = true;

	// Length and width must end up positive: UpdateRender divides by the length, and the width is
	// the base from which the beam's end is scaled.
	if (m_flSpotlightMaxLength <= 0.0f)
	{
		DevMsg("%s (%s) has an invalid spotlight length <= 0, setting to 500\n", GetClassname(),
			GetDebugLabel(this));
		m_flSpotlightMaxLength = kSpotlightDefaultLength;
	}
	if (m_flSpotlightGoalWidth <= 0.0f)
	{
		DevMsg("%s (%s) has an invalid spotlight width <= 0, setting to 10\n", GetClassname(), GetDebugLabel(this));
		m_flSpotlightGoalWidth = kSpotlightDefaultWidth;
	}
	if (m_flSpotlightGoalWidth > MAX_BEAM_WIDTH)
	{
		DevMsg("%s (%s) has an invalid spotlight width %.1f (max %.1f).\n", GetClassname(), GetDebugLabel(this),
			m_flSpotlightGoalWidth, MAX_BEAM_WIDTH);
		m_flSpotlightGoalWidth = MAX_BEAM_WIDTH;
	}

	m_vSpotlightTargetPos = Vector(0, 0, 0);
	m_vSpotlightCurrentPos = Vector(0, 0, 0);
	m_vSpotlightDir = Vector(0, 0, 0);
	m_hSpotlight = nullptr;
	m_hSpotlightTarget = nullptr;
	m_bSpotlightOn = (m_spawnflags & SF_SPOTLIGHT_START_LIGHT_ON) != 0;
	m_flSpotlightCurLength = m_flSpotlightMaxLength;

	// Every spotlight gets the think here, since the parent is examined only at activation, where
	// unparented ones drop it again.
	SetThinkContext(static_cast<BASEPTR>(&CPointSpotlight::SpotlightThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kSpotlightIdleInterval);
}

void CPointSpotlight::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (MoveParentEntity())
		m_bEfficientSpotlight = false;
	// A spotlight that stays put needs a single placement, so its think is cleared and
	// unscheduled. One that has a parent keeps the think from SpawnEntity, which creates the beam
	// on its first run.
	if (m_bEfficientSpotlight)
	{
		if (m_bSpotlightOn)
			CreateAndPlaceBeam();
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
	}
}

void CPointSpotlight::HandleEntityEvent(int event, int data)
{
	if (event == kSpotlightParentChangedEvent && MoveParentEntity())
	{
		// From here on the think owns the beam. An end that already exists was frozen with
		// MOVETYPE_NONE by CreateAndPlaceBeam, so it must be given a kind that moves by velocity
		// before UpdateSpotlight can steer it.
		m_bEfficientSpotlight = false;
		if (CSpotlightEnd *end = End())
			end->SetMoveKind(MOVETYPE_FLY);
		SetThinkContext(static_cast<BASEPTR>(&CPointSpotlight::SpotlightThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kSpotlightIdleInterval);
	}
	BaseClass::HandleEntityEvent(event, data);
}

void CPointSpotlight::InputLightOn(inputdata_t &)
{
	if (m_bSpotlightOn)
		return;
	m_bSpotlightOn = true;
	// A thinking spotlight only needs the flag, which its next think acts on; an efficient one has
	// no think and must build the beam now.
	if (m_bEfficientSpotlight)
		CreateAndPlaceBeam();
}

void CPointSpotlight::InputLightOff(inputdata_t &)
{
	if (!m_bSpotlightOn)
		return;
	m_bSpotlightOn = false;
	if (m_bEfficientSpotlight)
		DestroyBeam();
}

// Besides returning the landing point, this refreshes m_vSpotlightDir from the current angles. The
// trace ignores the spotlight itself and uses a brush-only mask, so characters in the way do not
// shorten the beam.
Vector CPointSpotlight::TraceAlongFacing(float reach)
{
	const QAngle &angles = CurrentAbsAngles();
	AnglesToVectors(angles, &m_vSpotlightDir, nullptr, nullptr);
	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceLineIgnore(origin, origin + m_vSpotlightDir * reach, MASK_NPCSOLID_BRUSHONLY, this, 0, &trace);
	return trace.m_vecEnd;
}

void CPointSpotlight::CreateBeam()
{
	// An existing end means the pair was already made; going on would overwrite its handle and
	// leave the old end without an owner here.
	if (End())
		return;
	const Vector landing = TraceAlongFacing(m_flSpotlightMaxLength);
	auto *end = dynamic_cast<CSpotlightEnd *>(CreateEntityByName("spotlight_end"));
	if (!end)
		return;
	m_hSpotlightTarget = end;
	RunEntitySpawn(end);
	end->SetAbsoluteOrigin(landing);
	end->AssignOwner(this);
	end->m_clrRender = m_clrRender;
	// The end's radius is the configured maximum length, not the distance to the landing point.
	end->m_Radius = m_flSpotlightMaxLength;
	if (m_spawnflags & SF_SPOTLIGHT_NO_DYNAMIC_LIGHT)
		end->m_flLightScale = 0.0f;

	CBeam *beam = CBeam::BeamCreate(kSpotlightBeamSprite, m_flSpotlightGoalWidth);
	if (!beam)
		return;
	m_hSpotlight = beam;
	beam->m_flHDRColorScale = m_flHDRColorScale;
	beam->m_spawnflags |= SF_BEAM_TEMPORARY;
	beam->SetColor(m_clrRender.r, m_clrRender.g, m_clrRender.b);
	beam->SetHaloTexture(m_nHaloSprite);
	beam->SetHaloScale(kSpotlightHaloScale);
	beam->StoreEndWidth(m_flSpotlightGoalWidth);
	beam->SetFlags(kSpotlightBeamFlags);
	beam->SetRenderAlpha(kSpotlightBeamAlpha);
	beam->SetNoise(0.0f);
	// The beam is tied to both entities, so moving the end also moves the beam's far side.
	beam->EntsInit(this, end);
}

void CPointSpotlight::CreateAndPlaceBeam()
{
	if (End())
		return;
	CreateBeam();
	CSpotlightEnd *end = End();
	if (!end)
		return;
	// CreateBeam traced only the maximum length. This trace goes twice as far, so that
	// UpdateRender can tell a surface just out of reach from one within it.
	m_vSpotlightCurrentPos = TraceAlongFacing(2.0f * m_flSpotlightMaxLength);
	end->SetAbsoluteOrigin(m_vSpotlightCurrentPos);
	const Vector origin = CurrentAbsOrigin();
	end->m_vSpotlightOrg = origin;
	Vector toEnd = end->CurrentAbsOrigin() - origin;
	// VectorNormalize returns the length and leaves a unit vector behind, so one call gives both
	// the distance and the direction.
	const float length = VectorNormalize(toEnd);
	end->m_vSpotlightDir = toEnd;
	// Taken over unsmoothed, because no later think would let a blended value settle.
	m_flSpotlightCurLength = length;
	end->SetMoveKind(MOVETYPE_NONE);
	UpdateRender();
}

void CPointSpotlight::DestroyBeam()
{
	CBeam *beam = Beam();
	if (!beam)
		return;
	UTIL_RemoveEntity(beam);
	if (CSpotlightEnd *end = End())
		UTIL_RemoveEntity(end);
	m_hSpotlight = nullptr;
	m_hSpotlightTarget = nullptr;
}

void CPointSpotlight::SpotlightThink()
{
	// The next run is booked before the update, whose early returns would otherwise end the
	// thinking.
	ScheduleThink(gpGlobals->m_flCurTime +
				  (MoveParentEntity() ? gpGlobals->m_flIntervalPerTick : kSpotlightIdleInterval));
	UpdateSpotlight();
}

void CPointSpotlight::UpdateSpotlight()
{
	// Four cases: no beam and off does nothing, no beam and on creates one, a beam and off
	// destroys it, and a beam and on falls through to steering.
	if (!Beam())
	{
		if (!m_bSpotlightOn)
			return;
		CreateBeam();
	}
	else if (!m_bSpotlightOn)
	{
		DestroyBeam();
		return;
	}
	// The beam is there but its end has vanished. The beam is tied to the lost end, so both are
	// made afresh rather than the end alone.
	if (!End())
	{
		DevWarning(1, "**Attempting to update point_spotlight but target ent is NULL\n");
		DestroyBeam();
		CreateBeam();
		if (!End())
			return;
	}
	CSpotlightEnd *end = End();
	m_vSpotlightCurrentPos = TraceAlongFacing(2.0f * m_flSpotlightMaxLength);
	Vector gap = m_vSpotlightCurrentPos - end->CurrentAbsOrigin();
	const float distance = gap.Length();
	// Closer than one unit counts as arrived: the end is halted, and length and rendering stay as
	// they were.
	if (distance < 1.0f)
	{
		end->SetAbsoluteVelocity(Vector(0, 0, 0));
		return;
	}
	// Ten times the gap per second would close it in a tenth of a second. A gap of 5 units gives
	// 50 units a second; one of 30 gives 300, which is over the limit, so the end is placed on the
	// target and the velocity cut to 200. The limit is thus reached at a gap of 20 units.
	Vector velocity = gap * 10.0f;
	const float speed = velocity.Length();
	if (speed > kSpotlightMaxEndSpeed)
	{
		// A jump across a discontinuity: the end goes straight there.
		velocity = velocity * (kSpotlightMaxEndSpeed / speed);
		end->SetAbsoluteOrigin(m_vSpotlightCurrentPos);
	}
	end->SetAbsoluteVelocity(velocity);

	const Vector origin = CurrentAbsOrigin();
	end->m_vSpotlightOrg = origin;
	Vector toEnd = end->CurrentAbsOrigin() - origin;
	const float length = VectorNormalize(toEnd);
	end->m_vSpotlightDir = toEnd;
	// Blending softens sudden changes of length. If the distance drops from 500 to 300, successive
	// updates give 420, then 372, closing in on 300.
	m_flSpotlightCurLength = 0.6f * m_flSpotlightCurLength + 0.4f * length;
	UpdateRender();
}

void CPointSpotlight::UpdateRender()
{
	CBeam *beam = Beam();
	CSpotlightEnd *end = End();
	if (!beam || !end)
		return;
	const float maxLength = m_flSpotlightMaxLength;
	const float current = m_flSpotlightCurLength;
	if (current > 2.0f * maxLength)
	{
		end->SetRenderAlpha(0);
		beam->SetFadeLength(maxLength);
	}
	else if (current > maxLength)
	{
		end->SetRenderAlpha(static_cast<uint8>(std::clamp(ClampToInt(1.0f - (current - maxLength) / maxLength), 0, 255)));
		beam->SetFadeLength(maxLength);
	}
	else
	{
		end->SetRenderAlpha(1);
		beam->SetFadeLength(current);
	}
	// Scaling the width with the length keeps the cone's opening angle. With a goal width of 10 at
	// a maximum length of 500, a surface 250 units away gets width 5 and a light scale of 9.
	const float width = std::clamp(m_flSpotlightGoalWidth * current / maxLength, 0.0f, MAX_BEAM_WIDTH);
	beam->StoreEndWidth(width);
	// This overwrites the scale on every update, so the no-light flag has to be tested here as
	// well as in CreateBeam.
	end->m_flLightScale = (m_spawnflags & SF_SPOTLIGHT_NO_DYNAMIC_LIGHT) ? 0.0f : 1.8f * width;
}
