/*
 * Holds the networked state of a dynamic light. Map keys fill the fields, spawning clamps the
 * exponent and starts the aiming think if there is a target, and the inputs switch the light by
 * swapping the flags that are sent. m_ActualFlags keeps the map's flags while m_Flags, the sent
 * copy, is overwritten when the light goes off, so turning it on again can restore them.
 */
#include "server/effects/dynamiclight.h"

#include <cstdlib>
#include <strings.h>

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "game_shared/util/textparsing.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(light_dynamic, CDynamicLight);

namespace
{
constexpr float kAimInterval = 0.1f;
// This range fits the signed 8 bits in which the send table carries the exponent.
constexpr int kMinExponent = -127;
constexpr int kMaxExponent = 127;
// The flags of a light that is off.
constexpr uint8 kOffFlags = 3;
} // namespace

#define DLIGHT_OFFSET(field) static_cast<int>(offsetof(CDynamicLight, field))

// The base table is included, so the base entity's networked state goes out too. The two cone
// angles are packed into 8 bits over 0 to 360, which gives steps of about 1.4 degrees.
BEGIN_SEND_TABLE(DT_DynamicLight)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropInteger("m_Flags", DLIGHT_OFFSET(m_Flags), 1, 4, SPROP_UNSIGNED),
	MakeSendPropInteger("m_LightStyle", DLIGHT_OFFSET(m_LightStyle), 1, 4, SPROP_UNSIGNED),
	MakeSendPropFloat("m_Radius", DLIGHT_OFFSET(m_Radius), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_Exponent", DLIGHT_OFFSET(m_Exponent), 4, 8),
	MakeSendPropFloat("m_InnerAngle", DLIGHT_OFFSET(m_InnerAngle), 4, 8, 0, 0.0f, 360.0f),
	MakeSendPropFloat("m_OuterAngle", DLIGHT_OFFSET(m_OuterAngle), 4, 8, 0, 0.0f, 360.0f),
	MakeSendPropFloat("m_SpotRadius", DLIGHT_OFFSET(m_SpotRadius), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_DynamicLight)

IMPLEMENT_SERVER_CLASS_RECORD(CDynamicLight, DT_DynamicLight)

BEGIN_DATADESC(CDynamicLight)
	DEFINE_FIELD(m_ActualFlags, FIELD_CHARACTER),
	DEFINE_FIELD(m_Flags, FIELD_CHARACTER),
	DEFINE_FIELD(m_On, FIELD_BOOLEAN),
	DEFINE_FUNCTION(DynamicLightThink),
	DEFINE_INPUT(m_Radius, FIELD_FLOAT, "distance"),
	DEFINE_INPUT(m_Exponent, FIELD_INTEGER, "brightness"),
	DEFINE_INPUT(m_InnerAngle, FIELD_FLOAT, "_inner_cone"),
	DEFINE_INPUT(m_OuterAngle, FIELD_FLOAT, "_cone"),
	DEFINE_INPUT(m_SpotRadius, FIELD_FLOAT, "spotlight_radius"),
	DEFINE_INPUT(m_LightStyle, FIELD_CHARACTER, "style"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
END_DATADESC()

CServerClassRecord *CDynamicLight::GetNetworkClass()
{
	return &g_CDynamicLight_ServerClass;
}

bool CDynamicLight::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "_light"))
	{
		int numbers[4] = {0, 0, 0, 0};
		UTIL_ParseInts(numbers, 4, value);
		// The casts keep the low byte of each number, so 300 would become 44.
		StoreRenderColor(static_cast<uint8>(numbers[0]), static_cast<uint8>(numbers[1]),
			static_cast<uint8>(numbers[2]));
		return true;
	}
	if (!strcasecmp(key, "pitch"))
	{
		// The key's sign is the reverse of the entity's pitch: "pitch" 30 sets -30 and keeps yaw
		// and roll. A value of 0, or text that is not a number, leaves the angles as they are.
		const float pitch = strtof(value, nullptr);
		if (pitch != 0.0f)
		{
			const QAngle &angles = CurrentAbsAngles();
			SetAbsoluteAngles(QAngle(-pitch, angles.y, angles.z));
		}
		return true;
	}
	if (!strcasecmp(key, "spawnflags"))
	{
		const uint8 flags = static_cast<uint8>(strtol(value, nullptr, 10) & 0xFF);
		if (m_Flags != flags)
		{
			NoteNetworkVarChanged(&m_Flags);
			m_Flags = flags;
		}
		// Both copies are set, so the light starts out with the map's flags and can return to them
		// after being turned off.
		m_ActualFlags = flags;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CDynamicLight::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	m_On = true;
	AssignSize(Vector(0, 0, 0), Vector(0, 0, 0));
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	RefreshTransmitState();
	// Without a target no think is set, and the light keeps the angles from the map.
	if (m_target && *m_target)
	{
		SetThinkContext(static_cast<BASEPTR>(&CDynamicLight::DynamicLightThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kAimInterval);
	}
	if (m_Exponent < kMinExponent || m_Exponent > kMaxExponent)
	{
		const Vector &origin = CurrentAbsOrigin();
		Warning("light_dynamic at [%d %d %d] has invalid exponent value (%d must be between %d and %d).\n",
			static_cast<int>(origin.x), static_cast<int>(origin.y), static_cast<int>(origin.z), m_Exponent,
			kMinExponent, kMaxExponent);
		NoteNetworkVarChanged(&m_Exponent);
		// An exponent of 200 becomes 127 and one of -200 becomes -127.
		m_Exponent = m_Exponent < kMinExponent ? kMinExponent : kMaxExponent;
	}
}

void CDynamicLight::InputTurnOn(inputdata_t &)
{
	if (m_Flags != m_ActualFlags)
	{
		NoteNetworkVarChanged(&m_Flags);
		m_Flags = m_ActualFlags;
	}
	m_On = true;
}

// m_ActualFlags is left untouched here, because InputTurnOn copies it back.
void CDynamicLight::InputTurnOff(inputdata_t &)
{
	if (m_Flags != kOffFlags)
	{
		NoteNetworkVarChanged(&m_Flags);
		m_Flags = kOffFlags;
	}
	m_On = false;
}

void CDynamicLight::InputToggle(inputdata_t &data)
{
	// Decides by m_On rather than by the flags, which may be the same for a light that is on and
	// one that is off.
	if (m_On)
		InputTurnOff(data);
	else
		InputTurnOn(data);
}

void CDynamicLight::DynamicLightThink()
{
	// Returning without scheduling ends the aiming once the target name is empty.
	if (!m_target || !*m_target)
		return;
	// A target that is not found leaves the angles alone, but the think goes on, so one that
	// appears later is still picked up.
	if (CBaseEntity *target = FindMyTarget())
	{
		// Points from the light to the target, so the resulting angles face it.
		const Vector direction = target->CurrentAbsOrigin() - CurrentAbsOrigin();
		QAngle angles;
		DirectionToAngles(direction, angles);
		SetAbsoluteAngles(angles);
	}
	ScheduleThink(gpGlobals->m_flCurTime + kAimInterval);
}
