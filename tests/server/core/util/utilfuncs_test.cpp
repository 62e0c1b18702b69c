/*
 * Checks the helper functions for directions, geometry, traces, text, teams, game files, seeded
 * random numbers and decryption, mostly by running tables of inputs against expected outputs.
 * Tests that need entities use a fixture whose engine records trace calls and returns preset
 * results. Helpers that reach a global interface are tested by swapping the pointer for the length
 * of a scope, which then puts the old one back. Outputs are often filled with odd values
 * beforehand, so that a field a helper leaves unwritten is told apart from one it sets to zero.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/icvar.h"
#include "entitytest.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/util/decryption.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/gamefiles.h"
#include "server/core/util/geometryutils.h"
#include "game_shared/util/seededrandom.h"
#include "server/core/util/teams.h"
#include "server/core/util/textformat.h"
#include "game_shared/util/textparsing.h"
#include "game_shared/util/traces.h"
#include "sharedrandomseed.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/icecipher.h"
#include "vstdlib/random.h"

namespace
{
// For results that pass through trigonometry or normalisation; values that must come out exactly
// are compared with EXPECT_EQ instead.
constexpr float kTolerance = 1e-4f;

void ExpectVectorNear(const Vector &actual, const Vector &expected, const char *label = "")
{
	EXPECT_NEAR(actual.x, expected.x, kTolerance) << label;
	EXPECT_NEAR(actual.y, expected.y, kTolerance) << label;
	EXPECT_NEAR(actual.z, expected.z, kTolerance) << label;
}

// The 4x4 matrix of an origin and angles: the 3x4 transform over (0, 0, 0, 1).
void ExpectTransform(const Matrix4x4 &matrix, const Vector &origin, const QAngle &angles)
{
	Matrix3x4 transform;
	AnglesOriginToMatrix3x4(angles, origin, transform);
	for (int row = 0; row < 4; ++row)
	{
		for (int column = 0; column < 4; ++column)
		{
			// The comparison is exact, which holds as long as the helper's upper rows match
			// AnglesOriginToMatrix3x4 bit for bit.
			const float expected = row < 3 ? transform[row][column] : (column == 3 ? 1.0f : 0.0f);
			EXPECT_EQ(matrix.m[row][column], expected) << row << "," << column;
		}
	}
}

void ExpectIdentity(const Matrix4x4 &matrix)
{
	for (int row = 0; row < 4; ++row)
	{
		for (int column = 0; column < 4; ++column)
			EXPECT_EQ(matrix.m[row][column], row == column ? 1.0f : 0.0f) << row << "," << column;
	}
}

Matrix3x4 YawMatrix(float yaw)
{
	Matrix3x4 matrix;
	AnglesOriginToMatrix3x4(QAngle(0.0f, yaw, 0.0f), Vector(0.0f, 0.0f, 0.0f), matrix);
	return matrix;
}

// Entities placed for the geometry helpers, removed after each test.
class UtilEntityTest : public EntityTest<>
{
protected:
	// Finishes the entity first and then teleports it into place, so the origin, angles and
	// velocity passed here are the ones the test sees. With serverOnly set the entity has no
	// edict.
	CBaseEntity *Make(const Vector &origin, const QAngle &angles, const Vector &velocity, bool serverOnly = false)
	{
		CBaseEntity *entity = m_Context.Finish(new CBaseEntity(serverOnly), "info_target");
		entity->TeleportTo(&origin, &angles, &velocity);
		return entity;
	}
};

// A console-variable interface that knows one variable.
class COneVarCvar final : public ICvar
{
public:
	// A null variable is allowed and makes every lookup fail, which is how the case of a missing
	// variable is tested.
	explicit COneVarCvar(ConVar *var) : m_pVar(var) {}
	bool RegisterConCommandBase(ConCommandBase *) override { return false; }
	void UnregisterConCommandBase(ConCommandBase *) override {}
	void UnregisterConCommandsWithFlags(int) override {}
	ConCommandBase *FindCommandBase(const char *name) override { return FindVar(name); }
	ConVar *FindVar(const char *name) override
	{
		// The name must match exactly, including case.
		return m_pVar && !strcmp(name, m_pVar->GetCommandName()) ? m_pVar : nullptr;
	}
	ConCommand *FindCommand(const char *) override { return nullptr; }
	int GetCommandBaseCount() const override { return 0; }
	ConCommandBase *GetCommandBase(int) override { return nullptr; }
	void InstallGlobalChangeCallback(FnGlobalChangeCallback_t) override {}
	void RemoveGlobalChangeCallback(FnGlobalChangeCallback_t) override {}
	void CallGlobalChangeCallback(ConVar *, const char *) override {}
	const char *GetCommandLineValue(const char *) override { return nullptr; }

private:
	ConVar *m_pVar;
};

class CCvarScope
{
public:
	// The interface is borrowed, not owned, so it has to be declared before the scope and outlive
	// it. Nested scopes restore correctly because locals are destroyed in reverse order.
	explicit CCvarScope(ICvar *cvar) : m_pPrevious(g_pCVar) { g_pCVar = cvar; }
	~CCvarScope() { g_pCVar = m_pPrevious; }

private:
	ICvar *m_pPrevious;
};

class CFileSystemScope
{
public:
	// Works as CCvarScope does, for the file system pointer; buffers read inside the scope should
	// be released before it ends.
	explicit CFileSystemScope(IFileSystem *fileSystem) : m_pPrevious(g_pFullFileSystem)
	{
		g_pFullFileSystem = fileSystem;
	}
	~CFileSystemScope() { g_pFullFileSystem = m_pPrevious; }

private:
	IFileSystem *m_pPrevious;
};
} // namespace

// ---------------------------------------------------------------------------
// Directions and angles

TEST(UtilDirections, YawAndPitchOfDirections)
{
	struct Case
	{
		Vector direction;
		float yaw;
		float pitch;
	};
	// Yaw runs from 0 up to 360, so (1, -1, 0) is 315 and not -45. Pitch is negative upwards: (1,
	// 0, 1) climbs at 45 degrees and gives -45. The steep case is 90 degrees less atan(0.0001),
	// about 0.00573, hence -89.99427.
	const Case cases[] = {
		{Vector(1, 0, 0), 0.0f, 0.0f},
		{Vector(0, 1, 0), 90.0f, 0.0f},
		{Vector(-1, 0, 0), 180.0f, 0.0f},
		{Vector(0, -1, 0), 270.0f, 0.0f},
		{Vector(1, -1, 0), 315.0f, 0.0f},
		{Vector(1, 0, 1), 0.0f, -45.0f},
		{Vector(0, -2, -2), 270.0f, 45.0f},
		// Straight up and down are -180 and 180, not the -90 and +90 the
		// neighbouring directions approach.
		{Vector(0, 0, 1), 0.0f, -180.0f},
		{Vector(0, 0, -1), 0.0f, 180.0f},
		{Vector(0.0001f, 0, 1), 0.0f, -89.99427f},
		{Vector(0, 0, 0), 0.0f, -180.0f},
	};
	for (const Case &c : cases)
	{
		EXPECT_NEAR(UTIL_DirectionYaw(c.direction), c.yaw, kTolerance) << c.direction.x << " " << c.direction.y;
		EXPECT_NEAR(UTIL_DirectionPitch(c.direction), c.pitch, kTolerance) << c.direction.x << " " << c.direction.z;
	}
}

TEST(UtilDirections, YawDirectionAndLocalAngles)
{
	ExpectVectorNear(UTIL_YawDirection(90.0f), Vector(0, 1, 0));
	ExpectVectorNear(UTIL_YawDirection(-180.0f), Vector(-1, 0, 0));

	const Matrix3x4 identity = YawMatrix(0.0f);
	const Matrix3x4 turned = YawMatrix(90.0f);  // forward +y, left -x
	struct Case
	{
		const Matrix3x4 *matrix;
		Vector direction;
		float localYaw;
		float localPitch;
	};
	// Both angles lie in 0 to 360, and here pitch is positive upwards, the reverse of
	// UTIL_DirectionPitch. For the turned matrix and (1, 0, 1), +x is to the right, so x' = 0 and
	// y' = -1: yaw is atan2(1, 0) = 90, and with no forward part the pitch is 90 too.
	const Case cases[] = {
		{&identity, Vector(5, 0, 0), 0.0f, 0.0f},
		// atan2(-y', x'): a direction to the left is 270.
		{&identity, Vector(0, 3, 0), 270.0f, 0.0f},
		{&identity, Vector(0, -3, 0), 90.0f, 0.0f},
		{&identity, Vector(0, 0, 2), 0.0f, 90.0f},
		{&identity, Vector(0, 0, -2), 0.0f, 270.0f},
		{&turned, Vector(0, 4, 0), 0.0f, 0.0f},
		{&turned, Vector(1, 0, 1), 90.0f, 90.0f},
		{&identity, Vector(0, 0, 0), 0.0f, 0.0f},
	};
	for (const Case &c : cases)
	{
		EXPECT_NEAR(UTIL_LocalYaw(*c.matrix, c.direction), c.localYaw, kTolerance);
		EXPECT_NEAR(UTIL_LocalPitchAngle(*c.matrix, c.direction), c.localPitch, kTolerance);
	}
}

TEST(UtilDirections, SnapToAxis)
{
	struct Case
	{
		Vector in;
		Vector out;
	};
	// With a tolerance of 0.002 a component has to exceed 0.998 in size to snap. 0.9995 does,
	// while 0.7 does not and leaves the whole vector as it was.
	const Case cases[] = {
		{Vector(0.9999f, 0.01f, 0.0f), Vector(1, 0, 0)},
		{Vector(0.01f, -0.9995f, 0.02f), Vector(0, -1, 0)},
		{Vector(0.0f, 0.0f, -1.0f), Vector(0, 0, -1)},
		{Vector(0.7f, 0.7f, 0.1f), Vector(0.7f, 0.7f, 0.1f)},
		// The first component past the limit wins.
		{Vector(-0.9999f, 0.9999f, 0.0f), Vector(-1, 0, 0)},
	};
	for (const Case &c : cases)
	{
		Vector v = c.in;
		UTIL_SnapDirectionToAxis(v, 0.002f);
		EXPECT_EQ(v, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
	}
}

// ---------------------------------------------------------------------------
// Points, lines and segments

TEST(UtilGeometry, ClampOffsetKeepsTheSumInsideTheBox)
{
	Vector offset(10, -10, 0);
	// On x, 5 + 10 = 15 passes the limit of 8, so the offset shrinks to 3. On y, 5 - 10 = -5 is
	// within the box, which extends to the negative side as well, so -10 stays.
	UTIL_ClampOffset(offset, Vector(5, 5, 5), Vector(8, 8, 8));
	EXPECT_EQ(offset, Vector(3, -10, 0));
	Vector inside(1, 1, 1);
	UTIL_ClampOffset(inside, Vector(0, 0, 0), Vector(8, 8, 8));
	EXPECT_EQ(inside, Vector(1, 1, 1));
}

TEST(UtilGeometry, DotToPoint2DIgnoresHeight)
{
	EXPECT_NEAR(UTIL_DotToPoint2D(Vector(0, 0, 0), Vector(10, 0, 100), Vector(1, 0, 0)), 1.0f, kTolerance);
	EXPECT_NEAR(UTIL_DotToPoint2D(Vector(0, 0, 0), Vector(10, 0, 100), Vector(0, 1, 0)), 0.0f, kTolerance);
	// From (1, 1) to the origin the unit direction is (-0.7071, -0.7071), and its dot with +x is
	// the first component.
	EXPECT_NEAR(UTIL_DotToPoint2D(Vector(1, 1, 0), Vector(0, 0, 0), Vector(1, 0, 0)), -0.70710677f, kTolerance);
	// The points differ in height alone, so the flat direction has no length; the result is a
	// plain 0 and not a division by zero.
	EXPECT_EQ(UTIL_DotToPoint2D(Vector(3, 3, 0), Vector(3, 3, 9), Vector(1, 0, 0)), 0.0f);
}

TEST(UtilGeometry, ClosestPointOnLineWithAndWithoutClamp)
{
	const Vector a(0, 0, 0), b(10, 0, 0);
	struct Case
	{
		Vector point;
		bool clamp;
		Vector expected;
	};
	// The point at x = -5 lies half a segment before the start, and x = 15 half a segment past the
	// end. Without the clamp the line is endless and both project straight onto it; with the clamp
	// they end at a and b.
	const Case cases[] = {
		{Vector(5, 3, 0), false, Vector(5, 0, 0)},
		{Vector(-5, 3, 0), false, Vector(-5, 0, 0)},
		{Vector(-5, 3, 0), true, Vector(0, 0, 0)},
		{Vector(15, -2, 7), true, Vector(10, 0, 0)},
		{Vector(15, -2, 7), false, Vector(15, 0, 0)},
	};
	for (const Case &c : cases)
	{
		Vector out;
		UTIL_ClosestPointOnLine(out, a, b, c.point, c.clamp);
		ExpectVectorNear(out, c.expected);
	}
}

TEST(UtilGeometry, DistanceToSegmentIsNegativeBeyondAnEnd)
{
	const Vector a(0, 0, 0), b(10, 0, 0);
	struct Case
	{
		Vector point;
		float distance;
		float along;
		Vector closest;
	};
	// The sign tells whether the point projects past an end, while the size is still the true
	// distance. For (13, 4, 0) the nearest point is b, the offset (3, 4) has length 5, and the
	// result is -5; along stays unclamped at 13. A projection exactly on an end, as in the last
	// row, counts as inside and is positive.
	const Case cases[] = {
		{Vector(-10, 0, 0), -10.0f, -10.0f, a},
		{Vector(5, 3, 0), 3.0f, 5.0f, Vector(5, 0, 0)},
		{Vector(13, 4, 0), -5.0f, 13.0f, b},
		{Vector(0, 0, 2), 2.0f, 0.0f, a},
	};
	for (const Case &c : cases)
	{
		float along = 0.0f;
		Vector closest;
		EXPECT_NEAR(CalcDistanceToSegment(c.point, a, b, &along, &closest), c.distance, kTolerance);
		EXPECT_NEAR(along, c.along, kTolerance);
		ExpectVectorNear(closest, c.closest);
	}
	// Both outputs are optional.
	EXPECT_NEAR(CalcDistanceToSegment(Vector(5, 3, 0), a, b), 3.0f, kTolerance);
}

TEST(UtilGeometry, InverseRotateScaled)
{
	Vector out;
	// At yaw 90 forward is +y, so the inverse turns (0, 1, 0) back to (1, 0, 0), and the scale of
	// 2 doubles it.
	UTIL_InverseRotateScaled(out, YawMatrix(90.0f), Vector(0, 1, 0), 2.0f);
	ExpectVectorNear(out, Vector(2, 0, 0));
}

TEST_F(UtilEntityTest, FacingPointsAndEntities)
{
	CBaseEntity *viewer = Make(Vector(0, 0, 0), QAngle(0, 0, 0), Vector(0, 0, 0));
	CBaseEntity *ahead = Make(Vector(100, 0, 0), QAngle(0, 0, 0), Vector(0, 0, 0));
	CBaseEntity *aside = Make(Vector(0, 50, 0), QAngle(0, 0, 0), Vector(0, 0, 0));

	// Outside the range of a cosine, so a result that was not written would show.
	float dot = -5.0f;
	EXPECT_TRUE(UTIL_IsFacingPoint(viewer, Vector(10, 0, 0), 0.9f, &dot));
	EXPECT_NEAR(dot, 1.0f, kTolerance);
	// The dot is reported even when the answer is no: 45 degrees off gives 0.7071, below the limit
	// of 0.9.
	EXPECT_FALSE(UTIL_IsFacingPoint(viewer, Vector(10, 10, 0), 0.9f, &dot));
	EXPECT_NEAR(dot, 0.70710677f, kTolerance);
	EXPECT_TRUE(UTIL_IsFacingEntity(viewer, ahead, 0.99f));
	EXPECT_FALSE(UTIL_IsFacingEntity(viewer, aside, 0.5f, &dot));
	EXPECT_NEAR(dot, 0.0f, kTolerance);

	// A limit of -1 would let practically any direction pass, so these refusals come from the null
	// arguments.
	EXPECT_FALSE(UTIL_IsFacingPoint(nullptr, Vector(10, 0, 0), -1.0f));
	EXPECT_FALSE(UTIL_IsFacingEntity(viewer, nullptr, -1.0f));
	EXPECT_FALSE(UTIL_IsFacingEntity(nullptr, ahead, -1.0f));
}

TEST_F(UtilEntityTest, PredictedPositionAndTransforms)
{
	CBaseEntity *mover = Make(Vector(1, 2, 3), QAngle(0, 90, 0), Vector(10, 0, -4));
	Vector predicted;
	// Straight-line motion: half a second at (10, 0, -4) moves (1, 2, 3) by (5, 0, -2).
	UTIL_PredictedPosition(mover, 0.5f, &predicted);
	ExpectVectorNear(predicted, Vector(6, 2, 1));
	UTIL_PredictedPosition(nullptr, 0.5f, &predicted);
	ExpectVectorNear(predicted, Vector(6, 2, 1));  // untouched
	// A null output must simply be tolerated; reaching the next line is the check.
	UTIL_PredictedPosition(mover, 0.5f, nullptr);

	Matrix4x4 matrix;
	UTIL_EntityTransformMatrix(matrix, mover, 0);
	ExpectTransform(matrix, Vector(1, 2, 3), QAngle(0, 90, 0));
	// The entity has no parent, so its local and world transforms agree.
	UTIL_EntityLocalTransformMatrix(matrix, mover);
	ExpectTransform(matrix, Vector(1, 2, 3), QAngle(0, 90, 0));

	UTIL_EntityTransformMatrix(matrix, nullptr, 0);
	ExpectIdentity(matrix);
	// Without an edict the local transform is the identity.
	CBaseEntity *serverOnly = Make(Vector(1, 2, 3), QAngle(0, 90, 0), Vector(0, 0, 0), true);
	ASSERT_EQ(serverOnly->GetEdict(), nullptr);
	UTIL_EntityLocalTransformMatrix(matrix, serverOnly);
	ExpectIdentity(matrix);
}

TEST_F(UtilEntityTest, BoxClearTracesAZeroLengthHullAtTheCentre)
{
	CBaseEntity *ignored = Make(Vector(0, 0, 0), QAngle(0, 0, 0), Vector(0, 0, 0));
	EXPECT_TRUE(UTIL_IsBoxClear(ignored, Vector(10, 20, 30), Vector(0, 0, 0)));
	ASSERT_EQ(m_Engine.TraceCalls().size(), 1u);
	const CFakeEngine::TraceCall &call = m_Engine.TraceCalls()[0];
	EXPECT_EQ(call.mask, 0x0200400Bu);
	// The box from the origin to (10, 20, 30) has its centre at (5, 10, 15), and its half-size
	// happens to be the same vector.
	EXPECT_EQ(call.ray.m_Start, Vector(5, 10, 15));
	EXPECT_EQ(call.ray.m_Extents, Vector(5, 10, 15));
	EXPECT_EQ(call.ray.m_IsSwept, 0);
	// The ignored entity is passed over.
	m_Engine.SetTraceResult(0.5f, ignored);
	EXPECT_TRUE(UTIL_IsBoxClear(ignored, Vector(10, 20, 30), Vector(0, 0, 0)));

	// The same fraction as before, now without an entity to pass over, so the box counts as
	// blocked.
	m_Engine.SetTraceResult(0.5f, nullptr);
	EXPECT_FALSE(UTIL_IsBoxClear(ignored, Vector(0, 0, 0), Vector(10, 10, 10)));
	// With the last argument set the preset result blocks the box even at a fraction of 1, so the
	// helper cannot rely on the fraction alone.
	m_Engine.SetTraceResult(1.0f, nullptr, true);
	EXPECT_FALSE(UTIL_IsBoxClear(ignored, Vector(0, 0, 0), Vector(10, 10, 10)));
}

TEST_F(UtilEntityTest, TraceRecordsClearedAndFilledFromARay)
{
	CTraceResult trace;
	// Fills the record with junk so that a field UTIL_ClearTrace forgot would fail the checks
	// below.
	memset(static_cast<void *>(&trace), 0x5A, sizeof(trace));
	UTIL_ClearTrace(trace);
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	EXPECT_STREQ(trace.m_Surface.m_pszName, "**empty**");
	EXPECT_EQ(trace.m_Surface.m_nSurfaceProps, 0);
	EXPECT_EQ(trace.m_vecEnd, Vector(0, 0, 0));
	EXPECT_FALSE(trace.m_bStartSolid);
	EXPECT_EQ(trace.m_pEnt, nullptr);

	CBaseEntity *hit = Make(Vector(0, 0, 0), QAngle(0, 0, 0), Vector(0, 0, 0));
	CTraceRay ray;
	ray.InitLine(Vector(0, 0, 0), Vector(10, 20, 0));
	// A quarter of the way from the origin to (10, 20, 0) puts the end at (2.5, 5, 0).
	UTIL_FillTraceFromRay(trace, ray, hit->GetEdict(), 0.25f, 3, 0x1, Vector(0, 0, 1), 4.0f);
	EXPECT_FALSE(trace.m_bStartSolid);
	EXPECT_EQ(trace.m_flFraction, 0.25f);
	EXPECT_EQ(trace.m_vecStart, Vector(0, 0, 0));
	ExpectVectorNear(trace.m_vecEnd, Vector(2.5f, 5, 0));
	EXPECT_EQ(trace.m_Plane.normal, Vector(0, 0, 1));
	EXPECT_EQ(trace.m_Plane.dist, 4.0f);
	EXPECT_EQ(trace.m_nContents, 1);
	EXPECT_EQ(trace.m_nHitGroup, 3);
	EXPECT_EQ(trace.m_pEnt, hit);
	EXPECT_STREQ(trace.m_Surface.m_pszName, "**empty**");

	// No edict: the world's entity; a zero fraction starts in solid.
	m_Context.ReserveEdict(0);
	CBaseEntity *world = m_Context.Make("worldspawn");
	// At fraction 0 the end falls on the ray's start.
	UTIL_FillTraceFromRay(trace, ray, nullptr, 0.0f, 0, 0, Vector(1, 0, 0), 0.0f);
	EXPECT_TRUE(trace.m_bStartSolid);
	EXPECT_EQ(trace.m_pEnt, world);
	EXPECT_EQ(trace.m_vecEnd, Vector(0, 0, 0));
}

TEST(UtilGeometry, DivideByGravity)
{
	ConVar gravity("sv_gravity", "800", FCVAR_UNLINKED);
	COneVarCvar withGravity(&gravity);
	{
		CCvarScope scope(&withGravity);
		// 400 / 800 = 0.5. Zero and negative gravity, and a lookup that finds no variable, all
		// give 0, so callers get a finite number in each case.
		EXPECT_FLOAT_EQ(UTIL_DivideByGravity(400.0f), 0.5f);
		gravity.SetStringValue("0");
		EXPECT_EQ(UTIL_DivideByGravity(400.0f), 0.0f);
		gravity.SetStringValue("-10");
		EXPECT_EQ(UTIL_DivideByGravity(400.0f), 0.0f);
	}
	COneVarCvar without(nullptr);
	CCvarScope scope(&without);
	EXPECT_EQ(UTIL_DivideByGravity(400.0f), 0.0f);
}

TEST(UtilGeometry, ColorForKind)
{
	struct Case
	{
		int kind, r, g, b;
	};
	// Kinds outside 1 to 4 fall back to white, negative ones included.
	const Case cases[] = {{1, 255, 0, 0}, {2, 255, 255, 0}, {3, 0, 255, 0}, {4, 0, 0, 255}, {0, 255, 255, 255},
		{5, 255, 255, 255}, {-1, 255, 255, 255}};
	for (const Case &c : cases)
	{
		int r = -1, g = -1, b = -1;
		UTIL_ColorForKind(c.kind, r, g, b);
		EXPECT_EQ(r, c.r) << c.kind;
		EXPECT_EQ(g, c.g) << c.kind;
		EXPECT_EQ(b, c.b) << c.kind;
	}
}

// ---------------------------------------------------------------------------
// Text

TEST(UtilText, ParseVectorAndFloats)
{
	struct Case
	{
		const char *text;
		Vector expected;
	};
	// The two strings are 127 and 128 characters long. The first is read in full; the second loses
	// its last character, so its 5 never arrives and the component becomes 0.
	const std::string padded = "1" + std::string(125, ' ') + "5";      // the 5 is character 127
	const std::string cut = "1" + std::string(126, ' ') + "5";         // the 5 is character 128
	// Blanks and control characters separate numbers and runs of them collapse, but a comma does
	// not separate: 1,2,3 is one piece that reads as 1. A piece that is no number still uses up
	// its component, which is why the 4 in the seventh row lands in y. Values too large for a
	// float are held at FLT_MAX.
	const Case cases[] = {
		{"1 2", Vector(1, 2, 0)},
		{"", Vector(0, 0, 0)},
		{nullptr, Vector(0, 0, 0)},
		{"\t3.5\n-2  \x01 7 9", Vector(3.5f, -2, 7)},
		{"  10 20 30  ", Vector(10, 20, 30)},
		{"1,2,3", Vector(1, 0, 0)},
		{"abc 4 x5", Vector(0, 4, 0)},
		{"1.5e2 -0.25 .5", Vector(150, -0.25f, 0.5f)},
		{"1e39 -1e39 1e-50", Vector(FLT_MAX, -FLT_MAX, 0)},
		// Only decimal numbers: no NaN, infinity or hexadecimal from map text.
		{"nan inf 0x10", Vector(0, 0, 0)},
		{"-.5 +2 1e+1", Vector(-0.5f, 2, 10)},
		{padded.c_str(), Vector(1, 5, 0)},
		{cut.c_str(), Vector(1, 0, 0)},
	};
	for (const Case &c : cases)
	{
		// No expected vector contains -9, so a component left unwritten would be caught.
		Vector v(-9, -9, -9);
		UTIL_ParseVector(v, c.text);
		EXPECT_EQ(v, c.expected) << (c.text ? c.text : "(null)");
	}

	float matrix[16];
	// Sets every float to a huge value, so the eight elements without text are seen to be zeroed
	// and not skipped. The double blank in the text does not cost an element.
	memset(matrix, 0x7F, sizeof(matrix));
	UTIL_ParseFloats(matrix, 16, "1 0 0 5  0 1 0 6");
	const float expected[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(matrix[i], expected[i]) << i;
}

TEST(UtilText, ParseIntsAndColors)
{
	struct Case
	{
		const char *text;
		int expected[3];
	};
	// In the row with two blanks, the first integer ends at the first blank. The second starts on
	// the other blank, skips it and reads 2, but its end is that same blank, so the third starts
	// at the 2 again. Values beyond the int range are held at its limits.
	const Case cases[] = {
		{"1 2 3", {1, 2, 3}},
		{"7", {7, 0, 0}},
		{"", {0, 0, 0}},
		{nullptr, {0, 0, 0}},
		// Each integer ends at the next single blank: a second blank starts
		// an integer that reads the following number again.
		{"1  2 3", {1, 2, 2}},
		{"-4 +5 x", {-4, 5, 0}},
		{"99999999999 -99999999999", {INT_MAX, INT_MIN, 0}},
	};
	for (const Case &c : cases)
	{
		int values[3] = {-9, -9, -9};
		UTIL_ParseInts(values, 3, c.text);
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(values[i], c.expected[i]) << (c.text ? c.text : "(null)") << " #" << i;
	}

	struct ColorCase
	{
		const char *text;
		uint8 r, g, b, a;
	};
	// Components keep the low eight bits instead of being clamped: 300 - 256 = 44, -1 becomes 255
	// and 256 becomes 0. Missing components are 0, so alpha is not opaque by default, and a fifth
	// number is ignored.
	const ColorCase colors[] = {
		{"255 128 0 300", 255, 128, 0, 44},
		{"-1 256", 255, 0, 0, 0},
		{"10 20 30 40 50", 10, 20, 30, 40},
	};
	for (const ColorCase &c : colors)
	{
		color32 color = {1, 1, 1, 1};
		UTIL_ParseColor32(color, c.text);
		EXPECT_EQ(color.r, c.r) << c.text;
		EXPECT_EQ(color.g, c.g) << c.text;
		EXPECT_EQ(color.b, c.b) << c.text;
		EXPECT_EQ(color.a, c.a) << c.text;
	}
}

TEST(UtilText, ParseTwoVectorsAndDirections)
{
	Vector first(-1, -1, -1), second(-2, -2, -2);
	UTIL_ParseTwoVectors(first, second, "1 2 3,4 5 6");
	EXPECT_EQ(first, Vector(1, 2, 3));
	EXPECT_EQ(second, Vector(4, 5, 6));

	first = Vector(-1, -1, -1), second = Vector(-2, -2, -2);
	UTIL_ParseTwoVectors(first, second, "7 8 9");
	EXPECT_EQ(first, Vector(7, 8, 9));
	// Without a comma the second vector keeps what it held, so a caller has to initialise it.
	EXPECT_EQ(second, Vector(-2, -2, -2));

	// Empty pieces are skipped; every later piece goes to the second vector.
	UTIL_ParseTwoVectors(first, second, ",,1 1 1,,2 2 2,3 3 3,");
	EXPECT_EQ(first, Vector(1, 1, 1));
	EXPECT_EQ(second, Vector(3, 3, 3));

	Vector origin, direction;
	UTIL_ParseOriginAndDirection(origin, direction, "0 0 5, 0 0 15");
	// The second triple is a point, not a direction: (0, 0, 15) - (0, 0, 5) = (0, 0, 10), which
	// normalises to (0, 0, 1).
	EXPECT_EQ(origin, Vector(0, 0, 5));
	ExpectVectorNear(direction, Vector(0, 0, 1));
	UTIL_ParseDirection(direction, "10 0 0,10 -5 0");
	ExpectVectorNear(direction, Vector(0, -1, 0));
}

TEST(UtilText, CopyToDelimiter)
{
	struct Case
	{
		const char *text;
		int outSize;
		const char *copied;
		const char *rest;  // null: none returned
	};
	// Text without the delimiter returns an empty rest, while empty or null text returns null, so
	// the two can be told apart. The size includes the terminator: 4 leaves room for abc, and 1
	// for nothing but the terminator.
	const Case cases[] = {
		{"alpha,beta,gamma", 32, "alpha", "beta,gamma"},
		{",x", 32, "", "x"},
		{"alpha", 32, "alpha", ""},
		{"", 32, "", nullptr},
		{nullptr, 32, "", nullptr},
		// Cut to the buffer; the rest still starts after the delimiter.
		{"abcdef,g", 4, "abc", "g"},
		{"abcdef,g", 1, "", "g"},
	};
	for (const Case &c : cases)
	{
		char out[40];
		// The largest size in the table is 32 and the array has 40 bytes, so the byte just past
		// the given size is inside the array and must still hold its Z.
		memset(out, 'Z', sizeof(out));
		const char *rest = UTIL_CopyToDelimiter(out, c.outSize, c.text, ',');
		EXPECT_STREQ(out, c.copied) << (c.text ? c.text : "(null)");
		EXPECT_EQ(out[c.outSize], 'Z') << "wrote past the buffer";
		if (c.rest)
		{
			ASSERT_NE(rest, nullptr) << c.text;
			EXPECT_STREQ(rest, c.rest);
		}
		else
			EXPECT_EQ(rest, nullptr);
	}
	// Without the delimiter the result is the text's own terminator.
	const char *text = "whole";
	// A null buffer of size 0 is accepted, so the function can be used just to find where the next
	// piece starts.
	EXPECT_EQ(UTIL_CopyToDelimiter(nullptr, 0, text, ','), text + 5);
}

TEST(UtilText, CopyBeforeHash)
{
	struct Case
	{
		const char *text;
		int outSize;
		const char *expected;
	};
	// The text is cut at the first hash, and a small buffer cuts it further: size 3 holds ab and
	// the terminator.
	const Case cases[] = {
		{"model#comment#more", 32, "model"},
		{"#only", 32, ""},
		{"plain", 32, "plain"},
		{nullptr, 32, ""},
		{"abcd#x", 3, "ab"},
	};
	for (const Case &c : cases)
	{
		char out[40];
		memset(out, 'Z', sizeof(out));
		UTIL_CopyBeforeHash(c.text, out, c.outSize);
		EXPECT_STREQ(out, c.expected);
		EXPECT_EQ(out[c.outSize], 'Z') << "wrote past the buffer";
	}
}

TEST(UtilText, FormattingIsCutAt1023Characters)
{
	const std::string longText(3000, 'x');
	char *first = UTIL_FormatTemp("%s-%d", "a", 7);
	// Has to be checked before the next call, which overwrites the same buffer.
	EXPECT_STREQ(first, "a-7");
	char *second = UTIL_FormatTemp("%s", longText.c_str());
	EXPECT_EQ(first, second);  // one shared buffer
	EXPECT_EQ(strlen(second), 1023u);

	CSpewCapture spew;
	UTIL_WarningFormatted("bad %s %d\n", "key", 3);
	UTIL_WarningFormatted("%s", longText.c_str());
	ASSERT_EQ(spew.Entries().size(), 2u);
	EXPECT_EQ(spew.Entries()[0].type, SPEW_WARNING);
	EXPECT_EQ(spew.Entries()[0].text, "bad key 3\n");
	// The warning keeps the first 1023 characters and drops the rest without an error or a second
	// message.
	EXPECT_EQ(spew.Entries()[1].text, longText.substr(0, 1023));
}

TEST(UtilText, LogPrintfGoesToTheEngineLog)
{
	// Creating the fake engine is enough for the log calls below to reach it.
	CFakeEngine fake;
	UTIL_LogPrintf("L %s \"%s\" joined team \"%s\"\n", "00:01", "Ghost", "Jinrai");
	UTIL_LogPrintf("%s", std::string(2000, 'y').c_str());
	ASSERT_EQ(fake.LogTexts().size(), 2u);
	EXPECT_EQ(fake.LogTexts()[0], "L 00:01 \"Ghost\" joined team \"Jinrai\"\n");
	EXPECT_EQ(fake.LogTexts()[1], std::string(1023, 'y'));
}

TEST(UtilText, TeamsMatch)
{
	// The first checks depend on there being no rules; rules left behind by another test would
	// make them meaningless.
	ASSERT_EQ(g_pGameRules, nullptr);
	// No game rules, no team game: everyone matches.
	EXPECT_TRUE(UTIL_TeamsMatch("Jinrai", "NSF"));
	EXPECT_TRUE(UTIL_TeamsMatch("", nullptr));

	CTestGameRules rules;
	// In a team game names are compared without regard to case, and an empty or null name matches
	// nothing, not even another empty one.
	rules.m_bTeamGame = true;
	EXPECT_TRUE(UTIL_TeamsMatch("Jinrai", "JINRAI"));
	EXPECT_FALSE(UTIL_TeamsMatch("Jinrai", "NSF"));
	EXPECT_FALSE(UTIL_TeamsMatch("", ""));
	EXPECT_FALSE(UTIL_TeamsMatch(nullptr, "NSF"));
	rules.m_bTeamGame = false;
	EXPECT_TRUE(UTIL_TeamsMatch("Jinrai", "NSF"));
}

// ---------------------------------------------------------------------------
// Files

TEST(UtilFiles, ReadsWholeGameFilesThroughTheFileSystem)
{
	CMemoryFileSystem files;
	files.AddFile("scripts/weapon_test.txt", "WeaponData\n{\n}\n", "GAME");
	// Present, but under the MOD path. The read below fails on it because the helper looks under
	// GAME alone.
	files.AddFile("scripts/mod_only.txt", "mod", "MOD");
	CFileSystemScope scope(&files);

	int length = -1;
	void *memory = UTIL_ReadGameFile("scripts/weapon_test.txt", &length);
	ASSERT_NE(memory, nullptr);
	EXPECT_EQ(length, 15);
	// Comparing as a string relies on a terminator after the 15 bytes of the file; the reported
	// length does not count it.
	EXPECT_STREQ(static_cast<const char *>(memory), "WeaponData\n{\n}\n");
	// The buffer belongs to the file system and stays live until UTIL_FreeGameFile gives it back,
	// whereas the file itself is already closed.
	EXPECT_EQ(files.LiveReadBuffers(), 1);
	EXPECT_EQ(files.OpenFiles(), 0);
	UTIL_FreeGameFile(memory);
	EXPECT_EQ(files.LiveReadBuffers(), 0);

	length = -1;
	EXPECT_EQ(UTIL_ReadGameFile("scripts/mod_only.txt", &length), nullptr);
	EXPECT_EQ(UTIL_ReadGameFile("scripts/missing.txt", &length), nullptr);
	// A failed read leaves the length as it was, so callers must test the pointer and not the
	// length.
	EXPECT_EQ(length, -1);
	EXPECT_EQ(files.OpenFiles(), 0);
	UTIL_FreeGameFile(nullptr);
}

// ---------------------------------------------------------------------------
// Seeded random numbers

TEST(UtilRandom, SeededFromTheCommandSeedTheExtraSeedAndTheText)
{
	CBaseEntity::SetPredictionSeed(0x01020304);
	const int first = SeededRandomInt("FireBullets", 0, 1 << 30, 7);
	// Moves the shared generator on; the seeded call has to reseed it to give the same number
	// again.
	RandomInt(0, 100);  // draws in between do not matter
	EXPECT_EQ(SeededRandomInt("FireBullets", 0, 1 << 30, 7), first);

	// The seed is the CRC-32 of the command seed and the extra seed, each
	// little-endian, then the text.
	const int seed = SharedRandomSeed(0x01020304, 7, "FireBullets");
	RandomSeed(seed);
	EXPECT_EQ(RandomInt(0, 1 << 30), first);

	RandomSeed(seed);
	// Three declarators are evaluated in order, which fixes x, y and z as the first, second and
	// third draw. Drawing them as arguments of one constructor call would leave the order to the
	// compiler.
	const float x = RandomFloat(-5.0f, 5.0f), y = RandomFloat(-5.0f, 5.0f), z = RandomFloat(-5.0f, 5.0f);
	Vector vector;
	SeededRandomVector(vector, "FireBullets", -5.0f, 5.0f, 7);
	EXPECT_EQ(vector, Vector(x, y, z));
	QAngle angles;
	// The same text and seeds restart the same sequence, so the angles equal the vector drawn
	// before.
	SeededRandomAngles(angles, "FireBullets", -5.0f, 5.0f, 7);
	EXPECT_EQ(angles, QAngle(x, y, z));
	RandomSeed(seed);
	const float single = RandomFloat(2.0f, 3.0f);
	EXPECT_EQ(SeededRandomFloat("FireBullets", 2.0f, 3.0f, 7), single);

	// Outside a user command the seed is -1.
	CBaseEntity::SetPredictionSeed(-1);
	EXPECT_EQ(CBaseEntity::PredictionSeed(), -1);
	// 0xFFFFFFFF is -1 as an unsigned 32-bit value, the form in which the command seed enters the
	// checksum.
	RandomSeed(SharedRandomSeed(0xFFFFFFFF, 7, "FireBullets"));
	const int expected = RandomInt(0, 1 << 30);  // drawn before the call reseeds the generator
	EXPECT_EQ(SeededRandomInt("FireBullets", 0, 1 << 30, 7), expected);
}

// ---------------------------------------------------------------------------
// Deciphering

TEST(UtilDecrypt, DecryptsWholeBlocksAndLeavesTheTail)
{
	// Two blocks of 8 bytes and a tail of 4 that fills no block.
	uint8 plain[20];
	for (int i = 0; i < 20; ++i)
		plain[i] = static_cast<uint8>(i * 13 + 1);

	IceBlockCipher cipher(0);
	cipher.SetKey(reinterpret_cast<const uint8 *>("k3yT3xt!"));
	uint8 buffer[20];
	// Copies all 20 bytes first, so the tail is already plain text when the two encrypted blocks
	// are written over the front.
	memcpy(buffer, plain, sizeof(buffer));
	cipher.EncryptBlock(plain, buffer);
	cipher.EncryptBlock(plain + 8, buffer + 8);
	// Proves the blocks really changed; otherwise a decryption that did nothing would pass the
	// next check.
	ASSERT_NE(memcmp(buffer, plain, 16), 0);

	UTIL_DecryptBuffer(buffer, 20, "k3yT3xt!");
	EXPECT_EQ(memcmp(buffer, plain, 20), 0);

	// A null key leaves the buffer alone.
	uint8 untouched[20];
	memcpy(untouched, buffer, sizeof(untouched));
	UTIL_DecryptBuffer(buffer, 20, nullptr);
	EXPECT_EQ(memcmp(buffer, untouched, 20), 0);
	// Fewer than 8 bytes hold no block.
	UTIL_DecryptBuffer(buffer, 7, "k3yT3xt!");
	EXPECT_EQ(memcmp(buffer, untouched, 20), 0);
}

TEST(UtilDecrypt, AShortKeyIsPaddedWithZeros)
{
	// The padded key written out in full; the text key below has to produce the same cipher from
	// two characters and its terminator.
	const uint8 key[8] = {'a', 'b', 0, 0, 0, 0, 0, 0};
	IceBlockCipher cipher(0);
	cipher.SetKey(key);
	const uint8 plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	uint8 buffer[8];
	cipher.EncryptBlock(plain, buffer);

	// The key text is copied to a heap block of its own size, so any read past
	// it would be caught by the address checker.
	char *shortKey = new char[3];
	// Three bytes, so that the terminator is copied along and marks where the key ends.
	memcpy(shortKey, "ab", 3);
	UTIL_DecryptBuffer(buffer, 8, shortKey);
	delete[] shortKey;
	EXPECT_EQ(memcmp(buffer, plain, 8), 0);
}
