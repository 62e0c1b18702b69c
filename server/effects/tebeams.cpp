/*
 * Fills and sends the beam temp entities, and lays out the tables that carry their fields to the
 * clients. Game code calls a TE_ function or PlayBeamFollow, which writes its arguments into one
 * global object for that beam kind and hands it to Create with the filter and delay. The RunTest
 * methods fill their own object with fixed values and send it to every player, except for
 * BeamFollow. The global objects live on between calls, so a field that a call does not write goes
 * out with the value it had before.
 */
#include "server/effects/tebeams.h"

#include "server/player/weaponeffects.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// The other beam tables nest this one at offset 0, so the CTEBaseBeam part has to stay at the
// start of each of those objects; the spline has no such part and no such entry. TE_PROPS_BEAMENTS
// serves both CTEBeamEnts and CTEBeamLaser, so a field it lists must exist under the same name in
// both.
BEGIN_SEND_TABLE(DT_BaseBeam)
	TE_PROPS_BASEBEAM(TE_SEND_PROP, CTEBaseBeam)
END_SEND_TABLE_BUILDER(DT_BaseBeam)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBaseBeam)

BEGIN_SEND_TABLE(DT_TEBeamEntPoint)
	MakeSendPropTable("baseclass", 0, &DT_BaseBeam),
	TE_PROPS_BEAMENTPOINT(TE_SEND_PROP, CTEBeamEntPoint)
END_SEND_TABLE_BUILDER(DT_TEBeamEntPoint)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamEntPoint)

BEGIN_SEND_TABLE(DT_TEBeamEnts)
	MakeSendPropTable("baseclass", 0, &DT_BaseBeam),
	TE_PROPS_BEAMENTS(TE_SEND_PROP, CTEBeamEnts)
END_SEND_TABLE_BUILDER(DT_TEBeamEnts)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamEnts)

BEGIN_SEND_TABLE(DT_TEBeamLaser)
	MakeSendPropTable("baseclass", 0, &DT_BaseBeam),
	TE_PROPS_BEAMENTS(TE_SEND_PROP, CTEBeamLaser)
END_SEND_TABLE_BUILDER(DT_TEBeamLaser)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamLaser)

BEGIN_SEND_TABLE(DT_TEBeamPoints)
	MakeSendPropTable("baseclass", 0, &DT_BaseBeam),
	TE_PROPS_BEAMPOINTS(TE_SEND_PROP, CTEBeamPoints)
END_SEND_TABLE_BUILDER(DT_TEBeamPoints)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamPoints)

// 11 bits for references that need 13: the clients read 11.
BEGIN_SEND_TABLE(DT_TEBeamRing)
	MakeSendPropTable("baseclass", 0, &DT_BaseBeam),
	TE_PROPS_BEAMRING(TE_SEND_PROP, CTEBeamRing)
END_SEND_TABLE_BUILDER(DT_TEBeamRing)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamRing)

BEGIN_SEND_TABLE(DT_TEBeamRingPoint)
	MakeSendPropTable("baseclass", 0, &DT_BaseBeam),
	TE_PROPS_BEAMRINGPOINT(TE_SEND_PROP, CTEBeamRingPoint)
END_SEND_TABLE_BUILDER(DT_TEBeamRingPoint)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamRingPoint)

BEGIN_SEND_TABLE(DT_TEBeamFollow)
	MakeSendPropTable("baseclass", 0, &DT_BaseBeam),
	TE_PROPS_BEAMFOLLOW(TE_SEND_PROP, CTEBeamFollow)
END_SEND_TABLE_BUILDER(DT_TEBeamFollow)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamFollow)

BEGIN_SEND_TABLE(DT_TEBeamSpline)
	TE_PROPS_BEAMSPLINE(TE_SEND_PROP, CTEBeamSpline)
END_SEND_TABLE_BUILDER(DT_TEBeamSpline)
IMPLEMENT_TEMP_ENTITY_CLASS(CTEBeamSpline)

