/*
 * Turns map keys and entity inputs into the networked settings of shadow_control and
 * water_lod_control. The keys parsed here and the input handlers both end in StoreNoted, which
 * marks a field for the network only when its value really changes. The shadow direction can be
 * given as a vector or as angles; angles are first turned into a forward vector, and both forms
 * meet in StoreDirection. The remaining keys go on to the base class, which also covers those
 * listed in the data descriptions. Neither entity collides with anything, and both ask to be
 * transmitted to clients at all times.
 */
#include "server/mapents/shadowcontrol.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "engine/edict.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "game_shared/util/textparsing.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(shadow_control, CShadowControl);
REGISTER_ENTITY_FACTORY(water_lod_control, CWaterLODControl);

#define SHADOW_OFFSET(field) static_cast<int>(offsetof(CShadowControl, field))
#define WATER_OFFSET(field) static_cast<int>(offsetof(CWaterLODControl, field))

// The offsets are taken from CShadowControl itself, so a field that is renamed or retyped must be
// changed here as well. SPROP_NOSCALE sends floats unquantised, which is why their bit count is 0.
BEGIN_SEND_TABLE(DT_ShadowControl)
	MakeSendPropVector("m_shadowDirection", SHADOW_OFFSET(m_shadowDirection), 12, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_shadowColor", SHADOW_OFFSET(m_shadowColor), 4, 32, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flShadowMaxDist", SHADOW_OFFSET(m_flShadowMaxDist), 4, 0, SPROP_NOSCALE),
	MakeSendPropBool("m_bDisableShadows", SHADOW_OFFSET(m_bDisableShadows), 1),
END_SEND_TABLE(DT_ShadowControl)

BEGIN_SEND_TABLE(DT_WaterLODControl)
	MakeSendPropFloat("m_flCheapWaterStartDistance", WATER_OFFSET(m_flCheapWaterStartDistance), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flCheapWaterEndDistance", WATER_OFFSET(m_flCheapWaterEndDistance), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_WaterLODControl)

IMPLEMENT_SERVER_CLASS_RECORD(CShadowControl, DT_ShadowControl)
IMPLEMENT_SERVER_CLASS_RECORD(CWaterLODControl, DT_WaterLODControl)

BEGIN_DATADESC(CShadowControl)
	DEFINE_KEYFIELD(m_flShadowMaxDist, FIELD_FLOAT, "distance"),
	DEFINE_KEYFIELD(m_bDisableShadows, FIELD_BOOLEAN, "disableallshadows"),
	DEFINE_FIELD(m_shadowDirection, FIELD_VECTOR),
	DEFINE_FIELD(m_shadowColor, FIELD_COLOR32),
	DEFINE_INPUTFUNC(FIELD_COLOR32, "color", InputSetShadowColor),
	DEFINE_INPUTFUNC(FIELD_VECTOR, "direction", InputSetDirection),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetDistance", InputSetDistance),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetAngles", InputSetAngles),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "SetShadowsDisabled", InputSetShadowsDisabled),
END_DATADESC()

BEGIN_DATADESC(CWaterLODControl)
	DEFINE_FIELD(m_flCheapWaterStartDistance, FIELD_FLOAT),
	DEFINE_FIELD(m_flCheapWaterEndDistance, FIELD_FLOAT),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetCheapWaterStartDistance", InputSetCheapWaterStartDistance),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetCheapWaterEndDistance", InputSetCheapWaterEndDistance),
END_DATADESC()

namespace
{
// Both arguments must have exactly the same type, since T is deduced from each of them. T also
// needs an equality operator.
template <class T>
void StoreNoted(CBaseEntity *entity, T &field, const T &value)
{
	// An unchanged value returns before the entity is marked, so repeating an input with the same
	// value causes no network update.
	if (field == value)
		return;
	entity->NoteNetworkVarChanged(&field);
	field = value;
}

// The three numbers are pitch, yaw and roll in degrees. For 80 30 0 the result is about (0.15,
// 0.09, -0.98), a steep downward direction, because positive pitch looks down.
Vector ForwardOfAngles(const Vector &numbers)
{
	Vector forward;
	AnglesToForward(QAngle(numbers.x, numbers.y, numbers.z), forward);
	return forward;
}
} // namespace

// ---------------------------------------------------------------------------
// shadow_control
// ---------------------------------------------------------------------------

CServerClassRecord *CShadowControl::GetNetworkClass()
{
	return &g_CShadowControl_ServerClass;
}

