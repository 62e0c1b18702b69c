/*
 * Sends impact effects (sparks, ricochets, splashes, blood and thrown gibs) to clients as temp
 * entities. Every kind keeps a global object that a TE_ function fills and passes to Create for a
 * chosen set of recipients. The RunTest methods fill the fields with fixed or random sample values
 * relative to the tester and broadcast them. The blood sprite and the break model also depend on
 * model indices: the first takes shared globals, the second precaches its test model through
 * PrecacheAssets. Fields keep their values from send to send, so any field left unset repeats the
 * last one.
 */
#include "server/effects/teimpacts.h"

#include "server/core/entity/baseentity.h"
#include "server/effects/tempentity.h"
#include "server/effects/utileffects.h"
#include "server/player/weaponeffects.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// The ricochet table adds no property of its own; it nests the whole sparks table at offset 0. A
// field added to the sparks list therefore travels with both kinds, and the ricochet must keep the
// sparks class as its base at the start of the object.
BEGIN_SEND_TABLE(DT_TEMetalSparks)
	TE_PROPS_METALSPARKS(TE_SEND_PROP, CTEMetalSparks)
END_SEND_TABLE_BUILDER(DT_TEMetalSparks)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEMetalSparks)

BEGIN_SEND_TABLE(DT_TEArmorRicochet)
	MakeSendPropTable("baseclass", 0, &DT_TEMetalSparks),
END_SEND_TABLE_BUILDER(DT_TEArmorRicochet)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEArmorRicochet)

BEGIN_SEND_TABLE(DT_TEEnergySplash)
	TE_PROPS_ENERGYSPLASH(TE_SEND_PROP, CTEEnergySplash)
END_SEND_TABLE_BUILDER(DT_TEEnergySplash)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEEnergySplash)

BEGIN_SEND_TABLE(DT_TEBloodSprite)
	TE_PROPS_BLOODSPRITE(TE_SEND_PROP, CTEBloodSprite)
END_SEND_TABLE_BUILDER(DT_TEBloodSprite)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBloodSprite)

BEGIN_SEND_TABLE(DT_TEBloodStream)
	MakeSendPropTable("baseclass", 0, &DT_TEParticleSystem),
	TE_PROPS_BLOODSTREAM(TE_SEND_PROP, CTEBloodStream)
END_SEND_TABLE_BUILDER(DT_TEBloodStream)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBloodStream)

BEGIN_SEND_TABLE(DT_TEBreakModel)
	MakeSendPropTable("baseclass", 0, &DT_BaseTempEntity),
	TE_PROPS_BREAKMODEL(TE_SEND_PROP, CTEBreakModel)
END_SEND_TABLE_BUILDER(DT_TEBreakModel)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBreakModel)

namespace
{
constexpr float kNearTestDistance = 50.0f;
constexpr float kFarTestDistance = 100.0f;
constexpr float kBreakTestSideStep = 25.0f;
constexpr float kBreakTestBox = 16.0f;
const char kGibsModel[] = "models/gibs/hgibs.mdl";

// Unlike TempEntityFlatForward, this keeps the pitch. The spark and splash tests therefore spray
// up or down with the view, although their position is worked out from the level direction.
Vector ForwardOf(const QAngle &angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	return forward;
}
} // namespace

// The ricochet inherits this method. Run on that object it fills the ricochet's own copy of the
// fields, and leaves the sparks object alone.
void CTEMetalSparks::RunTest(const Vector &origin, const QAngle &angles)
{
	m_vecPos = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kFarTestDistance);
	m_vecDir = ForwardOf(angles);
	SendToEveryPlayer(*this);
}

void CTEEnergySplash::RunTest(const Vector &origin, const QAngle &angles)
{
	m_vecPos = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kFarTestDistance);
	m_vecDir = ForwardOf(angles);
	SendToEveryPlayer(*this);
}

void CTEBloodSprite::RunTest(const Vector &origin, const QAngle &angles)
{
	r = 255;
	g = 255;
	b = 63;
	a = 255;
	m_nSize = 16;
	// The indices are read at send time rather than stored once, so the test follows the globals'
	// current values, as TE_BloodSprite does.
	m_nSprayModel = g_sModelIndexBloodSpray;
	m_nDropModel = g_sModelIndexBloodDrop;
	m_vecOrigin = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kNearTestDistance);
	SendToEveryPlayer(*this);
}

void CTEBloodStream::RunTest(const Vector &origin, const QAngle &angles)
{
	r = 247;
	g = 0;
	b = 0;
	a = 255;
	// The amount is drawn before the direction.
	m_nAmount = TempEntityRandomInt(50, 150);
	// Writes the direction straight into the field. It draws random numbers too, so swapping it
	// with the amount above would give both different values for the same random sequence.
	UTIL_RandomBloodVector(m_vecDirection);
	m_vecOrigin = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kNearTestDistance);
	SendToEveryPlayer(*this);
}

