/*
 * Sets up map entities whose few replicated fields drive effects drawn by the clients. Map keys
 * fill the fields first, then SpawnEntity corrects or completes them, and the send tables describe
 * how each one travels. Later changes go through StoreNetworkedField, so that a new value is
 * noticed and sent. Embers can also be switched by use, and beams can be built from code with
 * Create.
 */
#include "server/effects/weatherentities.h"

#include <cstddef>

#include "game_shared/save/saverestore.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/effects/networkedfield.h"
#include "tier1/clamptoint.h"

REGISTER_ENTITY_FACTORY(func_precipitation, CPrecipitation);
REGISTER_ENTITY_FACTORY(env_embers, CEmbers);
REGISTER_ENTITY_FACTORY(env_quadraticbeam, CEnvQuadraticBeam);
REGISTER_ENTITY_FACTORY(env_physwire, CPhysicsWire);

// ---------------------------------------------------------------------------
// Precipitation.

namespace
{
// Valid types run from 0 to one less than this. The send table gives the type 3 bits, which hold 0
// to 7, so raising this past 8 needs more bits there as well.
constexpr int kPrecipitationTypes = 5;
} // namespace

BEGIN_SEND_TABLE(DT_Precipitation)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropInteger("m_nPrecipType", static_cast<int>(offsetof(CPrecipitation, m_nPrecipType)), 4, 3,
		SPROP_UNSIGNED),
END_SEND_TABLE(DT_Precipitation)

IMPLEMENT_SERVER_CLASS_RECORD(CPrecipitation, DT_Precipitation)

BEGIN_DATADESC(CPrecipitation)
	DEFINE_KEYFIELD(m_nPrecipType, FIELD_INTEGER, "preciptype"),
END_DATADESC()

CServerClassRecord *CPrecipitation::GetNetworkClass()
{
	return &g_CPrecipitation_ServerClass;
}

void CPrecipitation::SpawnEntity()
{
	PrecacheMaterialFile("effects/fleck_ash1");
	PrecacheMaterialFile("effects/fleck_ash2");
	PrecacheMaterialFile("effects/fleck_ash3");
	PrecacheMaterialFile("effects/ember_swirling001");
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	AssignModel(m_ModelName);
	// The key is read from the map unchecked, so an unknown type is replaced here: both -1 and 5
	// become 0.
	if (m_nPrecipType < 0 || m_nPrecipType >= kPrecipitationTypes)
		StoreNetworkedField(this, m_nPrecipType, 0);
	StoreRenderMode(6);
}

// ---------------------------------------------------------------------------
// Embers.

