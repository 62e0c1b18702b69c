/*
 * Works out where the sun stands and what it looks like, and networks the result for clients to
 * draw. The constructor arranges for the entity to be sent; level start then settles the
 * direction, the overlay size and the two material numbers from the map's keys. After that the
 * inputs change only the on state and the render colour. Networked fields are compared first and
 * reported before the write, so a repeated input or activation sends nothing new.
 */
#include "server/mapents/sun.h"

#include <cmath>

#include "engine/edict.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(env_sun, CSun);

namespace
{
const char kDefaultSunMaterial[] = "sprites/light_glow02_add_noz.vmt";
} // namespace

#define SUN_OFFSET(field) static_cast<int>(offsetof(CSun, field))

// The direction is sent as a normal, so it must have length 1. Both sizes go out unsigned in 10
// bits, which limits them to 0..1023.
BEGIN_SEND_TABLE(DT_Sun)
	MakeSendPropInteger("m_clrRender", SUN_OFFSET(m_clrRender), 4, 32, SPROP_UNSIGNED, SendProxyColorToInt),
	MakeSendPropInteger("m_clrOverlay", SUN_OFFSET(m_clrOverlay), 4, 32, SPROP_UNSIGNED, SendProxyColorToInt),
	MakeSendPropVector("m_vDirection", SUN_OFFSET(m_vDirection), 12, 0, SPROP_NORMAL),
	MakeSendPropInteger("m_bOn", SUN_OFFSET(m_bOn), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nSize", SUN_OFFSET(m_nSize), 4, 10, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nOverlaySize", SUN_OFFSET(m_nOverlaySize), 4, 10, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nMaterial", SUN_OFFSET(m_nMaterial), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nOverlayMaterial", SUN_OFFSET(m_nOverlayMaterial), 4, 32, SPROP_UNSIGNED),
	MakeSendPropFloat("HDRColorScale", SUN_OFFSET(m_flHDRColorScale), 4, 0, SPROP_NOSCALE, 0.0f, 100.0f),
END_SEND_TABLE(DT_Sun)

IMPLEMENT_SERVER_CLASS_RECORD(CSun, DT_Sun)

BEGIN_DATADESC(CSun)
	DEFINE_FIELD(m_vDirection, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_strMaterial, FIELD_STRING, "material"),
	DEFINE_KEYFIELD(m_strOverlayMaterial, FIELD_STRING, "overlaymaterial"),
	DEFINE_KEYFIELD(m_bUseAngles, FIELD_INTEGER, "use_angles"),
	DEFINE_KEYFIELD(m_flPitch, FIELD_FLOAT, "pitch"),
	DEFINE_KEYFIELD(m_flYaw, FIELD_FLOAT, "angle"),
	DEFINE_KEYFIELD(m_nSize, FIELD_INTEGER, "size"),
	DEFINE_KEYFIELD(m_nOverlaySize, FIELD_INTEGER, "overlaysize"),
	DEFINE_KEYFIELD(m_clrOverlay, FIELD_COLOR32, "overlaycolor"),
	DEFINE_FIELD(m_bOn, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nMaterial, FIELD_INTEGER),
	DEFINE_FIELD(m_nOverlayMaterial, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flHDRColorScale, FIELD_FLOAT, "HDRColorScale"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_COLOR32, "SetColor", InputSetColor),
END_DATADESC()

void SetupLightNormalFromProps(const QAngle &angles, float yaw, float pitch, Vector &out)
{
	constexpr float kDegrees = 3.14159265358979323846f / 180.0f;
	if (yaw == -1.0f)
	{
		out = Vector(0.0f, 0.0f, 1.0f);
	}
	else if (yaw == -2.0f)
	{
		out = Vector(0.0f, 0.0f, -1.0f);
	}
	else
	{
		// A key of 0 counts as not set, so a heading of exactly 0 has to come from the angles. The
		// same goes for the pitch further down.
		if (yaw == 0.0f)
			yaw = angles.y;
		out = Vector(cosf(yaw * kDegrees), sinf(yaw * kDegrees), 0.0f);
	}
	if (pitch == 0.0f)
		pitch = angles.x;
	// Yaw 90 with pitch -30 starts as (0, 1, 0) on the horizon; z becomes -0.5 and the horizontal
	// part shrinks by 0.866, giving (0, 0.866, -0.5), still of length 1.
	out.z = sinf(pitch * kDegrees);
	out.x *= cosf(pitch * kDegrees);
	out.y *= cosf(pitch * kDegrees);
}

CServerClassRecord *CSun::GetNetworkClass()
{
	return &g_CSun_ServerClass;
}

CSun::CSun()
{
	// No model is set on the sun, so it asks to be checked for sending all the same.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	RefreshTransmitState();
}

int CSun::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CSun::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// This waits for level start because the other branch needs the target entity to exist. If
	// neither branch applies, the direction keeps its default, straight up.
	if (m_bUseAngles)
	{
		Vector direction;
		SetupLightNormalFromProps(CurrentAbsAngles(), m_flYaw, m_flPitch, direction);
		// The helper gives the way the light travels, while the clients need the way towards the
		// sun, hence the reversal: (0, 0.866, -0.5) becomes (0, -0.866, 0.5).
		direction = Vector(-direction.x, -direction.y, -direction.z);
		if (!(direction == m_vDirection))
		{
			NoteNetworkVarChanged(&m_vDirection);
			m_vDirection = direction;
		}
	}
	else if (CBaseEntity *target = gEntList.FindEntityNamed(nullptr, m_target))
	{
		// The vector runs from the target to the sun: a sun 100 units above its target gives (0,
		// 0, 1). Only the direction matters, so the distance is normalized away.
		Vector direction = CurrentAbsOrigin() - target->CurrentAbsOrigin();
		VectorNormalize(direction);
		if (!(direction == m_vDirection))
		{
			NoteNetworkVarChanged(&m_vDirection);
			m_vDirection = direction;
		}
	}
	// An overlay size of -1 means the same size as the sun. It must be replaced before sending, as
	// the unsigned field cannot carry a negative number.
	if (m_nOverlaySize == -1)
	{
		NoteNetworkVarChanged(&m_nOverlaySize);
		m_nOverlaySize = m_nSize;
	}
	if (!m_strMaterial || !*m_strMaterial)
		m_strMaterial = MakePooledString(kDefaultSunMaterial);
	if (!m_strOverlayMaterial || !*m_strOverlayMaterial)
		m_strOverlayMaterial = MakePooledString(kDefaultSunMaterial);
	// Clients receive the numbers returned here, not the names, so the empty names have to be
	// filled in first.
	const int material = PrecacheModelFile(m_strMaterial);
	const int overlay = PrecacheModelFile(m_strOverlayMaterial);
	if (m_nMaterial != material)
	{
		NoteNetworkVarChanged(&m_nMaterial);
		m_nMaterial = material;
	}
	if (m_nOverlayMaterial != overlay)
	{
		NoteNetworkVarChanged(&m_nOverlayMaterial);
		m_nOverlayMaterial = overlay;
	}
}

void CSun::InputTurnOn(inputdata_t &)
{
	if (!m_bOn)
	{
		NoteNetworkVarChanged(&m_bOn);
		m_bOn = true;
	}
}

void CSun::InputTurnOff(inputdata_t &)
{
	if (m_bOn)
	{
		NoteNetworkVarChanged(&m_bOn);
		m_bOn = false;
	}
}

void CSun::InputSetColor(inputdata_t &data)
{
	const color32 color = data.value.Color32();
	// The colour's alpha is dropped, and the overlay keeps its own colour.
	StoreRenderColor(color.r, color.g, color.b);
}
