/*
 * Defines five entity classes whose server side holds settings and sends them to clients, with no
 * per-frame work of its own here. Each class has a send table listing what clients receive, a data
 * description for saves and map keys, and a factory registration. Settings come from constructors,
 * then from map keys or from game code that builds a trail through its static Make function and
 * attaches it to an entity. Once an object is constructed, the networked fields changed here are
 * written through StoreNetworkedField, and new code should do the same. The smoke, rocket and fire
 * trails also send the attachment index they ride on.
 */
#include "server/effects/smoketrail.h"

#include <cstddef>

#include "game_shared/util/textparsing.h"
#include "game_shared/util/gametime.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/mapkeys.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "tier1/strtools.h"

// The classnames registered here are the same strings the Make functions pass to
// CreateEntityByName. Renaming one without the other makes that Make function return null.
REGISTER_ENTITY_FACTORY(env_smoketrail, SmokeTrail);
REGISTER_ENTITY_FACTORY(env_rockettrail, RocketTrail);
REGISTER_ENTITY_FACTORY(env_sporetrail, SporeTrail);
REGISTER_ENTITY_FACTORY(env_sporeexplosion, SporeExplosion);
REGISTER_ENTITY_FACTORY(env_fire_trail, CFireTrail);

namespace
{
// The encodings every trail shares: spawn rates 8 bits over 1..1024, colours
// 8 bits a component over 0..1, particle lifetimes 16 bits over 0.1..100
// rounded up, the rest raw floats.
SendProp SpawnRateProp(const char *name, int offset)
{
	// Eight bits over 1..1024 give steps of 1023 / 255, about 4, so rates arrive coarsely: the
	// default of 10 lies 2.24 steps above 1 and cannot be sent exactly. Rates below 1 or above
	// 1024 are outside the encoded range.
	return MakeSendPropFloat(name, offset, 4, 8, 0, 1.0f, 1024.0f);
}

SendProp ColourProp(const char *name, int offset)
{
	// The 12 is the size of the three floats in a Vector. A component moves in steps of 1/255, so
	// the default 0.5 falls between 127/255 and 128/255 and reaches the client slightly off.
	return MakeSendPropVector(name, offset, 12, 8, 0, 0.0f, 1.0f);
}

SendProp LifetimeProp(const char *name, int offset)
{
	// Sixteen bits over a span of 99.9 give steps of about 0.0015, far finer than the spawn rate.
	// A lifetime of 0 cannot be expressed, since the range starts at 0.1.
	return MakeSendPropFloat(name, offset, 4, 16, SPROP_ROUNDUP, 0.1f, 100.0f);
}

SendProp RawFloatProp(const char *name, int offset)
{
	// With SPROP_NOSCALE the float is sent whole and needs no range. Values without a natural
	// upper bound depend on this, such as m_StopEmitTime, which grows with the server clock and
	// would lose precision if quantised.
	return MakeSendPropFloat(name, offset, 4, 0, SPROP_NOSCALE);
}

// The attachment index for the trails that ride on a model's attachment.
int AttachmentOf(CBaseEntity *followed, const char *attachment)
{
	// Index 0 stands for no attachment, and every failure ends there: no entity, no name, an
	// entity that is not animated, or a model without that attachment. Callers store the result
	// without checking it.
	if (!followed || !attachment)
		return 0;
	CBaseAnimating *animating = followed->AsAnimating();
	return animating ? animating->FindAttachmentByName(attachment) : 0;
}

// Creates the classname and keeps it when it is of the class (activated, not
// spawned); anything else is removed again.
template <class T>
T *MakeActivated(const char *classname)
{
	// The factory is chosen by name at run time, so the result has the static type CBaseEntity and
	// its real class must be tested before use.
	CBaseEntity *made = CreateEntityByName(classname);
	if (!made)
		return nullptr;
	T *entity = dynamic_cast<T *>(made);
	if (!entity)
	{
		// An entity of the wrong class already exists in the world at this point. Returning null
		// without removing it would leave it behind with no owner.
		UTIL_RemoveEntity(made);
		return nullptr;
	}
	// Only activation happens here. A caller that needs the work done in SpawnEntity has to call
	// it separately.
	entity->ActivateOnLevelStart();
	return entity;
}

// "r g b a" in 0..255 (each number taken as a byte) into a 0..1 colour.
Vector ColourFromText(const char *text)
{
	// Starting from zeros makes missing numbers read as 0, so "255" alone gives pure red. The
	// fourth number is parsed but dropped, because opacity is a field of its own.
	int numbers[4] = {};
	UTIL_ParseInts(numbers, 4, text);
	constexpr float kByteScale = 1.0f / 255.0f;
	// The cast keeps the low eight bits instead of clamping. "255 51 0" becomes (1, 0.2, 0), while
	// -1 wraps to 255 and becomes 1.
	return Vector(static_cast<uint8>(numbers[0]) * kByteScale, static_cast<uint8>(numbers[1]) * kByteScale,
		static_cast<uint8>(numbers[2]) * kByteScale);
}
} // namespace