namespace
{
// The beam tests' geometry.
constexpr float kEntPointTestHeight = 24.0f;
constexpr float kEntPointTestDistance = 50.0f;
constexpr float kPointsTestHeight = 30.0f;
constexpr float kPointsTestDistance = 75.0f;
// Applied to each side of the centre, which makes the test beam 50 units long.
constexpr float kPointsTestHalfLength = 25.0f;
constexpr float kRingTestStartRadius = 16.0f;
constexpr float kRingTestEndRadius = 256.0f;
constexpr float kSplineTestHeight = 24.0f;
constexpr float kSplineTestDistance = 100.0f;
// Used twice: as the distance from the centre to the first point, and divided by the number of
// points as the sideways step.
constexpr float kSplineTestSpan = 128.0f;
constexpr float kSplineTestDepth = 30.0f;
// Must not exceed CTEBeamSpline::MAX_POINTS, because the test writes this many array slots without
// a check.
constexpr int kSplineTestPoints = 6;

// The two beams between entities (plain and laser) share their filling.
template <class Beam>
void SendEntityBeam(Beam &beam, IRecipientFilter &filter, float delay, int startEntity, int endEntity,
	int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
	int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	// A template is needed because the entity fields belong to the two beam classes, not to their
	// common base. There is no lower limit here as in TE_BeamEntPoint: entity 5 becomes 0x1005 and
	// entity 0 becomes 0x1000.
	beam.m_nStartEntity = BeamEntityReference(startEntity);
	beam.m_nEndEntity = BeamEntityReference(endEntity);
	beam.SetLook(modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b,
		a, speed);
	beam.Create(filter, delay);
}

// Their test: from entity 1 to entity 0 (plain numbers), orange.
template <class Beam>
void RunEntityBeamTest(Beam &beam)
{
	// Written without BeamEntityReference, so these go out as 1 and 0 and not as 0x1001 and
	// 0x1000.
	beam.m_nStartEntity = 1;
	beam.m_nEndEntity = 0;
	beam.SetTestLook(127, 63, 0, 150);
	SendToEveryPlayer(beam);
}
} // namespace

// Leaves m_nFlags alone, so a beam kind with flags sets them itself. Many neighbouring parameters
// are integers, and the compiler accepts two of them swapped, so check the order at each call. The
// colour parameters have long names because r, g, b and a are the members here.
void CTEBaseBeam::SetLook(int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
	float endWidth, int fadeLength, float amplitude, int red, int green, int blue, int alpha, int speed)
{
	m_nModelIndex = modelIndex;
	m_nHaloIndex = haloIndex;
	m_nStartFrame = startFrame;
	m_nFrameRate = frameRate;
	m_fLife = life;
	m_fWidth = width;
	m_fEndWidth = endWidth;
	m_nFadeLength = fadeLength;
	m_fAmplitude = amplitude;
	r = red;
	g = green;
	b = blue;
	a = alpha;
	m_nSpeed = speed;
}

// Does not write the halo, end width, fade length or flags: a test sends these as the object last
// held them, for instance from an earlier TE_ call on the same object.
void CTEBaseBeam::SetTestLook(int red, int green, int blue, int alpha)
{
	m_nModelIndex = g_sModelIndexSmoke;
	m_nStartFrame = 0;
	m_nFrameRate = 10;
	m_fLife = 2.0f;
	m_fWidth = 1.0f;
	m_fAmplitude = 1.0f;
	r = red;
	g = green;
	b = blue;
	a = alpha;
	m_nSpeed = 1;
}

// Writes the same set of fields as SetTestLook, with a longer life and a fixed colour, so the
// halo, end width, fade length and flags again keep their values.
void CTEBaseBeam::SetRingTestLook()
{
	m_nModelIndex = g_sModelIndexSmoke;
	m_nStartFrame = 0;
	m_nFrameRate = 2;
	m_fLife = 10.0f;
	m_fWidth = 2.0f;
	m_fAmplitude = 1.0f;
	r = 255;
	g = 255;
	b = 0;
	a = 127;
	m_nSpeed = 5;
}

void CTEBeamEntPoint::RunTest(const Vector &origin, const QAngle &angles)
{
	// Only the start entity and the end point are set here; the start point and the end entity
	// keep what the object held.
	m_nStartEntity = 1;
	SetTestLook(0, 63, 127, 150);
	m_vecEndPoint = TempEntityTestPoint(origin, angles, kEntPointTestHeight, kEntPointTestDistance);
	SendToEveryPlayer(*this);
}

