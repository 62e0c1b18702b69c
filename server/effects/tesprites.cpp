/*
 * Defines the network tables, test samples and send functions for sprite, smoke, bubble, muzzle
 * flash, prop, shattering, impact and attachment-removal events. A TE_ function copies its
 * arguments into the kind's global instance and calls Create with the recipients and delay;
 * TE_Impact has no arguments to copy. The instances keep their contents between sends, so a field
 * added to a kind must also be assigned in its send function, or stale data goes out. The RunTest
 * overrides set up a sample and send it to all players, while the PrecacheAssets overrides load
 * the models those samples use.
 */
#include "server/effects/tesprites.h"

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/effects/tempentity.h"
#include "server/player/weaponeffects.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// A float quantised over 0 .. high in 8 bits, the high bound lowered by a step.
SendProp SmallRange(const char *name, int offset, float high)
{
	// For a high bound of 2.56, one step is 2.56 / 256 = 0.01, so the usable range is 0 to 2.55
	// and a value of 0.8 travels as 80.
	return MakeSendPropFloat(name, offset, 4, 8, SPROP_ROUNDDOWN, 0.0f, high);
}
} // namespace

// The ten tables in this section build directly on DT_BaseTempEntity, so a kind that has a
// position lists its own origin instead of inheriting one.
BEGIN_SEND_TABLE(DT_TEGlowSprite)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_GLOWSPRITE(TE_SEND_PROP, CTEGlowSprite)
END_SEND_TABLE_BUILDER(DT_TEGlowSprite)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEGlowSprite)

BEGIN_SEND_TABLE(DT_TESprite)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_SPRITE(TE_SEND_PROP, CTESprite)
END_SEND_TABLE_BUILDER(DT_TESprite)
IMPLEMENT_TEMP_ENTITY_CLASS(CTESprite)

BEGIN_SEND_TABLE(DT_TESpriteSpray)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	MakeTempEntityCoord("m_vecOrigin", TE_FIELD(CTESpriteSpray, m_vecOrigin)),
	MakeTempEntityCoord("m_vecDirection", TE_FIELD(CTESpriteSpray, m_vecDirection)),
	MakeTempEntitySigned("m_nModelIndex", TE_FIELD(CTESpriteSpray, m_nModelIndex), 11),
	SmallRange("m_fNoise", TE_FIELD(CTESpriteSpray, m_fNoise), 2.56f),
	MakeTempEntityUnsigned("m_nSpeed", TE_FIELD(CTESpriteSpray, m_nSpeed), 8),
	MakeTempEntityUnsigned("m_nCount", TE_FIELD(CTESpriteSpray, m_nCount), 8),
END_SEND_TABLE_BUILDER(DT_TESpriteSpray)
IMPLEMENT_TEMP_ENTITY_CLASS(CTESpriteSpray)

BEGIN_SEND_TABLE(DT_TESmoke)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_SMOKE(TE_SEND_PROP, CTESmoke)
END_SEND_TABLE_BUILDER(DT_TESmoke)
IMPLEMENT_TEMP_ENTITY_CLASS(CTESmoke)

BEGIN_SEND_TABLE(DT_TEFizz)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_FIZZ(TE_SEND_PROP, CTEFizz)
END_SEND_TABLE_BUILDER(DT_TEFizz)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEFizz)

BEGIN_SEND_TABLE(DT_TEMuzzleFlash)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_MUZZLEFLASH(TE_SEND_PROP, CTEMuzzleFlash)
END_SEND_TABLE_BUILDER(DT_TEMuzzleFlash)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEMuzzleFlash)

BEGIN_SEND_TABLE(DT_TEPhysicsProp)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_PHYSICSPROP(TE_SEND_PROP, CTEPhysicsProp)
END_SEND_TABLE_BUILDER(DT_TEPhysicsProp)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEPhysicsProp)

BEGIN_SEND_TABLE(DT_TEShatterSurface)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_SHATTERSURFACE(TE_SEND_PROP, CTEShatterSurface)
END_SEND_TABLE_BUILDER(DT_TEShatterSurface)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEShatterSurface)