BEGIN_SEND_TABLE(DT_Embers)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropInteger("m_nDensity", static_cast<int>(offsetof(CEmbers, m_nDensity)), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nLifetime", static_cast<int>(offsetof(CEmbers, m_nLifetime)), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nSpeed", static_cast<int>(offsetof(CEmbers, m_nSpeed)), 4, 32, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bEmit", static_cast<int>(offsetof(CEmbers, m_bEmit)), 1, 2, SPROP_UNSIGNED),
END_SEND_TABLE(DT_Embers)

IMPLEMENT_SERVER_CLASS_RECORD(CEmbers, DT_Embers)

BEGIN_DATADESC(CEmbers)
	DEFINE_KEYFIELD(m_nDensity, FIELD_INTEGER, "density"),
	DEFINE_KEYFIELD(m_nLifetime, FIELD_INTEGER, "lifetime"),
	DEFINE_KEYFIELD(m_nSpeed, FIELD_INTEGER, "speed"),
	DEFINE_FIELD(m_bEmit, FIELD_BOOLEAN),
	DEFINE_USEFUNC(EmberUse),
END_DATADESC()

CServerClassRecord *CEmbers::GetNetworkClass()
{
	return &g_CEmbers_ServerClass;
}

void CEmbers::SpawnEntity()
{
	PrecacheAssets();
	AssignModel(m_ModelName);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetRenderAlpha(0);
	StoreRenderMode(2);
	// Until this is set, using the entity does not reach EmberUse.
	SetUse(static_cast<USEPTR>(&CEmbers::EmberUse));
	// Runs after the map keys are read, since both the spawn flags and the name decide the
	// starting state.
	SetEmit((m_spawnflags & SF_EMBERS_START_ON) || !m_iName || !*m_iName);
}

void CEmbers::SetEmit(bool emit)
{
	// Spawning and use both change the flag through here, which keeps the networked copy in step.
	StoreNetworkedField(this, m_bEmit, emit);
}

void CEmbers::EmberUse(CBaseEntity *, CBaseEntity *, int useType, float value)
{
	// Without the toggle flag the handler is removed before the request is carried out, so this
	// first use still works and later ones do nothing.
	if (!(m_spawnflags & SF_EMBERS_TOGGLE))
		SetUse(nullptr);
	switch (useType)
	{
	case USE_OFF:
		SetEmit(false);
		break;
	case USE_ON:
		SetEmit(true);
		break;
	case USE_SET:
		// The value is converted to an integer first, and any result but 0 turns the embers on.
		SetEmit(ClampToInt(value) != 0);
		break;
	default:
		// Any other use type flips the current state.
		SetEmit(!m_bEmit);
		break;
	}
}

// ---------------------------------------------------------------------------
// Quadratic beam.

#define QUADRATIC_OFFSET(field) static_cast<int>(offsetof(CEnvQuadraticBeam, field))

// Each entry reads its field by byte offset and size, so a change of a field's type must be
// matched here. The scroll rate has 8 bits for -4 to 4, which gives steps of about 0.03, and rates
// outside that range cannot be sent. The width goes as a full float.
BEGIN_SEND_TABLE(DT_QuadraticBeam)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropVector("m_targetPosition", QUADRATIC_OFFSET(m_targetPosition), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_controlPosition", QUADRATIC_OFFSET(m_controlPosition), 12, -1, SPROP_COORD),
	MakeSendPropFloat("m_scrollRate", QUADRATIC_OFFSET(m_scrollRate), 4, 8, 0, -4.0f, 4.0f),
	MakeSendPropFloat("m_flWidth", QUADRATIC_OFFSET(m_flWidth), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_QuadraticBeam)

IMPLEMENT_SERVER_CLASS_RECORD(CEnvQuadraticBeam, DT_QuadraticBeam)

// A beam placed in a map takes its ends, width and scroll from its keys
// (its sprite is its "model"); code sets them through Create.
BEGIN_DATADESC(CEnvQuadraticBeam)
	DEFINE_KEYFIELD(m_targetPosition, FIELD_POSITION_VECTOR, "targetpoint"),
	DEFINE_KEYFIELD(m_controlPosition, FIELD_POSITION_VECTOR, "controlpoint"),
	DEFINE_KEYFIELD(m_scrollRate, FIELD_FLOAT, "scrollrate"),
	DEFINE_KEYFIELD(m_flWidth, FIELD_FLOAT, "width"),
END_DATADESC()

CServerClassRecord *CEnvQuadraticBeam::GetNetworkClass()
{
	return &g_CEnvQuadraticBeam_ServerClass;
}

void CEnvQuadraticBeam::SpawnEntity()
{
	// The model may be absent, because Create spawns the beam before it assigns the sprite.
	if (m_ModelName && *m_ModelName)
	{
		PrecacheModelFile(m_ModelName);
		AssignModel(m_ModelName);
	}
	BaseClass::SpawnEntity();
	StoreRenderMode(5);
	// Any colour set earlier is overwritten with white, and only the alpha is kept.
	StoreRenderColor(255, 255, 255, m_clrRender.a);
}

CEnvQuadraticBeam *CEnvQuadraticBeam::Create(const char *spriteName, const Vector &start, const Vector &control,
	const Vector &target, float width, CBaseEntity *owner)
{
	// The start point becomes the entity's own origin, so it has no separate field. The cast also
	// covers a failed creation, since a null pointer stays null.
	CEnvQuadraticBeam *beam = dynamic_cast<CEnvQuadraticBeam *>(
		CBaseEntity::CreateSpawned("env_quadraticbeam", start, QAngle(0.0f, 0.0f, 0.0f), owner));
	if (!beam)
		return nullptr;
	// Unlike SpawnEntity, this does not precache the sprite, so the caller has to see to that
	// beforehand.
	beam->AssignModel(spriteName);
	// These values are set after spawning and go through the setters, so they replace the defaults
	// and are marked for sending.
	beam->SetTargetPosition(target);
	beam->SetControlPosition(control);
	beam->SetScrollRate(0.0f);
	beam->SetWidth(width);
	return beam;
}

void CEnvQuadraticBeam::SetTargetPosition(const Vector &position)
{
	StoreNetworkedField(this, m_targetPosition, position);
}

void CEnvQuadraticBeam::SetControlPosition(const Vector &position)
{
	StoreNetworkedField(this, m_controlPosition, position);
}

void CEnvQuadraticBeam::SetScrollRate(float rate)
{
	StoreNetworkedField(this, m_scrollRate, rate);
}

void CEnvQuadraticBeam::SetWidth(float width)
{
	StoreNetworkedField(this, m_flWidth, width);
}

// ---------------------------------------------------------------------------
// Physics wire.

BEGIN_DATADESC(CPhysicsWire)
	DEFINE_KEYFIELD(m_nDensity, FIELD_INTEGER, "Density"),
END_DATADESC()

void CPhysicsWire::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// The override is empty for this class, but a derived class that replaces it is called from
	// here.
	PrecacheAssets();
}