void CTEBeamEnts::RunTest(const Vector &origin, const QAngle &angles)
{
	RunEntityBeamTest(*this);
}

void CTEBeamLaser::RunTest(const Vector &origin, const QAngle &angles)
{
	RunEntityBeamTest(*this);
}

void CTEBeamPoints::RunTest(const Vector &origin, const QAngle &angles)
{
	SetTestLook(0, 63, 127, 150);
	const Vector centre = TempEntityTestPoint(origin, angles, kPointsTestHeight, kPointsTestDistance);
	const Vector right = TempEntityRight(angles);
	// The beam runs from left to right: the start lies 25 units left of the centre and the end 25
	// units right of it.
	m_vecEndPoint = centre + right * kPointsTestHalfLength;
	m_vecStartPoint = centre - right * kPointsTestHalfLength;
	SendToEveryPlayer(*this);
}

void CTEBeamRing::RunTest(const Vector &origin, const QAngle &angles)
{
	m_nStartEntity = 1;
	m_nEndEntity = 0;
	SetRingTestLook();
	SendToEveryPlayer(*this);
}

void CTEBeamRingPoint::RunTest(const Vector &origin, const QAngle &angles)
{
	// The ring is centred on the origin itself, without the height and distance that the point
	// tests add.
	m_vecCenter = origin;
	m_flStartRadius = kRingTestStartRadius;
	m_flEndRadius = kRingTestEndRadius;
	SetRingTestLook();
	SendToEveryPlayer(*this);
}

void CTEBeamSpline::RunTest(const Vector &origin, const QAngle &angles)
{
	const Vector right = TempEntityRight(angles);
	const Vector forward = TempEntityFlatForward(angles);
	// Whole units per step, the remainder dropped.
	const float across = static_cast<float>(static_cast<int>(kSplineTestSpan) / kSplineTestPoints);
	// Both divisions are done on integers before going back to float: 128 / 6 gives 21 across and
	// 30 / 6 gives 5 ahead.
	const float ahead = static_cast<float>(static_cast<int>(kSplineTestDepth) / kSplineTestPoints);
	m_nPoints = kSplineTestPoints;
	// The first point lies 128 units left of the test point. Five steps later the sixth is 5 * 21
	// = 105 units further right and 5 * 5 = 25 further ahead.
	Vector point = TempEntityTestPoint(origin, angles, kSplineTestHeight, kSplineTestDistance) -
		right * kSplineTestSpan;
	for (int i = 0; i < kSplineTestPoints; i++)
	{
		// The point is stored before it moves on, so slot 0 holds the starting position.
		m_vecPoints[i] = point;
		point = point + right * across + forward * ahead;
	}
	SendToEveryPlayer(*this);
}

void TE_BeamEntPoint(IRecipientFilter &filter, float delay, int startEntity, const Vector *start, int endEntity,
	const Vector *end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
	float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	CTEBeamEntPoint &beam = g_TEBeamEntPoint;
	// The test against 1 keeps the attachment bit off when there is no entity. BeamEntityReference
	// alone would turn 0 into 0x1000 and -1 into 0x1FFF.
	beam.m_nStartEntity = startEntity < 1 ? 0 : BeamEntityReference(startEntity);
	beam.m_nEndEntity = endEntity < 1 ? 0 : BeamEntityReference(endEntity);
	// The positions are passed by pointer so that a caller can leave one out; it then replaces the
	// point of the previous beam with zero instead of keeping it.
	beam.m_vecStartPoint = VectorOrZero(start);
	beam.m_vecEndPoint = VectorOrZero(end);
	beam.SetLook(modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b,
		a, speed);
	beam.Create(filter, delay);
}