// Reached through CBaseTempEntity::PrecacheAll, which visits every listed temp entity. The
// returned index is dropped here, because RunTest asks for it again.
void CTEBreakModel::PrecacheAssets()
{
	CBaseEntity::PrecacheModelFile(kGibsModel);
}

void CTEBreakModel::RunTest(const Vector &origin, const QAngle &angles)
{
	// Precaching the same path again yields the model's index, so the test does not rely on an
	// index saved earlier.
	m_nModelIndex = CBaseEntity::PrecacheModelFile(kGibsModel);
	m_angRotation = angles;
	m_vecSize = Vector(kBreakTestBox, kBreakTestBox, kBreakTestBox);
	// Drawn in the order z, y, x.
	m_vecVelocity.z = TempEntityRandomFloat(0.0f, 20.0f);
	// Each draw advances the random stream, so these are separate statements: the evaluation order
	// of constructor arguments in a single Vector expression is not fixed by C++. The ranges make
	// the gibs drift up to 10 sideways on each axis and never start downwards.
	m_vecVelocity.y = TempEntityRandomFloat(-10.0f, 10.0f);
	m_vecVelocity.x = TempEntityRandomFloat(-10.0f, 10.0f);
	m_nRandomization = 100;
	m_nCount = 10;
	m_fTime = 5.0f;
	m_nFlags = 0;
	// The sideways step is added after the flat forward offset. The right vector comes from the
	// full angles, so a rolled view would also move the point vertically.
	m_vecOrigin = TempEntityTestPoint(origin, angles, kTempEntityTestHeight, kNearTestDistance) +
		TempEntityRight(angles) * kBreakTestSideStep;
	SendToEveryPlayer(*this);
}

void TE_MetalSparks(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction)
{
	g_TEMetalSparks.m_vecPos = VectorOrZero(position);
	g_TEMetalSparks.m_vecDir = VectorOrZero(direction);
	g_TEMetalSparks.Create(filter, delay);
}

void TE_ArmorRicochet(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction)
{
	// Writes the ricochet's own object, although the fields are inherited from the sparks class.
	// The two effects can be sent in turn without disturbing each other's stored values.
	g_TEArmorRicochet.m_vecPos = VectorOrZero(position);
	g_TEArmorRicochet.m_vecDir = VectorOrZero(direction);
	g_TEArmorRicochet.Create(filter, delay);
}

void TE_EnergySplash(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
	bool explosive)
{
	g_TEEnergySplash.m_vecPos = VectorOrZero(position);
	g_TEEnergySplash.m_vecDir = VectorOrZero(direction);
	g_TEEnergySplash.m_bExplosive = explosive;
	g_TEEnergySplash.Create(filter, delay);
}

void TE_BloodSprite(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r,
	int g, int b, int a, int size)
{
	CTEBloodSprite &sprite = g_TEBloodSprite;
	sprite.m_vecOrigin = VectorOrZero(origin);
	sprite.m_vecDirection = VectorOrZero(direction);
	sprite.r = r;
	sprite.g = g;
	sprite.b = b;
	sprite.a = a;
	sprite.m_nSize = size;
	// Always the shared blood sprites.
	sprite.m_nSprayModel = g_sModelIndexBloodSpray;
	sprite.m_nDropModel = g_sModelIndexBloodDrop;
	sprite.Create(filter, delay);
}

void TE_BloodStream(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *direction, int r,
	int g, int b, int a, int amount)
{
	CTEBloodStream &stream = g_TEBloodStream;
	// The origin field belongs to the particle system base, and the rest is declared in the blood
	// stream class; both are parts of the one object that Create sends.
	stream.m_vecOrigin = VectorOrZero(origin);
	stream.m_vecDirection = VectorOrZero(direction);
	stream.r = r;
	stream.g = g;
	stream.b = b;
	stream.a = a;
	stream.m_nAmount = amount;
	stream.Create(filter, delay);
}

void TE_BreakModel(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	const Vector *size, const Vector *velocity, int modelIndex, int randomization, int count, float time, int flags)
{
	CTEBreakModel &model = g_TEBreakModel;
	model.m_vecOrigin = VectorOrZero(position);
	// Missing angles become zero rotation, so the angles of an earlier break never leak into this
	// send.
	model.m_angRotation = angles ? *angles : QAngle(0.0f, 0.0f, 0.0f);
	model.m_vecSize = VectorOrZero(size);
	model.m_vecVelocity = VectorOrZero(velocity);
	model.m_nModelIndex = modelIndex;
	model.m_nRandomization = randomization;
	model.m_nCount = count;
	model.m_fTime = time;
	model.m_nFlags = flags;
	model.Create(filter, delay);
}