// ---------------------------------------------------------------------------
// SmokeTrail

#define SMOKE_OFFSET(field) static_cast<int>(offsetof(SmokeTrail, field))

// Clients match these properties by table and property name, so a rename has to be made on both
// sides. The base table sits at offset 0 because its offsets count from the start of the same
// object. A field added to the class reaches clients only if it is listed here, and survives a
// save only if it is in the data description below.
BEGIN_SEND_TABLE(DT_SmokeTrail)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	SpawnRateProp("m_SpawnRate", SMOKE_OFFSET(m_SpawnRate)),
	ColourProp("m_StartColor", SMOKE_OFFSET(m_StartColor)),
	ColourProp("m_EndColor", SMOKE_OFFSET(m_EndColor)),
	LifetimeProp("m_ParticleLifetime", SMOKE_OFFSET(m_ParticleLifetime)),
	RawFloatProp("m_StopEmitTime", SMOKE_OFFSET(m_StopEmitTime)),
	RawFloatProp("m_MinSpeed", SMOKE_OFFSET(m_MinSpeed)),
	RawFloatProp("m_MaxSpeed", SMOKE_OFFSET(m_MaxSpeed)),
	RawFloatProp("m_MinDirectedSpeed", SMOKE_OFFSET(m_MinDirectedSpeed)),
	RawFloatProp("m_MaxDirectedSpeed", SMOKE_OFFSET(m_MaxDirectedSpeed)),
	RawFloatProp("m_StartSize", SMOKE_OFFSET(m_StartSize)),
	RawFloatProp("m_EndSize", SMOKE_OFFSET(m_EndSize)),
	RawFloatProp("m_SpawnRadius", SMOKE_OFFSET(m_SpawnRadius)),
	MakeSendPropBool("m_bEmit", SMOKE_OFFSET(m_bEmit), 1),
	MakeSendPropInteger("m_nAttachment", SMOKE_OFFSET(m_nAttachment), 4, 32),
	RawFloatProp("m_Opacity", SMOKE_OFFSET(m_Opacity)),
END_SEND_TABLE(DT_SmokeTrail)

IMPLEMENT_SERVER_CLASS_RECORD(SmokeTrail, DT_SmokeTrail)

BEGIN_DATADESC(SmokeTrail)
	DEFINE_FIELD(m_StartColor, FIELD_VECTOR),
	DEFINE_FIELD(m_EndColor, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_Opacity, FIELD_FLOAT, "opacity"),
	DEFINE_KEYFIELD(m_SpawnRate, FIELD_FLOAT, "spawnrate"),
	DEFINE_KEYFIELD(m_ParticleLifetime, FIELD_FLOAT, "lifetime"),
	DEFINE_FIELD(m_StopEmitTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_MinSpeed, FIELD_FLOAT, "minspeed"),
	DEFINE_KEYFIELD(m_MaxSpeed, FIELD_FLOAT, "maxspeed"),
	DEFINE_KEYFIELD(m_StartSize, FIELD_FLOAT, "startsize"),
	DEFINE_KEYFIELD(m_EndSize, FIELD_FLOAT, "endsize"),
	DEFINE_KEYFIELD(m_SpawnRadius, FIELD_FLOAT, "spawnradius"),
	DEFINE_KEYFIELD(m_MinDirectedSpeed, FIELD_FLOAT, "mindirectedspeed"),
	DEFINE_KEYFIELD(m_MaxDirectedSpeed, FIELD_FLOAT, "maxdirectedspeed"),
	DEFINE_FIELD(m_bEmit, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nAttachment, FIELD_INTEGER),