void TE_BeamEnts(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed)
{
	// Differs from TE_BeamLaser only in the global object, and so in the class and table that the
	// clients receive.
	SendEntityBeam(g_TEBeamEnts, filter, delay, startEntity, endEntity, modelIndex, haloIndex, startFrame, frameRate,
		life, width, endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

void TE_BeamLaser(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed)
{
	SendEntityBeam(g_TEBeamLaser, filter, delay, startEntity, endEntity, modelIndex, haloIndex, startFrame, frameRate,
		life, width, endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

void TE_BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed)
{
	CTEBeamPoints &beam = g_TEBeamPoints;
	// This kind has no entity fields, so both ends are fixed positions in the world.
	beam.m_vecStartPoint = VectorOrZero(start);
	beam.m_vecEndPoint = VectorOrZero(end);
	beam.SetLook(modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b,
		a, speed);
	beam.Create(filter, delay);
}

void TE_BeamRing(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, int spread, float amplitude, int r,
	int g, int b, int a, int speed, int flags)
{
	CTEBeamRing &beam = g_TEBeamRing;
	beam.m_nStartEntity = BeamEntityReference(startEntity);
	beam.m_nEndEntity = BeamEntityReference(endEntity);
	// The width is given for both the start and the end width, so the end width of an earlier ring
	// cannot linger in the object.
	beam.SetLook(modelIndex, haloIndex, startFrame, frameRate, life, width, width, 0, amplitude, r, g, b, a, speed);
	// Written on every call because SetLook skips it; otherwise the flags of the previous ring
	// would be sent again.
	beam.m_nFlags = flags;
	beam.Create(filter, delay);
}

void TE_BeamRingPoint(IRecipientFilter &filter, float delay, const Vector *center, float startRadius,
	float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
	int spread, float amplitude, int r, int g, int b, int a, int speed, int flags)
{
	CTEBeamRingPoint &beam = g_TEBeamRingPoint;
	beam.m_vecCenter = VectorOrZero(center);
	// The radii are stored as given, without a check of their order: the test grows from 16 to
	// 256, and a start above the end is passed on too.
	beam.m_flStartRadius = startRadius;
	beam.m_flEndRadius = endRadius;
	beam.SetLook(modelIndex, haloIndex, startFrame, frameRate, life, width, width, 0, amplitude, r, g, b, a, speed);
	beam.m_nFlags = flags;
	beam.Create(filter, delay);
}

void TE_BeamSpline(IRecipientFilter &filter, float delay, int count, const Vector *points)
{
	CTEBeamSpline &spline = g_TEBeamSpline;
	// The array holds 16: a longer list is cut there and says so.
	const int copied = count < 1 || !points ? 0 : (count > CTEBeamSpline::MAX_POINTS ? CTEBeamSpline::MAX_POINTS : count);
	spline.m_nPoints = count > CTEBeamSpline::MAX_POINTS ? CTEBeamSpline::MAX_POINTS : count;
	for (int i = 0; i < copied; i++)
		spline.m_vecPoints[i] = points[i];
	// Clears what an earlier, longer spline left behind: after 10 points, a call with 4 would
	// otherwise still hold the old ones in slots 4 to 9.
	for (int i = copied; i < CTEBeamSpline::MAX_POINTS; i++)
		spline.m_vecPoints[i] = Vector(0.0f, 0.0f, 0.0f);
	spline.Create(filter, delay);
}

void PlayBeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex,
	float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a)
{
	// The fields are written one by one because SetLook would also overwrite the amplitude and
	// speed, which this function leaves as they are.
	CTEBeamFollow &beam = g_TEBeamFollow;
	beam.m_iEntIndex = BeamEntityReference(entityIndex);
	beam.m_nModelIndex = modelIndex;
	beam.m_nHaloIndex = haloIndex;
	beam.m_nStartFrame = 0;
	beam.m_nFrameRate = 0;
	beam.m_fLife = life;
	beam.m_fWidth = width;
	beam.m_fEndWidth = endWidth;
	// The casts drop the fraction, so 127.9 becomes 127. The fade length and colours must fit in
	// an int32, since C++ does not define the conversion of a larger float.
	beam.m_nFadeLength = static_cast<int32>(fadeLength);
	beam.r = static_cast<int32>(r);
	beam.g = static_cast<int32>(g);
	beam.b = static_cast<int32>(b);
	beam.a = static_cast<int32>(a);
	beam.Create(filter, delay);
}