BEGIN_SEND_TABLE(DT_TEImpact)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	MakeTempEntityCoord("m_vecOrigin", TE_FIELD(CTEImpact, m_vecOrigin)),
	MakeTempEntityCoord("m_vecNormal", TE_FIELD(CTEImpact, m_vecNormal)),
	MakeTempEntityUnsigned("m_iType", TE_FIELD(CTEImpact, m_iType), 32),
END_SEND_TABLE_BUILDER(DT_TEImpact)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEImpact)

// 5 bits: the whole-number base-2 logarithm of the most players (32).
BEGIN_SEND_TABLE(DT_TEKillPlayerAttachments)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_KILLPLAYERATTACHMENTS(TE_SEND_PROP, CTEKillPlayerAttachments)
END_SEND_TABLE_BUILDER(DT_TEKillPlayerAttachments)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEKillPlayerAttachments)

namespace
{
constexpr float kTestDistance = 50.0f;
constexpr float kSpriteTestSideStep = 25.0f;
// The three paths below are used both by PrecacheAssets and by RunTest, which keeps the file
// loaded ahead of time and the file shown in the test the same.
const char kGunSmokeSprite[] = "sprites/gunsmoke.vmt";
const char kBubbleSprite[] = "sprites/bubble.vmt";
const char kGibsModel[] = "models/gibs/hgibs.mdl";

// The test point at height 24, 50 ahead, moved sideways along the right vector.
Vector SideTestPoint(const Vector &origin, const QAngle &angles, float side)
{
	// A negative side moves the point to the left and a positive one to the right: -25 and 25 put
	// two samples 50 units apart, so they can be told apart when both are shown.
	return TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kTestDistance) + TempEntityRight(angles) * side;
}
} // namespace

void CTEGlowSprite::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nModelIndex = g_sModelIndexSmoke;
	m_fScale = 0.8f;
	m_nBrightness = 200;
	m_fLife = 2.0f;
	m_vecOrigin = SideTestPoint(origin, angles, -kSpriteTestSideStep);
	SendToEveryPlayer(*this);
}

void CTESprite::PrecacheAssets()
{
	// The returned index is dropped here; RunTest asks for the same path again and stores the
	// answer.
	CBaseEntity::PrecacheModelFile(kGunSmokeSprite);
}

void CTESprite::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nModelIndex = CBaseEntity::PrecacheModelFile(kGunSmokeSprite);
	m_fScale = 0.8f;
	m_nBrightness = 200;
	m_vecOrigin = SideTestPoint(origin, angles, -kSpriteTestSideStep);
	SendToEveryPlayer(*this);
}

void CTESpriteSpray::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nModelIndex = g_sModelIndexSmoke;
	// Has to lie within 0 to 2.55, the range the table can carry for this field.
	m_fNoise = 0.8f;
	m_nCount = 5;
	m_nSpeed = 30;
	// Drawn in the order z, y, x.
	m_vecDirection.z = static_cast<float>(TempEntityRandomInt(0, 100));
	// The sideways components take both signs while z is 0 or more, so the spray never points
	// downward. The vector is not normalised: its length varies from one test to the next.
	m_vecDirection.y = static_cast<float>(TempEntityRandomInt(-100, 100));
	m_vecDirection.x = static_cast<float>(TempEntityRandomInt(-100, 100));
	m_vecOrigin = SideTestPoint(origin, angles, -kSpriteTestSideStep);
	SendToEveryPlayer(*this);
}

void CTESmoke::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nModelIndex = g_sModelIndexSmoke;
	m_fScale = 5.0f;
	m_nFrameRate = 12;
	m_vecOrigin = SideTestPoint(origin, angles, kSpriteTestSideStep);
	SendToEveryPlayer(*this);
}

void CTEFizz::PrecacheAssets()
{
	CBaseEntity::PrecacheModelFile(kBubbleSprite);
}