END_DATADESC()

SmokeTrail::SmokeTrail()
	: m_StartColor(0.5f, 0.5f, 0.5f), m_EndColor(0.0f, 0.0f, 0.0f), m_Opacity(0.5f), m_SpawnRate(10.0f),
	  m_ParticleLifetime(5.0f), m_StopEmitTime(0.0f), m_MinSpeed(2.0f), m_MaxSpeed(4.0f), m_StartSize(35.0f),
	  m_EndSize(55.0f), m_SpawnRadius(2.0f), m_MinDirectedSpeed(0.0f), m_MaxDirectedSpeed(0.0f), m_bEmit(true),
	  m_nAttachment(0)
{
}

// The record is the one IMPLEMENT_SERVER_CLASS_RECORD defines above from the class name and its
// send table. It ties a live entity to the table used to encode it.
CServerClassRecord *SmokeTrail::GetNetworkClass()
{
	return &g_SmokeTrail_ServerClass;
}

// Handles the keys whose text needs converting before it is stored, which a plain key field cannot
// do. Key names match in any letter case. Keys such as "opacity" or "spawnrate" are declared in
// the data description and pass through to the base class.
bool SmokeTrail::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "startcolor"))
	{
		StoreNetworkedField(this, m_StartColor, ColourFromText(value));
		return true;
	}
	if (!V_CompareNoCase(key, "endcolor"))
	{
		StoreNetworkedField(this, m_EndColor, ColourFromText(value));
		return true;
	}
	// The map gives a duration but the field holds an absolute time, so the current time is added
	// once, when the key is applied. With "5" read at time 12, m_StopEmitTime becomes 17.
	if (!V_CompareNoCase(key, "emittime"))
	{
		// The store below runs even after a bad value has been reported, so seconds must start
		// with a defined value.
		float seconds = 0.0f;
		if (!ReadMapKeyFloat(value, &seconds))
			ReportBadMapKeyValue(key, value);
		StoreNetworkedField(this, m_StopEmitTime, Now() + seconds);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

// A missing attachment does not stop the trail from following: m_nAttachment becomes 0 and the
// entity is followed anyway. A null entity is also passed on to AttachAndFollow.
void SmokeTrail::AttachAndFollowAt(CBaseEntity *followed, const char *attachment)
{
	StoreNetworkedField(this, m_nAttachment, AttachmentOf(followed, attachment));
	AttachAndFollow(followed);
}

// Changes the emit flag alone. m_StopEmitTime keeps its value, so the two settings stay
// independent on the server.
void SmokeTrail::SetEmitting(bool emit)
{
	StoreNetworkedField(this, m_bEmit, emit);
}

SmokeTrail *SmokeTrail::MakeSmokeTrail()
{
	return MakeActivated<SmokeTrail>("env_smoketrail");
}

// ---------------------------------------------------------------------------
// RocketTrail

#define ROCKET_OFFSET(field) static_cast<int>(offsetof(RocketTrail, field))

// Matches the smoke trail's table apart from the two directed speeds, which are absent, and the
// damage flag and flare scale added at the end. The flag is sent as a one-bit integer and needs
// SPROP_UNSIGNED, since a single signed bit could hold only 0 and -1. The data description that
// follows declares no map keys, so the class adds none of its own to those of its base.
BEGIN_SEND_TABLE(DT_RocketTrail)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	SpawnRateProp("m_SpawnRate", ROCKET_OFFSET(m_SpawnRate)),
	ColourProp("m_StartColor", ROCKET_OFFSET(m_StartColor)),
	ColourProp("m_EndColor", ROCKET_OFFSET(m_EndColor)),
	LifetimeProp("m_ParticleLifetime", ROCKET_OFFSET(m_ParticleLifetime)),
	RawFloatProp("m_StopEmitTime", ROCKET_OFFSET(m_StopEmitTime)),
	RawFloatProp("m_MinSpeed", ROCKET_OFFSET(m_MinSpeed)),
	RawFloatProp("m_MaxSpeed", ROCKET_OFFSET(m_MaxSpeed)),
	RawFloatProp("m_StartSize", ROCKET_OFFSET(m_StartSize)),
	RawFloatProp("m_EndSize", ROCKET_OFFSET(m_EndSize)),
	RawFloatProp("m_SpawnRadius", ROCKET_OFFSET(m_SpawnRadius)),
	MakeSendPropBool("m_bEmit", ROCKET_OFFSET(m_bEmit), 1),
	MakeSendPropInteger("m_nAttachment", ROCKET_OFFSET(m_nAttachment), 4, 32),
	RawFloatProp("m_Opacity", ROCKET_OFFSET(m_Opacity)),
	MakeSendPropInteger("m_bDamaged", ROCKET_OFFSET(m_bDamaged), 1, 1, SPROP_UNSIGNED),
	RawFloatProp("m_flFlareScale", ROCKET_OFFSET(m_flFlareScale)),
END_SEND_TABLE(DT_RocketTrail)

IMPLEMENT_SERVER_CLASS_RECORD(RocketTrail, DT_RocketTrail)

BEGIN_DATADESC(RocketTrail)
	DEFINE_FIELD(m_StartColor, FIELD_VECTOR),
	DEFINE_FIELD(m_EndColor, FIELD_VECTOR),
	DEFINE_FIELD(m_Opacity, FIELD_FLOAT),
	DEFINE_FIELD(m_SpawnRate, FIELD_FLOAT),
	DEFINE_FIELD(m_ParticleLifetime, FIELD_FLOAT),
	DEFINE_FIELD(m_StopEmitTime, FIELD_TIME),
	DEFINE_FIELD(m_MinSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_MaxSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_StartSize, FIELD_FLOAT),
	DEFINE_FIELD(m_EndSize, FIELD_FLOAT),
	DEFINE_FIELD(m_SpawnRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_bEmit, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nAttachment, FIELD_INTEGER),
	DEFINE_FIELD(m_bDamaged, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flFlareScale, FIELD_FLOAT),
END_DATADESC()

RocketTrail::RocketTrail()
	: m_StartColor(0.5f, 0.5f, 0.5f), m_EndColor(0.0f, 0.0f, 0.0f), m_Opacity(0.5f), m_SpawnRate(10.0f),
	  m_ParticleLifetime(5.0f), m_StopEmitTime(0.0f), m_MinSpeed(2.0f), m_MaxSpeed(4.0f), m_StartSize(35.0f),
	  m_EndSize(55.0f), m_SpawnRadius(2.0f), m_bEmit(true), m_nAttachment(0), m_bDamaged(false), m_flFlareScale(1.5f)
{
}

CServerClassRecord *RocketTrail::GetNetworkClass()
{
	return &g_RocketTrail_ServerClass;
}

// Works as the smoke trail's version does: the index is looked up once, at this call. If the
// followed entity later changes its model, the stored index is not refreshed until this is called
// again.
void RocketTrail::AttachAndFollowAt(CBaseEntity *followed, const char *attachment)
{
	StoreNetworkedField(this, m_nAttachment, AttachmentOf(followed, attachment));
	AttachAndFollow(followed);
}

void RocketTrail::SetEmitting(bool emit)
{
	StoreNetworkedField(this, m_bEmit, emit);
}

// The new trail already has m_bEmit true from its constructor. Code that wants it to start quiet
// calls SetEmitting(false).
RocketTrail *RocketTrail::MakeRocketTrail()
{
	return MakeActivated<RocketTrail>("env_rockettrail");
}

// ---------------------------------------------------------------------------
// SporeTrail

#define SPORE_OFFSET(field) static_cast<int>(offsetof(SporeTrail, field))

// Carries an end colour but no start colour, and neither opacity nor attachment. This trail
// therefore has no AttachAndFollowAt and follows an entity as a whole.
BEGIN_SEND_TABLE(DT_SporeTrail)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	SpawnRateProp("m_flSpawnRate", SPORE_OFFSET(m_flSpawnRate)),
	ColourProp("m_vecEndColor", SPORE_OFFSET(m_vecEndColor)),
	LifetimeProp("m_flParticleLifetime", SPORE_OFFSET(m_flParticleLifetime)),
	RawFloatProp("m_flStartSize", SPORE_OFFSET(m_flStartSize)),
	RawFloatProp("m_flEndSize", SPORE_OFFSET(m_flEndSize)),
	RawFloatProp("m_flSpawnRadius", SPORE_OFFSET(m_flSpawnRadius)),
	MakeSendPropBool("m_bEmit", SPORE_OFFSET(m_bEmit), 1),
END_SEND_TABLE(DT_SporeTrail)

IMPLEMENT_SERVER_CLASS_RECORD(SporeTrail, DT_SporeTrail)

BEGIN_DATADESC(SporeTrail)
	DEFINE_FIELD(m_vecEndColor, FIELD_VECTOR),
	DEFINE_FIELD(m_flSpawnRate, FIELD_FLOAT),
	DEFINE_FIELD(m_flParticleLifetime, FIELD_FLOAT),
	DEFINE_FIELD(m_flStartSize, FIELD_FLOAT),
	DEFINE_FIELD(m_flEndSize, FIELD_FLOAT),
	DEFINE_FIELD(m_flSpawnRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_bEmit, FIELD_BOOLEAN),
END_DATADESC()

SporeTrail::SporeTrail()
	: m_vecEndColor(0.0f, 0.0f, 0.0f), m_flSpawnRate(100.0f), m_flParticleLifetime(1.0f), m_flStartSize(1.0f),
	  m_flEndSize(0.0f), m_flSpawnRadius(16.0f), m_bEmit(false)
{
	// Sets the inherited render colour explicitly to full white, as it is not among the members
	// initialised above.
	StoreRenderColor(255, 255, 255, 255);
}

CServerClassRecord *SporeTrail::GetNetworkClass()
{
	return &g_SporeTrail_ServerClass;
}

// Unlike the smoke and rocket trails, a spore trail is constructed with m_bEmit false and has no
// SetEmitting. The code that makes one has to switch the flag on itself, through
// StoreNetworkedField.
SporeTrail *SporeTrail::MakeSporeTrail()
{
	return MakeActivated<SporeTrail>("env_sporetrail");
}

// ---------------------------------------------------------------------------
// SporeExplosion

#define SPORECLOUD_OFFSET(field) static_cast<int>(offsetof(SporeExplosion, field))

// m_bDisabled is left out on purpose of the encoding: it is server state, and clients learn of the
// change through m_bEmit.
BEGIN_SEND_TABLE(DT_SporeExplosion)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	SpawnRateProp("m_flSpawnRate", SPORECLOUD_OFFSET(m_flSpawnRate)),
	LifetimeProp("m_flParticleLifetime", SPORECLOUD_OFFSET(m_flParticleLifetime)),
	RawFloatProp("m_flStartSize", SPORECLOUD_OFFSET(m_flStartSize)),
	RawFloatProp("m_flEndSize", SPORECLOUD_OFFSET(m_flEndSize)),
	RawFloatProp("m_flSpawnRadius", SPORECLOUD_OFFSET(m_flSpawnRadius)),
	MakeSendPropBool("m_bEmit", SPORECLOUD_OFFSET(m_bEmit), 1),
	MakeSendPropBool("m_bDontRemove", SPORECLOUD_OFFSET(m_bDontRemove), 1),
END_SEND_TABLE(DT_SporeExplosion)

IMPLEMENT_SERVER_CLASS_RECORD(SporeExplosion, DT_SporeExplosion)

BEGIN_DATADESC(SporeExplosion)
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "startdisabled"),
	DEFINE_KEYFIELD(m_flSpawnRate, FIELD_FLOAT, "spawnrate"),
	DEFINE_FIELD(m_flParticleLifetime, FIELD_FLOAT),
	DEFINE_FIELD(m_flStartSize, FIELD_FLOAT),
	DEFINE_FIELD(m_flEndSize, FIELD_FLOAT),
	DEFINE_FIELD(m_flSpawnRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_bEmit, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

SporeExplosion::SporeExplosion()
	: m_bDisabled(false), m_flSpawnRate(100.0f), m_flParticleLifetime(1.0f), m_flStartSize(1.0f), m_flEndSize(0.0f),
	  m_flSpawnRadius(16.0f), m_bEmit(true), m_bDontRemove(false)
{
	StoreRenderColor(255, 255, 255, 255);
}

CServerClassRecord *SporeExplosion::GetNetworkClass()
{
	return &g_SporeExplosion_ServerClass;
}

// The constructor sets m_bEmit to true and this turns it off, so a spawned cloud waits for
// "Enable". It runs after the base spawn so that the false is the last value written.
void SporeExplosion::SpawnEntity()
{
	BaseClass::SpawnEntity();
	StoreNetworkedField(this, m_bEmit, false);
}

// The cloud comes back unspawned, so SpawnEntity has not yet cleared the constructor's m_bEmit.
// Spawning it afterwards turns emission off.
SporeExplosion *SporeExplosion::MakeSporeExplosion()
{
	return MakeActivated<SporeExplosion>("env_sporeexplosion");
}

// Both inputs set m_bDontRemove, and nothing in this class clears it again, so one input of either
// kind marks the cloud for the rest of its life. m_bDisabled is assigned directly because it is
// saved but not networked.
void SporeExplosion::InputEnable(inputdata_t &)
{
	StoreNetworkedField(this, m_bDontRemove, true);
	m_bDisabled = false;
	StoreNetworkedField(this, m_bEmit, true);
}

// Mirrors InputEnable: m_bDisabled and m_bEmit are kept opposite to each other, and a change to
// one input needs the same change in the other.
void SporeExplosion::InputDisable(inputdata_t &)
{
	StoreNetworkedField(this, m_bDontRemove, true);
	m_bDisabled = true;
	StoreNetworkedField(this, m_bEmit, false);
}

// ---------------------------------------------------------------------------
// CFireTrail

#define FIRETRAIL_OFFSET(field) static_cast<int>(offsetof(CFireTrail, field))

// Sends just the attachment and one lifetime, with no emit flag or colours. The lifetime is a raw
// float because its default of 0 lies below the range LifetimeProp can encode.
BEGIN_SEND_TABLE(DT_FireTrail)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	MakeSendPropInteger("m_nAttachment", FIRETRAIL_OFFSET(m_nAttachment), 4, 32),
	RawFloatProp("m_flLifetime", FIRETRAIL_OFFSET(m_flLifetime)),
END_SEND_TABLE(DT_FireTrail)

IMPLEMENT_SERVER_CLASS_RECORD(CFireTrail, DT_FireTrail)

BEGIN_DATADESC(CFireTrail)
	DEFINE_FIELD(m_nAttachment, FIELD_INTEGER),
	DEFINE_FIELD(m_flLifetime, FIELD_FLOAT),
END_DATADESC()

CServerClassRecord *CFireTrail::GetNetworkClass()
{
	return &g_CFireTrail_ServerClass;
}

// Same contract as the other attached trails, including following with index 0 when the attachment
// is not found.
void CFireTrail::AttachAndFollowAt(CBaseEntity *followed, const char *attachment)
{
	StoreNetworkedField(this, m_nAttachment, AttachmentOf(followed, attachment));
	AttachAndFollow(followed);
}

CFireTrail *CFireTrail::MakeFireTrail()
{
	return MakeActivated<CFireTrail>("env_fire_trail");
}
