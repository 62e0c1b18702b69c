/*
 * Holds the parameters of a smoke emitter and reports their changes to the network. Plain keys go
 * straight into fields through the data description, while ApplyKeyValue takes those that need
 * work: wind is turned into a vector and the material into a model index. At level start the stack
 * copies its lights from matching entities and falls back to a default material if it still has
 * none. The two light records point back to their stack so that a write to them can mark it
 * changed. The inputs go through setters that skip equal values, so repeating an input causes no
 * network update.
 */
#include "server/effects/smokestack.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/ifilesystem.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/serverclass.h"
#include "server/mapents/particlelight.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(env_smokestack, CSmokeStack);

namespace
{
constexpr char kDefaultMaterial[] = "particle/SmokeStack.vmt";
constexpr float kDegreesToRadians = 0.017453292f;

// Materials travel as their model index plus one: none (-1) is sent as 0.
void SendProxyMaterialPlusOne(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	// Index -1 becomes 0 and index 5 becomes 6. The property is 16 bits unsigned, so the largest
	// index that fits is 65534.
	out->m_Int = *static_cast<const int32 *>(data) + 1;
}
} // namespace

BEGIN_SIMPLE_DATADESC(CSmokeStackLightInfo)
	DEFINE_FIELD(m_vPos, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vColor, FIELD_VECTOR),
	DEFINE_FIELD(m_flIntensity, FIELD_FLOAT),
END_DATADESC()

void CSmokeStackLightInfo::SetPosition(const Vector &position)
{
	// An equal value returns early here and in the two setters below, so the edict is marked only
	// for a real change. A record without a stack just stores the value.
	if (m_vPos == position)
		return;
	m_vPos = position;
	if (m_pStack)
		m_pStack->MarkEdictChanged();
}

void CSmokeStackLightInfo::SetColor(const Vector &color)
{
	if (m_vColor == color)
		return;
	m_vColor = color;
	if (m_pStack)
		m_pStack->MarkEdictChanged();
}

void CSmokeStackLightInfo::SetIntensity(float intensity)
{
	if (m_flIntensity == intensity)
		return;
	m_flIntensity = intensity;
	if (m_pStack)
		m_pStack->MarkEdictChanged();
}

#define STACK_OFFSET(field) static_cast<int>(offsetof(CSmokeStack, field))

