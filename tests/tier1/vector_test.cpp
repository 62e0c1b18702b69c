/*
 * Tests the vector, angle and matrix functions against hand-worked values, against each other and
 * against plain reference formulas. The axis tests fix the convention the rest depends on: x
 * forward, y left, z up, angles in degrees, and matrix columns holding forward, left, up and
 * origin. Later tests build matrices from angles through MakeMatrix and check products, inverses
 * and transforms with them. Exact comparison is used where two routes must agree to the last bit,
 * a tolerance where rounding may differ. Many cases also pass one object as both input and output.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "mathtest.h"
#include "tier1/angles.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"
#include "tier1/vector2d.h"

namespace
{
// Room for rounding in results of about unit size, where sines and cosines of angles such as 90
// degrees are not exact in float.
const float kTight = 1e-6f;

// A spread of angles that avoids looking straight up or down.
const QAngle kSampleAngles[] = {{0, 0, 0},	   {30, 40, 50},	{-45, 170, -120}, {89, -179, 179},
								{-60, -90, 10}, {12.5f, 300, 45}, {5, 5, 5},		  {-89, 1, -1}};

// Equal as angles: differences are taken modulo 360 (-180 and 180 agree).
::testing::AssertionResult AnglesEquivalent(const QAngle &a, const QAngle &b, float tolerance)
{
	for (int i = 0; i < 3; ++i)
	{
		// Written as a negated "within tolerance" so that a not-a-number difference counts as a
		// failure. A plain "greater than" test would let it through.
		if (!(std::fabs(AngleDelta(a[i], b[i])) <= tolerance))
			return ::testing::AssertionFailure()
				   << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
	}
	return ::testing::AssertionSuccess();
}

Matrix3x4 MakeMatrix(const QAngle &angles, const Vector &origin)
{
	Matrix3x4 m;
	AnglesOriginToMatrix3x4(angles, origin, m);
	return m;
}
}  // namespace

TEST(Vector, ArithmeticAndLengths)
{
	Vector a(1, 2, 3), b(4, -5, 6), out;
	EXPECT_EQ(a + b, Vector(5, -3, 9));
	EXPECT_EQ(a - b, Vector(-3, 7, -3));
	EXPECT_EQ(-a, Vector(-1, -2, -3));
	EXPECT_EQ(a * 2.0f, Vector(2, 4, 6));
	EXPECT_EQ(Vector(2, 4, 8) / 4.0f, Vector(0.5f, 1, 2));
	EXPECT_EQ(VectorSum(a, b), a + b);
	VectorAdd(a, b, out);
	EXPECT_EQ(out, a + b);
	VectorSubtract(a, b, out);
	EXPECT_EQ(out, a - b);
	VectorScale(a, 3.0f, out);
	EXPECT_EQ(out, VectorScaleByFloat(a, 3.0f));
	Vector c = a;
	c += b;
	EXPECT_EQ(c, a + b);
	EXPECT_TRUE(a != b);
	c.Init(7, 8, 9);
	EXPECT_EQ(c, Vector(7, 8, 9));

	EXPECT_EQ(DotProduct(a, b), 4 - 10 + 18);
	EXPECT_EQ(DotProductAbs(a, b), 4 + 10 + 18);
	VectorCrossProduct(Vector(1, 0, 0), Vector(0, 1, 0), out);
	EXPECT_EQ(out, Vector(0, 0, 1));
	VectorCrossProduct(a, b, out);
	// The result is (27, 6, -13). Its dot product with a is 27 + 12 - 39 = 0, exact because these
	// small integers have no rounding in float.
	EXPECT_EQ(out, Vector(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
	EXPECT_EQ(DotProduct(out, a), 0.0f);

	EXPECT_EQ(Vector(3, 4, 12).Length(), 13.0f);
	EXPECT_EQ(VectorLength(Vector(3, 4, 12)), 13.0f);
	EXPECT_EQ(LengthXY(Vector(3, 4, 12)), 5.0f);
	EXPECT_EQ(Vector(1, 1, 1).DistanceTo(Vector(4, 5, 1)), 5.0f);

	// out may alias either input.
	Vector start(1, 1, 1), dir(1, 2, 3);
	// The first call writes over the start point and the second over the direction: (1, 1, 1) -
	// (1, 2, 3) gives (0, -1, -2).
	VectorMultiplyAdd(start, 2.0f, dir, start);
	EXPECT_EQ(start, Vector(3, 5, 7));
	VectorMultiplyAdd(Vector(1, 1, 1), -1.0f, dir, dir);
	EXPECT_EQ(dir, Vector(0, -1, -2));
}

TEST(Vector, RotateYawAroundUp)
{
	Vector v(1, 0, 5);
	// In place, the old x is still needed for the new y, so it must not be overwritten too early.
	// The height of 5 is not touched by a turn about the up axis.
	VectorRotateYaw(v, 90.0f, v);  // in place
	EXPECT_TRUE(VectorsNear(v, Vector(0, 1, 5), kTight));
	Vector out;
	VectorRotateYaw(Vector(1, 1, -2), -90.0f, out);
	EXPECT_TRUE(VectorsNear(out, Vector(1, -1, -2), kTight));
}

TEST(Vector2D, Operations)
{
	Vector2D a(3, 4), b(1, -2), out;
	EXPECT_EQ(a.Length(), 5.0f);
	EXPECT_EQ(a.DistanceTo(Vector2D(0, 0)), 5.0f);
	EXPECT_EQ(a.DistanceToSquared(b), 4.0f + 36.0f);
	EXPECT_EQ(DotProduct2D(a, b), 3.0f - 8.0f);
	EXPECT_EQ(a / 2.0f, Vector2D(1.5f, 2));
	Vector2DMultiplyAdd(a, 2.0f, b, out);
	EXPECT_EQ(out, Vector2D(5, 0));

	Vector2D n(3, 4);
	// The return value is the length before normalising, so a caller can get direction and
	// distance from one call.
	EXPECT_EQ(NormalizeVector2D(n), 5.0f);
	EXPECT_FLOAT_EQ(n.x, 0.6f);
	EXPECT_FLOAT_EQ(n.y, 0.8f);
	Vector2D zero(0, 0);
	// A zero vector has no direction. It is left as it is and 0 is returned, with no division by
	// the length.
	EXPECT_EQ(NormalizeVector2D(zero), 0.0f);
	EXPECT_EQ(zero, Vector2D(0, 0));
}

TEST(AxisConventions, AnglesToDirectionVectors)
{
	struct Case
	{
		QAngle angles;
		Vector forward, right, up;
	} cases[] = {
		{{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
		{{0, 90, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},	  // yaw turns counter-clockwise
		{{0, 180, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
		{{90, 0, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}},  // positive pitch looks down
		{{-90, 0, 0}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
		{{0, 0, 90}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},  // roll right: up leans to the right
		{{45, 90, 0}, {0, float(M_SQRT1_2), -float(M_SQRT1_2)}, {1, 0, 0}, {0, float(M_SQRT1_2), float(M_SQRT1_2)}},
	};
	for (const Case &c : cases)
	{
		Vector forward, right, up;
		AnglesToVectors(c.angles, &forward, &right, &up);
		EXPECT_TRUE(VectorsNear(forward, c.forward, kTight)) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
		EXPECT_TRUE(VectorsNear(right, c.right, kTight)) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
		EXPECT_TRUE(VectorsNear(up, c.up, kTight)) << c.angles.x << " " << c.angles.y << " " << c.angles.z;

		Vector onlyForward;
		AnglesToForward(c.angles, onlyForward);
		// Compared exactly: the short form has to give the same floats as the full one, so callers
		// can switch between them without changing results.
		EXPECT_EQ(onlyForward, forward);
		Vector onlyUp;
		AnglesToVectors(c.angles, nullptr, nullptr, &onlyUp);  // the others are optional
		EXPECT_EQ(onlyUp, up);
	}
}

TEST(AxisConventions, MatrixColumnsAreForwardLeftUp)
{
	for (const QAngle &a : kSampleAngles)
	{
		Vector forward, right, up;
		AnglesToVectors(a, &forward, &right, &up);
		Matrix3x4 m;
		AnglesToMatrix3x4(a, m);
		Vector column;
		Matrix3x4ColumnToVector(m, 0, column);
		EXPECT_EQ(column, forward);
		Matrix3x4ColumnToVector(m, 1, column);
		// Column 1 points left while AnglesToVectors answers right, hence the sign. Forgetting it
		// mirrors the frame.
		EXPECT_EQ(column, -right);
		Matrix3x4ColumnToVector(m, 2, column);
		EXPECT_EQ(column, up);
		Matrix3x4ColumnToVector(m, 3, column);
		EXPECT_EQ(column, Vector(0, 0, 0));

		// The frame is right-handed: forward x left = up.
		Vector cross;
		VectorCrossProduct(forward, -right, cross);
		EXPECT_TRUE(VectorsNear(cross, up, 1e-6f));

		Vector rows[3];
		AnglesToVectorsTransposed(a, &rows[0], &rows[1], &rows[2]);
		// The transposed form answers the matrix rows: rows[0] gathers the x components of
		// forward, left and up, rows[1] the y and rows[2] the z components.
		for (int r = 0; r < 3; ++r)
			EXPECT_EQ(rows[r], Vector(m[r][0], m[r][1], m[r][2]));
	}
}

TEST(AxisConventions, DirectionToAngles)
{
	struct Case
	{
		Vector direction;
		QAngle angles;
	} cases[] = {
		{{0, 0, 1}, {270, 0, 0}},  // straight up is 270, not -90
		{{0, 0, -1}, {90, 0, 0}},  {{0, 0, 0}, {90, 0, 0}},	 {{1, 0, 0}, {0, 0, 0}},
		{{-1, 0, 0}, {0, 180, 0}}, {{0, -1, 0}, {0, 270, 0}}, {{0, 5, 0}, {0, 90, 0}},
		{{1, 1, 0}, {0, 45, 0}},   {{1, 0, -1}, {45, 0, 0}},  {{1, 0, 1}, {315, 0, 0}},
	};
	for (const Case &c : cases)
	{
		QAngle angles;
		// Pitch is positive downwards and comes back as a non-negative angle, so (1, 0, 1), which
		// climbs at 45 degrees, reads 315. A zero direction gives the same answer as straight
		// down.
		DirectionToAngles(c.direction, angles);
		EXPECT_TRUE(AnglesNear(angles, c.angles, 1e-4f)) << c.direction.x << " " << c.direction.y << " "
														 << c.direction.z;
	}

	// Angles -> forward -> angles, with results in [0, 360).
	for (const QAngle &a : kSampleAngles)
	{
		Vector forward;
		AnglesToForward(a, forward);
		QAngle back;
		DirectionToAngles(forward, back);
		// AngleDelta is needed because a sample pitch of -45 comes back as 315, which is the same
		// angle.
		EXPECT_NEAR(AngleDelta(back.x, a.x), 0.0f, 1e-3f);
		// Yaw gets a wider tolerance than pitch. At a pitch of 89 the horizontal part of the
		// direction is about 0.017 long, so a rounding error there turns the yaw some 57 times as
		// far.
		EXPECT_NEAR(AngleDelta(back.y, a.y), 0.0f, 2e-2f);
		EXPECT_GE(back.y, 0.0f);
		EXPECT_LT(back.y, 360.0f);
	}
}

TEST(AxisConventions, AnglesMatrixRoundTrip)
{
	Matrix3x4 m;
	QAngle back;
	AnglesToMatrix3x4(QAngle(30, 40, 50), m);
	Matrix3x4ToAngles(m, back);
	EXPECT_TRUE(AnglesNear(back, QAngle(30, 40, 50), 1e-4f));

	// Within the canonical ranges every angle comes back.
	for (int pitch = -85; pitch <= 85; pitch += 17)
	{
		// The yaws run from -175 to 175 and the pitches stay within 85 degrees of level, clear of
		// the vertical where yaw and roll can no longer be told apart.
		for (int yaw = -175; yaw <= 180; yaw += 35)
		{
			for (int roll = -170; roll <= 180; roll += 50)
			{
				QAngle a(static_cast<float>(pitch), static_cast<float>(yaw), static_cast<float>(roll));
				AnglesToMatrix3x4(a, m);
				Matrix3x4ToAngles(m, back);
				// Roll reaches exactly 180, which may come back as -180, so the angles are
				// compared modulo a full turn.
				ASSERT_TRUE(AnglesEquivalent(back, a, 2e-3f)) << pitch << " " << yaw << " " << roll;
				ASSERT_GE(back.x, -90.0f);
				ASSERT_LE(back.x, 90.0f);
				ASSERT_GE(back.y, -180.0f);
				ASSERT_LE(back.y, 180.0f);
				ASSERT_GE(back.z, -180.0f);
				ASSERT_LE(back.z, 180.0f);
			}
		}
	}

	// Looking straight up or down: roll reads 0 and folds into the yaw; the
	// rotation itself is kept.
	for (const QAngle &a : {QAngle(-90, 30, 20), QAngle(90, -40, 70)})
	{
		AnglesToMatrix3x4(a, m);
		Matrix3x4ToAngles(m, back);
		// At a vertical pitch, yaw and roll turn about the same line and just their combination
		// can be recovered. Looking up, 30 and 20 add to a yaw of 50; looking down, -40 and 70
		// give -40 - 70 = -110. The test therefore compares the rebuilt matrix and not the yaw.
		EXPECT_EQ(back.z, 0.0f);
		EXPECT_NEAR(back.x, a.x, 1e-3f);
		Matrix3x4 again;
		AnglesToMatrix3x4(back, again);
		EXPECT_TRUE(MatricesNear(again, m, 1e-3f));
	}
}

TEST(AxisConventions, DirectionToRightUpAndMatrix)
{
	Vector right, up;
	DirectionToRightUp(Vector(1, 0, 0), right, up);
	EXPECT_TRUE(VectorsNear(right, Vector(0, -1, 0), kTight));
	EXPECT_TRUE(VectorsNear(up, Vector(0, 0, 1), kTight));
	DirectionToRightUp(Vector(0, 0, 1), right, up);
	// A vertical direction has no heading to derive right from, so a fixed frame is expected. It
	// equals the one for pitch -90 with yaw and roll 0.
	EXPECT_EQ(right, Vector(0, -1, 0));
	EXPECT_EQ(up, Vector(-1, 0, 0));

	Vector forward(3, -2, 1.5f);
	DirectionToRightUp(forward, right, up);
	// The input is about 3.9 long, so unit results show that right and up do not inherit its
	// length.
	EXPECT_NEAR(right.Length(), 1.0f, 1e-6f);
	EXPECT_NEAR(up.Length(), 1.0f, 1e-6f);
	EXPECT_NEAR(DotProduct(right, forward), 0.0f, 1e-5f);
	EXPECT_NEAR(DotProduct(up, forward), 0.0f, 1e-5f);
	EXPECT_NEAR(right.z, 0.0f, 1e-6f);	// right stays level
	EXPECT_GT(up.z, 0.0f);

	Matrix3x4 m;
	SetIdentityMatrix3x4(m);
	// Fills the translation with recognisable values before the call, because the function is
	// expected to write the three axis columns alone.
	m[0][3] = 7;
	m[1][3] = 8;
	m[2][3] = 9;
	DirectionToMatrix3x4(Vector(1, 0, 0), m);
	Matrix3x4 expected;
	SetIdentityMatrix3x4(expected);
	VectorToMatrix3x4Column(Vector(7, 8, 9), 3, expected);	// column 3 is kept
	EXPECT_TRUE(MatricesNear(m, expected, kTight));

	DirectionToMatrix3x4(Vector(0, 0, -1), m);
	Vector left, upColumn;
	Matrix3x4ColumnToVector(m, 1, left);
	Matrix3x4ColumnToVector(m, 2, upColumn);
	EXPECT_EQ(left, Vector(0, 1, 0));
	EXPECT_EQ(upColumn, Vector(1, 0, 0));

	// A unit direction gives the same frame as its angles (roll 0).
	Vector direction(0.6f, 0.0f, -0.8f);
	// The direction has unit length, as 0.36 + 0.64 = 1, and turning it about the up axis keeps
	// that. It points about 53 degrees down at a yaw of 33.
	VectorRotateYaw(direction, 33.0f, direction);
	DirectionToMatrix3x4(direction, m);
	QAngle angles;
	DirectionToAngles(direction, angles);
	Matrix3x4 fromAngles;
	AnglesOriginToMatrix3x4(angles, Vector(7, 8, 9), fromAngles);
	// m still carries the 7, 8, 9 set earlier, which is why the same origin goes into the matrix
	// built from angles.
	EXPECT_TRUE(MatricesNear(m, fromAngles, 1e-5f));
}

TEST(Matrix3x4, BasicsAndColumns)
{
	Matrix3x4 m, copy;
	// The origin is passed before the axes but ends up in the last column. Indexing is row first,
	// so m[2][0] is the z component of the first axis.
	Matrix3x4FromAxes(m, Vector(10, 11, 12), Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9));
	EXPECT_EQ(m[0][0], 1.0f);
	EXPECT_EQ(m[2][0], 3.0f);
	EXPECT_EQ(m[0][1], 4.0f);
	EXPECT_EQ(m[1][2], 8.0f);
	EXPECT_EQ(m[2][3], 12.0f);
	CopyMatrix3x4(m, copy);
	// Zero tolerance, since a copy must not round. The column written next goes into the copy,
	// leaving m as it was.
	EXPECT_TRUE(MatricesNear(copy, m, 0.0f));
	VectorToMatrix3x4Column(Vector(-1, -2, -3), 2, copy);
	Vector column;
	Matrix3x4ColumnToVector(copy, 2, column);
	EXPECT_EQ(column, Vector(-1, -2, -3));

	SetIdentityMatrix3x4(m);
	Vector p;
	TransformPoint3x4(Vector(1, 2, 3), m, p);
	EXPECT_EQ(p, Vector(1, 2, 3));
}

// The product carries, element by element, the bits of the plain sum
// a[r][0] b[0][c] + a[r][1] b[1][c] + a[r][2] b[2][c] (+ a[r][3]), summed
// left to right: negative zeros and infinities included (a not-a-number
// stays one; which of two its bits come from is the processor's choice).
TEST(Matrix3x4, ProductKeepsEachElementsBits)
{
	// Each special value can expose a shortcut: signed zeros show an added +0, 1e-40 is subnormal
	// and vanishes if small values are flushed to zero, -3e38 overflows when scaled up, and
	// infinity times zero is not a number.
	const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -3e38f, std::numeric_limits<float>::infinity(),
		std::numeric_limits<float>::quiet_NaN()};
	// A fixed seed and unsigned wraparound give the same matrices on each run, so a trial number
	// in a failure message can be reproduced.
	uint32_t state = 12345u;
	auto next = [&state]() {
		state = state * 1664525u + 1013904223u;
		return state;
	};
	for (int trial = 0; trial < 2000; trial++)
	{
		Matrix3x4 a, b;
		for (Matrix3x4 *m : {&a, &b})
		{
			for (int i = 0; i < 12; i++)
			{
				// One draw decides between a special value and a scaled one, and its bits from the
				// eighth upwards pick which special or which exponent, from -20 to 19. A second
				// draw, divided by 2 to the 31st, supplies a fraction from -1 to 1. The shift
				// skips the low bits, which repeat in short cycles in this kind of generator.
				const uint32_t pick = next();
				// A third of the entries special, the others spread over many magnitudes.
				m->Base()[i] = pick % 3 == 0 ? specials[(pick >> 8) % 8]
											 : std::ldexp(static_cast<float>(static_cast<int32_t>(next())) / 2147483648.0f,
												   static_cast<int>((pick >> 8) % 40) - 20);
			}
		}
		// Rows of negative zeros against columns of positive ones give a
		// negative zero sum in every column, the translation's too.
		if (trial == 0)
		{
			for (int r = 0; r < 3; r++)
				for (int c = 0; c < 4; c++)
				{
					// Each term is -0 * 1 = -0, and a sum of negative zeros stays negative. A sum
					// that began from +0 would come out positive.
					a[r][c] = -0.0f;
					b[r][c] = 1.0f;
				}
		}
		Matrix3x4 product;
		ConcatMatrix3x4(a, b, product);
		for (int r = 0; r < 3; r++)
		{
			for (int c = 0; c < 4; c++)
			{
				// Float addition is not associative, so the grouping matters: the translation is
				// added last, after the three products. Adding it earlier could change the final
				// bits.
				float expected = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
				if (c == 3)
					expected += a[r][3];
				// Not-a-number results also arise from finite and infinite entries, as in infinity
				// * 0 or infinity minus infinity, and are checked by kind alone.
				if (std::isnan(expected))
				{
					EXPECT_TRUE(std::isnan(product[r][c])) << "trial " << trial << " element " << r << ", " << c;
				}
				else
				{
					// Compares bit patterns because == treats 0 and -0 as equal and would miss a
					// lost sign.
					EXPECT_EQ(std::bit_cast<uint32_t>(product[r][c]), std::bit_cast<uint32_t>(expected))
						<< "trial " << trial << " element " << r << ", " << c;
				}
			}
		}
		if (trial == 0)
		{
			// Confirms that the first trial did produce negative zeros, in the translation column
			// as well as in the rotation part.
			EXPECT_TRUE(std::signbit(product[1][3]) && std::signbit(product[2][0]));
		}
	}
}

TEST(Matrix3x4, ProductsInversesAndAliasing)
{
	const Matrix3x4 a = MakeMatrix(QAngle(10, 20, 30), Vector(1, 2, 3));
	const Matrix3x4 b = MakeMatrix(QAngle(-40, 50, -60), Vector(-4, 5, 6));

	Matrix3x4 ab;
	ConcatMatrix3x4(a, b, ab);
	// (a b) p = a (b p).
	Vector p(3, -1, 2), bp, abp, direct;
	// Applying b first and then a must match the single product, which fixes the order of the
	// arguments: the right-hand matrix acts first.
	TransformPoint3x4(p, b, bp);
	TransformPoint3x4(bp, a, abp);
	TransformPoint3x4(p, ab, direct);
	EXPECT_TRUE(VectorsNear(direct, abp, 1e-5f));

	// Out may be either input.
	Matrix3x4 aliasA = a, aliasB = b;
	// Each output element depends on a whole row of the first matrix and a column of the second.
	// Writing results straight into an input would spoil elements still to be read, so the aliased
	// results must equal the separate one exactly.
	ConcatMatrix3x4(aliasA, b, aliasA);
	ConcatMatrix3x4(a, aliasB, aliasB);
	EXPECT_TRUE(MatricesNear(aliasA, ab, 0.0f));
	EXPECT_TRUE(MatricesNear(aliasB, ab, 0.0f));

	Matrix3x4 inverse, product, identity;
	SetIdentityMatrix3x4(identity);
	InvertRigidMatrix3x4(a, inverse);
	ConcatMatrix3x4(a, inverse, product);
	// This covers the translation column too: the inverse has to undo the origin after its
	// rotation part is applied, not merely negate it.
	EXPECT_TRUE(MatricesNear(product, identity, 1e-6f));
	Matrix3x4 inPlace = a;
	InvertRigidMatrix3x4(inPlace, inPlace);
	EXPECT_TRUE(MatricesNear(inPlace, inverse, 0.0f));

	Matrix3x4 worldToLocal;
	WorldToLocalMatrix3x4(QAngle(10, 20, 30), Vector(1, 2, 3), worldToLocal);
	// The direct route from angles and origin must give the same floats as building the matrix and
	// inverting it.
	EXPECT_TRUE(MatricesNear(worldToLocal, inverse, 0.0f));

	Matrix3x4 rotationInverse;
	AnglesToInverseMatrix3x4(QAngle(10, 20, 30), rotationInverse);
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 3; ++c)
			EXPECT_EQ(rotationInverse[r][c], a[c][r]);
		EXPECT_EQ(rotationInverse[r][3], 0.0f);
	}

	float m3a[3][3] = {{1, 2, 0}, {0, 1, 0}, {0, 0, 2}};
	float m3b[3][3] = {{1, 0, 0}, {3, 1, 0}, {0, 0, 4}};
	float m3out[3][3];
	// The top left element is 1 * 1 + 2 * 3 = 7. With the factors swapped it would be 1, so the
	// test also fixes the order.
	ConcatMatrix3x3(m3a, m3b, m3out);
	const float expected3[3][3] = {{7, 2, 0}, {3, 1, 0}, {0, 0, 8}};
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			EXPECT_EQ(m3out[r][c], expected3[r][c]);
}

TEST(Matrix3x4, PointAndVectorTransforms)
{
	const Matrix3x4 m = MakeMatrix(QAngle(0, 90, 0), Vector(10, 0, 0));
	Vector out;
	// The yaw of 90 carries x onto y, and then the origin adds 10 along x. Adding the origin
	// before the turn would give (0, 11, 0) instead.
	TransformPoint3x4(Vector(1, 0, 0), m, out);
	EXPECT_TRUE(VectorsNear(out, Vector(10, 1, 0), kTight));
	InverseTransformPoint3x4(Vector(10, 1, 0), m, out);
	EXPECT_TRUE(VectorsNear(out, Vector(1, 0, 0), kTight));
	// Directions take the rotation without the translation, so the 10 does not appear here.
	RotateVector3x4(Vector(1, 0, 0), m, out);
	EXPECT_TRUE(VectorsNear(out, Vector(0, 1, 0), kTight));
	InverseRotateVector3x4(Vector(0, 1, 0), m, out);
	EXPECT_TRUE(VectorsNear(out, Vector(1, 0, 0), kTight));

	Vector point(1, 0, 0), direction(0, 1, 0);
	// The point gets rotation and origin, the direction the rotation alone. Both are read and
	// written by one call, so neither may be overwritten while its old components are still
	// needed.
	TransformPointAndDirection3x4(point, direction, m, point, direction);  // in place
	EXPECT_TRUE(VectorsNear(point, Vector(10, 1, 0), kTight));
	EXPECT_TRUE(VectorsNear(direction, Vector(-1, 0, 0), kTight));

	RotateVectorByAngles(Vector(1, 0, 0), QAngle(90, 0, 0), out);
	EXPECT_TRUE(VectorsNear(out, Vector(0, 0, -1), kTight));

	// Round trip through a general rigid matrix.
	const Matrix3x4 g = MakeMatrix(QAngle(-33, 121, 7), Vector(-5, 6, 7));
	Vector p(4, -3, 8), there, back;
	TransformPoint3x4(p, g, there);
	InverseTransformPoint3x4(there, g, back);
	EXPECT_TRUE(VectorsNear(back, p, 1e-5f));
}

TEST(Matrix3x4, AnglesThroughMatrices)
{
	const Matrix3x4 yaw90 = MakeMatrix(QAngle(0, 90, 0), Vector(100, 200, 300));
	// The large origin in yaw90 must have no influence, as orientation depends on the rotation
	// part alone. The yaws add up to 10 + 90 = 100.
	QAngle out = TransformAnglesByMatrix3x4(QAngle(0, 10, 0), yaw90);
	EXPECT_TRUE(AnglesNear(out, QAngle(0, 100, 0), 1e-4f));
	out = TransformAnglesByInverseMatrix3x4(out, yaw90);
	EXPECT_TRUE(AnglesNear(out, QAngle(0, 10, 0), 1e-4f));

	const Matrix3x4 general = MakeMatrix(QAngle(20, -30, 40), Vector(1, 1, 1));
	QAngle a(-15, 60, 25);
	QAngle there = TransformAnglesByMatrix3x4(a, general);
	QAngle back = TransformAnglesByInverseMatrix3x4(there, general);
	EXPECT_TRUE(AnglesNear(back, a, 1e-3f));

	// R(relative) R(source) = R(destination).
	QAngle source(10, 20, 30), destination(-20, 100, 5), relative;
	RelativeAngles(source, destination, &relative);
	Matrix3x4 rs, rr, combined, rd;
	AnglesToMatrix3x4(source, rs);
	AnglesToMatrix3x4(relative, rr);
	AnglesToMatrix3x4(destination, rd);
	// The relative rotation stands on the left, so it acts in world axes after the source
	// rotation. Subtracting the angles component by component does not give it in general.
	ConcatMatrix3x4(rr, rs, combined);
	EXPECT_TRUE(MatricesNear(combined, rd, 1e-5f));
	RelativeAngles(source, destination, nullptr);  // the output is optional
}

TEST(Matrix3x4, BoxTransformsEncloseTheCorners)
{
	const Matrix3x4 m = MakeMatrix(QAngle(25, -70, 40), Vector(5, -6, 7));
	const Vector mins(-1, -2, -3), maxs(4, 1, 2);

	// The enclosing box of the eight transformed corners.
	auto cornerBox = [&](void (*transform)(const Vector &, const Matrix3x4 &, Vector &), Vector &lo, Vector &hi) {
		// Starting from an inverted, huge box lets the first corner set both limits.
		lo.Init(1e30f, 1e30f, 1e30f);
		hi.Init(-1e30f, -1e30f, -1e30f);
		for (int i = 0; i < 8; ++i)
		{
			// The three low bits of i choose the maximum or the minimum on each axis. For i = 5
			// that is maximum x, minimum y and maximum z, or (4, -2, 2).
			Vector corner((i & 1) ? maxs.x : mins.x, (i & 2) ? maxs.y : mins.y, (i & 4) ? maxs.z : mins.z), t;
			transform(corner, m, t);
			for (int k = 0; k < 3; ++k)
			{
				lo[k] = std::fmin(lo[k], t[k]);
				hi[k] = std::fmax(hi[k], t[k]);
			}
		}
	};

	// Pairs each box function with the point function that defines its meaning. Two pairs use the
	// origin and two merely rotate; InverseTransformBoxByMatrix3x4 belongs to the rotating kind,
	// as its partner InverseRotateVector3x4 shows.
	struct Case
	{
		const char *name;
		void (*box)(const Matrix3x4 &, const Vector &, const Vector &, Vector &, Vector &);
		void (*point)(const Vector &, const Matrix3x4 &, Vector &);
	} cases[] = {
		{"TransformBoxByMatrix3x4", TransformBoxByMatrix3x4, TransformPoint3x4},
		{"InverseTransformBoxByRigidMatrix3x4", InverseTransformBoxByRigidMatrix3x4, InverseTransformPoint3x4},
		{"RotateBoxByMatrix3x4", RotateBoxByMatrix3x4, RotateVector3x4},
		{"InverseTransformBoxByMatrix3x4", InverseTransformBoxByMatrix3x4, InverseRotateVector3x4},
	};
	for (const Case &c : cases)
	{
		Vector lo, hi, expectedLo, expectedHi;
		c.box(m, mins, maxs, lo, hi);
		cornerBox(c.point, expectedLo, expectedHi);
		// The box must match the corners' limits closely, so one that encloses them with room to
		// spare fails as well.
		EXPECT_TRUE(VectorsNear(lo, expectedLo, 1e-5f)) << c.name;
		EXPECT_TRUE(VectorsNear(hi, expectedHi, 1e-5f)) << c.name;

		// The outputs may be the inputs.
		Vector inMins = mins, inMaxs = maxs;
		// Both corners of the input box are needed for each output corner, so neither may be
		// written before both have been read.
		c.box(m, inMins, inMaxs, inMins, inMaxs);
		EXPECT_EQ(inMins, lo) << c.name;
		EXPECT_EQ(inMaxs, hi) << c.name;
	}
}

TEST(Angles, Arithmetic)
{
	struct DeltaCase
	{
		float destination, source, delta;
	} deltas[] = {{350, 10, -20}, {10, 350, 20}, {90, 0, 90}, {0, 180, 180}, {180, 0, -180}, {725, 0, 5}, {-10, 10, -20}};
	for (const auto &c : deltas)
		EXPECT_FLOAT_EQ(AngleDelta(c.destination, c.source), c.delta) << c.destination << " " << c.source;

	struct OneCase
	{
		float in, out;
	};
	for (const auto &c : {OneCase{190, -170}, OneCase{-190, 170}, OneCase{540, 180}, OneCase{10, 10}})
		EXPECT_FLOAT_EQ(AngleDifference180(c.in, 0), c.out) << c.in;  // wrapped once only
	for (const auto &c : {OneCase{540, 180}, OneCase{-190, 170}, OneCase{190, -170}, OneCase{-540, -180},
						  OneCase{725, 5}, OneCase{-725, -5}})
		EXPECT_FLOAT_EQ(NormalizeAngle180(c.in), c.out) << c.in;
	for (const auto &c : {OneCase{-30, 330}, OneCase{725, 5}, OneCase{360, 0}, OneCase{45, 45}})
		EXPECT_FLOAT_EQ(NormalizeAngle360(c.in), c.out) << c.in;
	// Multiples of the 16-bit grid come out exactly; far outside the 32-bit
	// range the integer conversion gives 0.
	for (const auto &c : {OneCase{90, 90}, OneCase{-90, 270}, OneCase{450, 90}, OneCase{360, 0}, OneCase{1e10f, 0}})
		EXPECT_EQ(AngleModulo(c.in), c.out) << c.in;
	// One degree is about 182.04 grid steps, so -1 cannot be hit exactly and is allowed an error
	// of one step, about 0.0055 degrees.
	EXPECT_NEAR(AngleModulo(-1.0f), 359.0f, 360.0f / 65536.0f);

	EXPECT_TRUE(AnglesEqualWithin(359, 1, 3));
	// The two angles are 2 apart across the wrap. A tolerance of exactly 2 is refused, so the
	// comparison is strict.
	EXPECT_FALSE(AnglesEqualWithin(359, 1, 2));

	struct ApproachCase
	{
		float target, value, step, result;
	} approaches[] = {{10, 0, 3, 3}, {-10, 0, 3, -3}, {1, 0, 3, 1}, {0, 0, 3, 0}};
	for (const auto &c : approaches)
		EXPECT_EQ(ApproachValue(c.target, c.value, c.step), c.result);
	// The short way round, with a step of either sign.
	ApproachCase angles[] = {{350, 10, 5, 5}, {10, 350, 5, 355}, {12, 10, 5, 12}, {350, 10, -5, 5}, {-90, 0, 30, -30}};
	for (const auto &c : angles)
		EXPECT_NEAR(ApproachAngleValue(c.target, c.value, c.step), c.result, 0.01f) << c.target << " " << c.value;
}

// The normalisations answer bit for bit what the plain remainder form does,
// for angles inside a turn (where the remainder is skipped), at its edges,
// signed zeros, far outside, and for the values that are not numbers.
TEST(Angles, NormalisationsMatchTheRemainderForm)
{
	auto reference180 = [](float a) {
		// fmod keeps the sign of its first argument and leaves a value strictly between -360 and
		// 360, so a single correction by one turn is enough. Exactly 180 and -180 pass unchanged.
		a = std::fmod(a, 360.0f);
		if (a > 180.0f)
			a -= 360.0f;
		if (a < -180.0f)
			a += 360.0f;
		return a;
	};
	auto reference360 = [](float a) {
		a = std::fmod(a, 360.0f);
		// Negative zero is not below zero and keeps its sign. A tiny negative input such as -1e-30
		// becomes 360 itself, because the sum rounds to it, so the answer can reach the upper end.
		if (a < 0.0f)
			a += 360.0f;
		return a;
	};
	// The largest float under 360, used with both signs to probe the last inputs for which the
	// remainder can be skipped.
	const float below = std::nextafter(360.0f, 0.0f);
	const float inf = std::numeric_limits<float>::infinity();
	std::vector<float> inputs = {0.0f, -0.0f, 1e-30f, -1e-30f, 179.99998f, 180.0f, -180.0f, 180.00002f, 359.0f,
		below, -below, 360.0f, -360.0f, std::nextafter(360.0f, 400.0f), 540.0f, -725.25f, 1e7f, -3.4e38f, inf, -inf,
		std::numeric_limits<float>::quiet_NaN()};
	// Adding 0.37 repeatedly gives over five thousand inputs with uneven fractions across several
	// turns in both directions.
	for (float a = -1000.0f; a <= 1000.0f; a += 0.37f)
		inputs.push_back(a);
	for (float a : inputs)
	{
		// Comparing bits checks the sign of zero, and it lets infinite and not-a-number inputs be
		// compared at all, since their not-a-number results are never equal as floats.
		EXPECT_EQ(std::bit_cast<uint32_t>(NormalizeAngle180(a)), std::bit_cast<uint32_t>(reference180(a))) << a;
		EXPECT_EQ(std::bit_cast<uint32_t>(NormalizeAngle360(a)), std::bit_cast<uint32_t>(reference360(a))) << a;
	}
}