void CTEFizz::RunTest(const Vector &origin, const QAngle &angles)
{
	// The position and angles passed in go unused, because the bubbles are tied to an entity
	// rather than a point.
	m_nModelIndex = CBaseEntity::PrecacheModelFile(kBubbleSprite);
	m_nDensity = 200;
	// A fixed entity index, set without the edict lookup that TE_Fizz makes.
	m_nEntity = 1;
	m_nCurrent = 100;
	SendToEveryPlayer(*this);
}

void CTEPhysicsProp::PrecacheAssets()
{
	CBaseEntity::PrecacheModelFile(kGibsModel);
}

void CTEPhysicsProp::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nModelIndex = CBaseEntity::PrecacheModelFile(kGibsModel);
	m_nSkin = 0;
	// The gib takes the tester's full view angles, roll included.
	m_angRotation = angles;
	// Drawn in the order z, y, x.
	m_vecVelocity.z = TempEntityRandomFloat(0.0f, 20.0f);
	// Up to 10 units per second either way sideways against 0 to 20 upward, so the gib starts
	// level or rising and drifts a little.
	m_vecVelocity.y = TempEntityRandomFloat(-10.0f, 10.0f);
	m_vecVelocity.x = TempEntityRandomFloat(-10.0f, 10.0f);
	m_nFlags = 0;
	m_nEffects = 0;
	m_vecOrigin = SideTestPoint(origin, angles, kSpriteTestSideStep);
	SendToEveryPlayer(*this);
}

void CTEShatterSurface::RunTest(const Vector &origin, const QAngle &angles)
{
	// Size, shard size, colours and forces are left alone. Before the first TE_ShatterSurface call
	// they hold the constructor's defaults; after it, that call's values.
	m_vecOrigin = TempEntitySurfacePoint(origin, angles);
	SendToEveryPlayer(*this);
}

void CTEKillPlayerAttachments::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nPlayer = 1;
	SendToEveryPlayer(*this);
}

void TE_GlowSprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float life,
	float size, int brightness)
{
	CTEGlowSprite &sprite = g_TEGlowSprite;
	sprite.m_vecOrigin = VectorOrZero(position);
	sprite.m_nModelIndex = modelIndex;
	// Life and size are both floats, so swapping them at a call site compiles without complaint.
	sprite.m_fLife = life;
	sprite.m_fScale = size;
	sprite.m_nBrightness = brightness;
	sprite.Create(filter, delay);
}

void TE_Sprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float size,
	int brightness)
{
	CTESprite &sprite = g_TESprite;
	sprite.m_vecOrigin = VectorOrZero(position);
	sprite.m_nModelIndex = modelIndex;
	sprite.m_fScale = size;
	sprite.m_nBrightness = brightness;
	sprite.Create(filter, delay);
}

void TE_SpriteSpray(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
	int modelIndex, int speed, float noise, int count)
{
	CTESpriteSpray &spray = g_TESpriteSpray;
	spray.m_vecOrigin = VectorOrZero(position);
	spray.m_vecDirection = VectorOrZero(direction);
	spray.m_nModelIndex = modelIndex;
	// Speed and count have 8 unsigned bits each on the wire, so they need to stay within 0 to 255;
	// nothing here clamps them.
	spray.m_nSpeed = speed;
	spray.m_fNoise = noise;
	spray.m_nCount = count;
	spray.Create(filter, delay);
}

void TE_Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
	int frameRate)
{
	CTESmoke &smoke = g_TESmoke;
	smoke.m_vecOrigin = VectorOrZero(position);
	smoke.m_nModelIndex = modelIndex;
	smoke.m_fScale = scale;
	smoke.m_nFrameRate = frameRate;
	smoke.Create(filter, delay);
}