BEGIN_SEND_TABLE(DT_SmokeStack)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	MakeSendPropFloat("m_SpreadSpeed", STACK_OFFSET(m_SpreadSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_Speed", STACK_OFFSET(m_Speed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_StartSize", STACK_OFFSET(m_StartSize), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_EndSize", STACK_OFFSET(m_EndSize), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_Rate", STACK_OFFSET(m_Rate), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_JetLength", STACK_OFFSET(m_JetLength), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_bEmit", STACK_OFFSET(m_bEmit), 4, 1, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flBaseSpread", STACK_OFFSET(m_flBaseSpread), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flRollSpeed", STACK_OFFSET(m_flRollSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropVector("m_DirLight.m_vPos", STACK_OFFSET(m_DirLight.m_vPos), 12, 0, SPROP_NOSCALE),
	MakeSendPropVector("m_DirLight.m_vColor", STACK_OFFSET(m_DirLight.m_vColor), 12, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_DirLight.m_flIntensity", STACK_OFFSET(m_DirLight.m_flIntensity), 4, 0, SPROP_NOSCALE),
	MakeSendPropVector("m_AmbientLight.m_vPos", STACK_OFFSET(m_AmbientLight.m_vPos), 12, 0, SPROP_NOSCALE),
	MakeSendPropVector("m_AmbientLight.m_vColor", STACK_OFFSET(m_AmbientLight.m_vColor), 12, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_AmbientLight.m_flIntensity", STACK_OFFSET(m_AmbientLight.m_flIntensity), 4, 0,
		SPROP_NOSCALE),
	MakeSendPropVector("m_vWind", STACK_OFFSET(m_vWind), 12, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flTwist", STACK_OFFSET(m_flTwist), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_iMaterialModel", STACK_OFFSET(m_iMaterialModel), 4, 16, SPROP_UNSIGNED,
		SendProxyMaterialPlusOne),
END_SEND_TABLE(DT_SmokeStack)

IMPLEMENT_SERVER_CLASS_RECORD(CSmokeStack, DT_SmokeStack)

BEGIN_DATADESC(CSmokeStack)
	DEFINE_KEYFIELD(m_SpreadSpeed, FIELD_FLOAT, "SpreadSpeed"),
	DEFINE_KEYFIELD(m_Speed, FIELD_FLOAT, "Speed"),
	DEFINE_KEYFIELD(m_StartSize, FIELD_FLOAT, "StartSize"),
	DEFINE_KEYFIELD(m_EndSize, FIELD_FLOAT, "EndSize"),
	DEFINE_KEYFIELD(m_Rate, FIELD_FLOAT, "Rate"),
	DEFINE_KEYFIELD(m_JetLength, FIELD_FLOAT, "JetLength"),
	DEFINE_KEYFIELD(m_flRollSpeed, FIELD_FLOAT, "Roll"),
	DEFINE_FIELD(m_bEmit, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flBaseSpread, FIELD_FLOAT, "BaseSpread"),
	DEFINE_EMBEDDED(m_AmbientLight),
	DEFINE_EMBEDDED(m_DirLight),
	DEFINE_KEYFIELD(m_flTwist, FIELD_FLOAT, "Twist"),
	DEFINE_FIELD(m_strMaterialModel, FIELD_STRING),
	DEFINE_FIELD(m_iMaterialModel, FIELD_MODELINDEX),
	DEFINE_FIELD(m_WindAngle, FIELD_INTEGER),
	DEFINE_FIELD(m_WindSpeed, FIELD_INTEGER),
	DEFINE_FIELD(m_vWind, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_InitialState, FIELD_BOOLEAN, "InitialState"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "JetLength", InputJetLength),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SpreadSpeed", InputSpreadSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Speed", InputSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Rate", InputRate),
END_DATADESC()

CSmokeStack::CSmokeStack()
{
	// The records do not save this pointer, so it is set here, before any setter can need it to
	// mark the stack.
	m_AmbientLight.m_pStack = this;
	m_DirLight.m_pStack = this;
	StoreRenderColor(0, 0, 0, 255);
}

CServerClassRecord *CSmokeStack::GetNetworkClass()
{
	return &g_CSmokeStack_ServerClass;
}

void CSmokeStack::SpawnEntity()
{
	// Otherwise m_bEmit keeps the value it has, 0 for a new stack, until an input turns it on.
	if (m_InitialState)
		SetEmit(1);
}

void CSmokeStack::PrecacheAssets()
{
	const int index = PrecacheModelFile(m_strMaterialModel ? m_strMaterialModel : "");
	// The index is looked up again from the stored name, and the network hears of it only if it
	// differs.
	if (index != m_iMaterialModel)
	{
		NoteNetworkVarChanged(&m_iMaterialModel);
		m_iMaterialModel = index;
	}
}

void CSmokeStack::SetEmit(int emit)
{
	if (m_bEmit == emit)
		return;
	NoteNetworkVarChanged(&m_bEmit);
	m_bEmit = emit;
}

// The field must be a member of this entity: its address is what tells NoteNetworkVarChanged which
// variable changed.
void CSmokeStack::SetFloatField(float &field, float value)
{
	if (field == value)
		return;
	NoteNetworkVarChanged(&field);
	field = value;
}

// Rebuilds the wind from both whole-number fields, so "WindAngle" and "WindSpeed" may come in
// either order. Angle 90 with speed 10 gives about (0, 10, 0); z is always 0. Until a speed is
// given the result is a zero vector, which also replaces an earlier "Wind".
void CSmokeStack::UpdateWindVector()
{
	const float radians = static_cast<float>(m_WindAngle) * kDegreesToRadians;
	const float speed = static_cast<float>(m_WindSpeed);
	NoteNetworkVarChanged(&m_vWind);
	m_vWind.Init(speed * std::cos(radians), speed * std::sin(radians), 0.0f);
}

void CSmokeStack::SetSmokeMaterial(const char *value)
{
	char name[512];
	// The extension is looked for anywhere in the text and in any case; "particle/smoke1" becomes
	// "particle/smoke1.vmt". Text too long for the buffer is cut off.
	if (V_FindNoCase(value, ".vmt"))
		snprintf(name, sizeof(name), "%s", value);
	else
		snprintf(name, sizeof(name), "%s.vmt", value);
	m_strMaterialModel = MakePooledString(name);
	NoteNetworkVarChanged(&m_iMaterialModel);
	m_iMaterialModel = PrecacheModelFile(name);

	// The stem: the name without its extension, less its last character
	// (particle/smoke1 gives particle/smoke). An empty stem has none to lose
	// and no series after it.
	char stem[512];
	snprintf(stem, sizeof(stem), "%s", name);
	char *dot = strrchr(stem, '.');
	const char *slash = strrchr(stem, '/');
	const char *backslash = strrchr(stem, '\\');
	// A dot counts as the start of the extension only if it comes after the last slash of either
	// kind; a dot in a folder name stays.
	if (dot && (!slash || dot > slash) && (!backslash || dot > backslash))
		*dot = '\0';
	const size_t length = strlen(stem);
	// The named material is already set by now, so leaving here gives up only the numbered series.
	if (length == 0 || !g_pFullFileSystem)
		return;
	stem[length - 1] = '\0';
	// Counting starts at 1 and ends at the first gap: with smoke1, smoke2 and smoke4 present,
	// smoke4 is not loaded. The last character is dropped whatever it is, so "particle/smoke12"
	// looks for particle/smoke11, then particle/smoke12.
	for (int number = 1;; ++number)
	{
		char file[600];
		// The file check needs the "materials/" prefix, while precaching takes the name without
		// it. The stem has at most 510 characters here, so 600 bytes hold prefix, number and
		// extension.
		snprintf(file, sizeof(file), "materials/%s%d.vmt", stem, number);
		if (!g_pFullFileSystem->FileExists(file))
			break;
		snprintf(file, sizeof(file), "%s%d.vmt", stem, number);
		PrecacheModelFile(file);
	}
}

bool CSmokeStack::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "Wind"))
	{
		// Starts from the current wind because sscanf leaves unread components untouched: "5 0"
		// sets x and y and keeps z.
		Vector wind = m_vWind;
		sscanf(value, "%f %f %f", &wind.x, &wind.y, &wind.z);
		if (!(wind == m_vWind))
		{
			NoteNetworkVarChanged(&m_vWind);
			m_vWind = wind;
		}
		return true;
	}
	if (!strcasecmp(key, "WindAngle") || !strcasecmp(key, "WindSpeed"))
	{
		// The fraction is dropped, and text that is not a number gives 0.
		const int whole = atoi(value);
		if (!strcasecmp(key, "WindAngle"))
			m_WindAngle = whole;
		else
			m_WindSpeed = whole;
		UpdateWindVector();
		return true;
	}
	if (!strcasecmp(key, "SmokeMaterial"))
	{
		SetSmokeMaterial(value);
		return true;
	}
	// Keys are compared without regard to case; whatever is not handled above is left to the base
	// class.
	return BaseClass::ApplyKeyValue(key, value);
}

void CSmokeStack::ActivateOnLevelStart()
{
	UpdateSkyCameraFlag();

	const char *name = m_iName ? m_iName : "";
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "env_particlelight"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "env_particlelight"))
	{
		CParticleLight *light = dynamic_cast<CParticleLight *>(entity);
		// The names match in any case, and a missing name on either side counts as empty.
		if (!light || strcasecmp(light->m_PSName ? light->m_PSName : "", name) != 0)
			continue;
		// There is one record for each kind, so if several lights of a kind match, the last one
		// found wins.
		CSmokeStackLightInfo &record = light->m_bDirectional ? m_DirLight : m_AmbientLight;
		record.SetIntensity(light->m_flIntensity);
		record.SetColor(light->m_vColor);
		record.SetPosition(light->CurrentAbsOrigin());
	}
	// Brings colours from 0..255 to 0..1 after the search, once for each record: (255, 128, 0)
	// becomes about (1, 0.5, 0). Scaling must follow the copying, which would overwrite it.
	m_DirLight.SetColor(m_DirLight.m_vColor * kColorScale);
	m_AmbientLight.SetColor(m_AmbientLight.m_vColor * kColorScale);

	BaseClass::ActivateOnLevelStart();

	// Still -1 means that no material has been resolved. This has to wait until the keys are read,
	// or the default would take the place of a material not yet given.
	if (m_iMaterialModel == -1)
	{
		NoteNetworkVarChanged(&m_iMaterialModel);
		m_iMaterialModel = PrecacheModelFile(kDefaultMaterial);
	}
}