void CShadowControl::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
}

int CShadowControl::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

// Stores the vector as given, without normalising it. ApplyKeyValue relies on this when it judges
// by the length whether a direction came from angles.
void CShadowControl::StoreDirection(const Vector &direction)
{
	StoreNoted(this, m_shadowDirection, direction);
}

bool CShadowControl::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "color"))
	{
		int bytes[4] = {0, 0, 0, 0};
		UTIL_ParseInts(bytes, 4, value);
		// Each number is narrowed to its low eight bits, so 255 stays 255 but 256 becomes 0.
		const color32 color{static_cast<uint8>(bytes[0]), static_cast<uint8>(bytes[1]), static_cast<uint8>(bytes[2]),
			static_cast<uint8>(bytes[3])};
		StoreNoted(this, m_shadowColor, color);
		return true;
	}
	if (!strcasecmp(key, "angles"))
	{
		Vector angles(0.0f, 0.0f, 0.0f);
		UTIL_ParseVector(angles, value);
		// Three zeros count as "not set" for the key only. InputSetAngles has no such
		// substitution, so 0 0 0 sent as an input gives the forward vector (1, 0, 0).
		if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f)
			angles = Vector(80.0f, 30.0f, 0.0f);
		StoreDirection(ForwardOfAngles(angles));
		return true;
	}
	if (!strcasecmp(key, "direction"))
	{
		// Only while no "angles" key has given a unit direction.
		const Vector &d = m_shadowDirection;
		// The default direction (0.2, 0.2, -2) has a squared length of 4.08, so it fails the unit
		// test and "direction" is accepted. After "angles" the squared length is about 1 and
		// "direction" is ignored; in the opposite order "angles" overwrites it. Angles therefore
		// win whichever key comes first.
		const float lengthSqr = d.x * d.x + d.y * d.y + d.z * d.z;
		if (fabsf(lengthSqr - 1.0f) > 0.001f)
		{
			Vector direction(0.0f, 0.0f, 0.0f);
			UTIL_ParseVector(direction, value);
			StoreDirection(direction);
		}
		// The key counts as handled even when its value was ignored, so it is not passed to the
		// base class.
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CShadowControl::InputSetShadowColor(inputdata_t &data)
{
	StoreNoted(this, m_shadowColor, data.value.Color32());
}

void CShadowControl::InputSetDirection(inputdata_t &data)
{
	StoreDirection(data.value.VectorValue());
}

void CShadowControl::InputSetDistance(inputdata_t &data)
{
	StoreNoted(this, m_flShadowMaxDist, data.ValueAsFloat());
}

void CShadowControl::InputSetAngles(inputdata_t &data)
{
	// The value may arrive as something other than a string, in which case its text form is
	// parsed. A null text is replaced by an empty one before it reaches the parser.
	const char *text = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	Vector angles(0.0f, 0.0f, 0.0f);
	UTIL_ParseVector(angles, text ? text : "");
	StoreDirection(ForwardOfAngles(angles));
}

void CShadowControl::InputSetShadowsDisabled(inputdata_t &data)
{
	StoreNoted(this, m_bDisableShadows, data.ValueAsBool());
}

// ---------------------------------------------------------------------------
// water_lod_control
// ---------------------------------------------------------------------------

CServerClassRecord *CWaterLODControl::GetNetworkClass()
{
	return &g_CWaterLODControl_ServerClass;
}

void CWaterLODControl::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
}

int CWaterLODControl::RecomputeTransmitState()
{
	// The distances apply to the whole map, so sending them must not depend on where the entity
	// stands.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

// These two keys are matched here because the data description lists the distances without key
// names.
bool CWaterLODControl::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "cheapwaterstartdistance"))
	{
		// Text that does not start with a number gives 0, which replaces the default of 1000.
		StoreNoted(this, m_flCheapWaterStartDistance, strtof(value, nullptr));
		return true;
	}
	if (!strcasecmp(key, "cheapwaterenddistance"))
	{
		StoreNoted(this, m_flCheapWaterEndDistance, strtof(value, nullptr));
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CWaterLODControl::InputSetCheapWaterStartDistance(inputdata_t &data)
{
	StoreNoted(this, m_flCheapWaterStartDistance, data.ValueAsFloat());
}

void CWaterLODControl::InputSetCheapWaterEndDistance(inputdata_t &data)
{
	StoreNoted(this, m_flCheapWaterEndDistance, data.ValueAsFloat());
}
