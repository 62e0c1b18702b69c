/*
 * Creates env_spritetrail entities, from map keys or from code, and describes their fields for the
 * network and for the data description. A map trail goes through SpawnEntity, which makes its
 * sprite name the model name; code calls MakeSpriteTrail and then the setters. Widths and lengths
 * are held already divided by the sky box scale, so the setters and SetSkyboxPlacement share
 * m_flSkyboxScale and give the same result in either order, apart from rounding.
 */
#include "server/effects/spritetrail.h"

#include <cstddef>

#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/effects/networkedfield.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(env_spritetrail, CSpriteTrail);

#define TRAIL_OFFSET(field) static_cast<int>(offsetof(CSpriteTrail, field))

// The comma expression in the first entry runs DT_Sprite_BuildSendTable before it takes the
// table's address, so the parent table does not depend on the order in which source files
// initialise their static objects.
BEGIN_SEND_TABLE(DT_SpriteTrail)
	MakeSendPropTable("baseclass", 0, (DT_Sprite_BuildSendTable(), &DT_Sprite)),
	MakeSendPropFloat("m_flLifeTime", TRAIL_OFFSET(m_flLifeTime), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flStartWidth", TRAIL_OFFSET(m_flStartWidth), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flEndWidth", TRAIL_OFFSET(m_flEndWidth), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flStartWidthVariance", TRAIL_OFFSET(m_flStartWidthVariance), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flTextureRes", TRAIL_OFFSET(m_flTextureRes), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flMinFadeLength", TRAIL_OFFSET(m_flMinFadeLength), 4, 0, SPROP_NOSCALE),
	MakeSendPropVector("m_vecSkyboxOrigin", TRAIL_OFFSET(m_vecSkyboxOrigin), 12, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flSkyboxScale", TRAIL_OFFSET(m_flSkyboxScale), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_SpriteTrail)

IMPLEMENT_SERVER_CLASS_RECORD(CSpriteTrail, DT_SpriteTrail)

BEGIN_DATADESC(CSpriteTrail)
	DEFINE_KEYFIELD(m_flLifeTime, FIELD_FLOAT, "lifetime"),
	DEFINE_KEYFIELD(m_flStartWidth, FIELD_FLOAT, "startwidth"),
	DEFINE_KEYFIELD(m_flEndWidth, FIELD_FLOAT, "endwidth"),
	DEFINE_FIELD(m_flStartWidthVariance, FIELD_FLOAT),
	DEFINE_FIELD(m_flTextureRes, FIELD_FLOAT),
	DEFINE_FIELD(m_flMinFadeLength, FIELD_FLOAT),
	DEFINE_FIELD(m_vecSkyboxOrigin, FIELD_VECTOR),
	DEFINE_FIELD(m_flSkyboxScale, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_iszSpriteName, FIELD_MODELNAME, "spritename"),
	DEFINE_KEYFIELD(m_bAnimate, FIELD_BOOLEAN, "animate"),
END_DATADESC()

CServerClassRecord *CSpriteTrail::GetNetworkClass()
{
	return &g_CSpriteTrail_ServerClass;
}

void CSpriteTrail::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	// The null test has to come first, since the second test reads the first character.
	if (m_iszSpriteName && *m_iszSpriteName)
		PrecacheModelFile(m_iszSpriteName);
}

void CSpriteTrail::SpawnEntity()
{
	if (m_ModelName && *m_ModelName)
	{
		BaseClass::SpawnEntity();
		return;
	}
	// The name has to be in place before the base spawn, which would otherwise run without a
	// model.
	m_ModelName = m_iszSpriteName;
	RefreshTransmitState();
	BaseClass::SpawnEntity();
	// Set after the base spawn, so that these values win over whatever it chose.
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NOCLIP);
	SetCollisionBounds(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	ShowSprite();
}

CSpriteTrail *CSpriteTrail::MakeSpriteTrail(const char *spriteName, const Vector &origin, bool show)
{
	CBaseEntity *entity = CreateEntityByName("env_spritetrail");
	CSpriteTrail *trail = dynamic_cast<CSpriteTrail *>(entity);
	// The cast gives null both for a failed creation and for an entity of another class; only the
	// second leaves something to remove.
	if (!trail)
	{
		Warning("classname %s used to create wrong class type\n", "env_spritetrail");
		if (entity)
			UTIL_RemoveEntity(entity);
		return nullptr;
	}
	trail->InitSprite(spriteName, origin);
	trail->CollisionProp()->SetSolidKind(SOLID_NONE);
	trail->SetMoveKind(MOVETYPE_NOCLIP);
	UTIL_SetEntitySize(trail, Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	if (show)
		trail->ShowSprite();
	return trail;
}

void CSpriteTrail::SetTrailLifetime(float seconds)
{
	StoreNetworkedField(this, m_flLifeTime, seconds);
}

void CSpriteTrail::SetTrailStartWidth(float width)
{
	// A width of 32 at a sky box scale of 16 is stored as 2.
	StoreNetworkedField(this, m_flStartWidth, width / m_flSkyboxScale);
}

void CSpriteTrail::SetTrailEndWidth(float width)
{
	StoreNetworkedField(this, m_flEndWidth, width / m_flSkyboxScale);
}

void CSpriteTrail::SetTrailWidthVariance(float width)
{
	StoreNetworkedField(this, m_flStartWidthVariance, width / m_flSkyboxScale);
}

void CSpriteTrail::SetTrailTextureResolution(float value)
{
	// Scales the opposite way to the widths, so width times resolution stays the same: 0.5 at
	// scale 16 is stored as 8.
	StoreNetworkedField(this, m_flTextureRes, value * m_flSkyboxScale);
}

void CSpriteTrail::SetTrailMinFadeLength(float length)
{
	StoreNetworkedField(this, m_flMinFadeLength, length / m_flSkyboxScale);
}

void CSpriteTrail::SetSkyboxPlacement(const Vector &origin, float scale)
{
	// A scale of 0 would divide the widths by nothing: it counts as 1.
	if (scale == 0.0f)
		scale = 1.0f;
	// The old scale undoes the earlier conversion before the new one applies. From scale 1 to 16 a
	// start width of 32 becomes 2, and going back gives 2 * 16 / 1 = 32.
	const float old = m_flSkyboxScale;
	StoreNetworkedField(this, m_flTextureRes, m_flTextureRes / old * scale);
	StoreNetworkedField(this, m_flMinFadeLength, m_flMinFadeLength * old / scale);
	StoreNetworkedField(this, m_flStartWidth, m_flStartWidth * old / scale);
	StoreNetworkedField(this, m_flEndWidth, m_flEndWidth * old / scale);
	StoreNetworkedField(this, m_flStartWidthVariance, m_flStartWidthVariance * old / scale);
	StoreNetworkedField(this, m_vecSkyboxOrigin, origin);
	StoreNetworkedField(this, m_flSkyboxScale, scale);

	// Scale 1 at the zero origin takes the trail out of the sky box again. The refresh comes last,
	// after the flag has changed.
	if (scale != 1.0f || !(origin == Vector(0.0f, 0.0f, 0.0f)))
		AddEngineFlags(EFL_IN_SKYBOX);
	else
		RemoveEngineFlags(EFL_IN_SKYBOX);
	RefreshTransmitState();
}