void TE_Fizz(IRecipientFilter &filter, float delay, const CBaseEntity *entity, int modelIndex, int density,
	int current)
{
	// Bubbles need an entity with an edict to fill: without one there is
	// nothing to send.
	const ServerEdict *edict = entity ? entity->GetEdict() : nullptr;
	// Returns before touching g_TEFizz, so a refused call leaves the previous contents in place.
	if (!edict || !engine)
		return;
	CTEFizz &fizz = g_TEFizz;
	// Clients cannot use a server pointer, so the entity is named by its edict index.
	fizz.m_nEntity = engine->IndexOfEdict(edict);
	fizz.m_nModelIndex = modelIndex;
	fizz.m_nDensity = density;
	fizz.m_nCurrent = current;
	fizz.Create(filter, delay);
}

void TE_MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &start, const QAngle &angles, float scale,
	int type)
{
	CTEMuzzleFlash &flash = g_TEMuzzleFlash;
	flash.m_vecOrigin = start;
	// The field is a Vector and not a QAngle, so the angles are copied across component by
	// component with no conversion into a direction.
	flash.m_vecAngles = Vector(angles.x, angles.y, angles.z);
	flash.m_flScale = scale;
	flash.m_nType = type;
	flash.Create(filter, delay);
}

void TE_PhysicsProp(IRecipientFilter &filter, float delay, int modelIndex, int skin, const Vector *position,
	const QAngle *angles, const Vector *velocity, int flags, int effects)
{
	CTEPhysicsProp &prop = g_TEPhysicsProp;
	prop.m_nModelIndex = modelIndex;
	prop.m_nSkin = skin;
	prop.m_vecOrigin = VectorOrZero(position);
	// Unlike the muzzle flash and the shattering surface, this kind stores its rotation as a
	// QAngle, so the angles are copied whole.
	prop.m_angRotation = angles ? *angles : QAngle(0.0f, 0.0f, 0.0f);
	prop.m_vecVelocity = VectorOrZero(velocity);
	prop.m_nFlags = flags;
	prop.m_nEffects = effects;
	prop.Create(filter, delay);
}

void TE_ShatterSurface(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	const Vector *force, const Vector *forcePos, float width, float height, float shardSize, int surfaceType,
	int frontRed, int frontGreen, int frontBlue, int backRed, int backGreen, int backBlue)
{
	CTEShatterSurface &surface = g_TEShatterSurface;
	surface.m_vecOrigin = VectorOrZero(position);
	// Missing angles leave the pane unrotated, and a missing force or force position below becomes
	// the zero vector; the event is still sent.
	surface.m_vecAngles = angles ? Vector(angles->x, angles->y, angles->z) : Vector(0.0f, 0.0f, 0.0f);
	surface.m_vecForce = VectorOrZero(force);
	surface.m_vecForcePos = VectorOrZero(forcePos);
	surface.m_flWidth = width;
	surface.m_flHeight = height;
	surface.m_flShardSize = shardSize;
	surface.m_nSurfaceType = surfaceType;
	// The casts keep the low 8 bits instead of clamping: 255 stays 255, 256 becomes 0 and 300
	// becomes 44. Callers should pass components from 0 to 255.
	surface.m_uchFrontColor[0] = static_cast<uint8>(frontRed);
	surface.m_uchFrontColor[1] = static_cast<uint8>(frontGreen);
	surface.m_uchFrontColor[2] = static_cast<uint8>(frontBlue);
	surface.m_uchBackColor[0] = static_cast<uint8>(backRed);
	surface.m_uchBackColor[1] = static_cast<uint8>(backGreen);
	surface.m_uchBackColor[2] = static_cast<uint8>(backBlue);
	surface.Create(filter, delay);
}

void TE_Impact(IRecipientFilter &filter, float delay)
{
	// No field is assigned anywhere in this function, so what goes out is the instance as it
	// stands, with its members still at their zero initialisers.
	g_TEImpact.Create(filter, delay);
}

void TE_KillPlayerAttachments(IRecipientFilter &filter, float delay, int player)
{
	// Stored as a full int; the narrowing to 5 bits comes with the network encoding, which carries
	// 0 to 31 unchanged.
	g_TEKillPlayerAttachments.m_nPlayer = player;
	g_TEKillPlayerAttachments.Create(filter, delay);
}
