/*
 * Tests the 4x4 matrix functions, from builders and products through inverses to the planes, boxes
 * and spheres derived from a view volume. Matrices are indexed [row][column] and act on column
 * vectors, so translation sits in column 3 and row 3 produces the w that projective transforms
 * divide by. Outputs are often prefilled with 7s, which exposes an element a builder forgot to
 * write and shows whether a failed call left its output alone. Many functions are also called with
 * the output as an input and compared bit for bit with a separate output. Where possible the
 * expected values come from another route, such as the 3x4 matrices, quaternions or hand
 * arithmetic.
 */
#include "game_shared/util/matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"

namespace
{
const float kTight = 1e-5f;

::testing::AssertionResult MatrixVectorsNear(const Vector &a, const Vector &b, float tolerance)
{
	// A NaN component makes its <= false, so such a vector is reported as a mismatch and can't
	// slip through.
	if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
										 << ", " << b.z << ") beyond " << tolerance;
}

::testing::AssertionResult MatricesNear(const Matrix4x4 &a, const Matrix4x4 &b, float tolerance)
{
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
		{
			// Written as a negated <= and not as >, because both comparisons are false for NaN;
			// this way a NaN element fails the check.
			if (!(std::fabs(a[r][c] - b[r][c]) <= tolerance))
				return ::testing::AssertionFailure()
					   << "element (" << r << ", " << c << "): " << a[r][c] << " vs " << b[r][c];
		}
	}
	return ::testing::AssertionSuccess();
}

Matrix4x4 Identity()
{
	Matrix4x4 m;
	SetIdentityMatrix4x4(m);
	return m;
}

// Gives outputs a known content that no builder here would produce, so leftovers show up.
Matrix4x4 Filled(float value)
{
	Matrix4x4 m;
	for (int i = 0; i < 16; ++i)
		m.Base()[i] = value;
	return m;
}

// Divides by w, so the same helper serves affine matrices, where w is 1, and perspective ones.
Vector Transform(const Matrix4x4 &m, const Vector &p)
{
	Vector out;
	TransformPointProjective4x4(m, p, out);
	return out;
}

// A general (projective, unsymmetric) matrix whose first pivot needs a row
// swap.
Matrix4x4 GeneralMatrix()
{
	Matrix4x4 m;
	m.Set(0.0f, 2.0f, -1.0f, 3.0f,  //
		  4.0f, 1.0f, 0.5f, -2.0f,  //
		  -1.0f, 3.0f, 2.0f, 1.0f,  //
		  0.25f, -0.5f, 1.0f, 2.0f);
	return m;
}

// Expands along row 0 of the upper-left 3x3. A rotation gives +1 and a mirroring -1, which tells
// apart two matrices that both map one given vector correctly.
float Determinant3x3(const Matrix4x4 &m)
{
	return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
		   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Each entry is pitch, yaw, roll. The yaw of 300 names the same turn as -60, so a round trip need
// not return the same numbers.
const QAngle kSampleAngles[] = {{0, 0, 0}, {30, 45, 10}, {-45, 170, -120}, {80, -100, 60}, {12.5f, 300, 45}};
}  // namespace

TEST(Matrix4x4Test, ConstructionFormsGiveTheirExactElements)
{
	Matrix4x4 m;
	m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
	// Set takes its values row by row: i = 9 is row 2, column 1 and holds 10, the value Row(2)[1]
	// must also give.
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(m[i / 4][i % 4], static_cast<float>(i + 1)) << i;
	EXPECT_EQ(m.Row(2)[1], 10.0f);

	Matrix4x4 expected, built;
	expected.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
	EXPECT_TRUE(Identity().Equals(expected));

	expected.Set(1, 0, 0, 2, 0, 1, 0, -3, 0, 0, 1, 4, 0, 0, 0, 1);
	// Starting from 7s, the bitwise Equals below passes only if the builder writes the zeros and
	// the bottom row too, not just the translation.
	built = Filled(7.0f);
	TranslationToMatrix4x4(built, Vector(2, -3, 4));
	EXPECT_TRUE(built.Equals(expected));
	built = Filled(7.0f);
	TranslationToMatrix4x4(built, 2, -3, 4);
	EXPECT_TRUE(built.Equals(expected));

	expected.Set(2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
	built = Filled(7.0f);
	ScaleToMatrix4x4(built, Vector(2, -3, 4));
	EXPECT_TRUE(built.Equals(expected));
	built = Filled(7.0f);
	ScaleToMatrix4x4(built, 2, -3, 4);
	EXPECT_TRUE(built.Equals(expected));

	expected.Set(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
	YawToMatrix4x4(built, 90.0f);
	// The float cosine of 90 degrees is a tiny number and not exactly 0, hence a tolerance here.
	// The two sine elements must still be exact negatives of each other.
	EXPECT_TRUE(MatricesNear(built, expected, 1e-7f));
	EXPECT_EQ(built[0][1], -built[1][0]);
}

TEST(Matrix4x4Test, EqualsComparesBits)
{
	Matrix4x4 a = Identity(), b = Identity();
	EXPECT_TRUE(a.Equals(b));
	b[2][3] = -0.0f;  // == 0.0f as a float, but different bits
	EXPECT_FALSE(a.Equals(b));
	// NaN != NaN as floats, yet both matrices receive the same bit pattern. With the -0.0 set in a
	// as well, the bits agree throughout and Equals is true.
	a[1][1] = b[1][1] = std::numeric_limits<float>::quiet_NaN();
	a[2][3] = -0.0f;
	EXPECT_TRUE(a.Equals(b));
}

TEST(Matrix4x4Test, AnglesBuildTheFrameAxes)
{
	// Yaw 90 turns x onto y; pitch 90 points forward straight down.
	Matrix4x4 m = AnglesOriginToMatrix4x4(Vector(0, 0, 0), QAngle(0, 90, 0));
	EXPECT_TRUE(MatrixVectorsNear(Transform(m, Vector(1, 0, 0)), Vector(0, 1, 0), 1e-6f));
	AnglesToMatrix4x4(m, QAngle(90, 0, 0));
	Vector forward, left, up;
	m.GetBasisColumns(forward, left, up);
	EXPECT_TRUE(MatrixVectorsNear(forward, Vector(0, 0, -1), 1e-6f));

	// The rotation is the foundation's 3x4 one, bit for bit; the translation
	// is the position and row 3 is (0, 0, 0, 1).
	const Vector position(10, -20, 30);
	for (const QAngle &angles : kSampleAngles)
	{
		Matrix3x4 reference;
		AnglesOriginToMatrix3x4(angles, position, reference);
		Matrix4x4 byRef = Filled(7.0f);
		AnglesOriginToMatrix4x4(byRef, position, angles);
		// The form that returns a matrix and the form that fills one must agree in each bit, so
		// callers can swap one for the other.
		EXPECT_TRUE(byRef.Equals(AnglesOriginToMatrix4x4(position, angles)));
		for (int r = 0; r < 3; ++r)
		{
			for (int c = 0; c < 4; ++c)
				EXPECT_EQ(byRef[r][c], reference[r][c]) << r << "," << c;
		}
		EXPECT_EQ(byRef[3][0], 0.0f);
		EXPECT_EQ(byRef[3][1], 0.0f);
		EXPECT_EQ(byRef[3][2], 0.0f);
		EXPECT_EQ(byRef[3][3], 1.0f);

		Matrix4x4 rotation = Filled(7.0f);
		AnglesToMatrix4x4(rotation, angles);
		Matrix4x4 expected = byRef;
		// Clearing the translation column of the full matrix leaves the pure rotation that both
		// forms of AnglesToMatrix4x4 must give.
		expected.SetTranslation(Vector(0, 0, 0));
		EXPECT_TRUE(rotation.Equals(expected));
		EXPECT_TRUE(AnglesToMatrix4x4(angles).Equals(expected));
	}
}

TEST(Matrix4x4Test, AnglesRoundTrip)
{
	for (const QAngle &angles : kSampleAngles)
	{
		QAngle back;
		Matrix4x4ToAngles(AnglesToMatrix4x4(angles), back);
		// Rebuilt matrices are compared instead of angles, since different triples can describe
		// one rotation.
		Matrix4x4 rebuilt = AnglesToMatrix4x4(back);
		EXPECT_TRUE(MatricesNear(rebuilt, AnglesToMatrix4x4(angles), 1e-5f)) << angles.x << " " << angles.y;
	}
	QAngle back;
	// Away from straight up and down, and with angles in their usual ranges, the triple is unique,
	// so here the numbers themselves must come back.
	Matrix4x4ToAngles(AnglesToMatrix4x4(QAngle(30, 45, 10)), back);
	EXPECT_NEAR(back.x, 30.0f, 1e-4f);
	EXPECT_NEAR(back.y, 45.0f, 1e-4f);
	EXPECT_NEAR(back.z, 10.0f, 1e-4f);

	// Straight down: roll 0, and the yaw comes from the left column
	// (yaw - roll of the original angles).
	Matrix4x4ToAngles(AnglesToMatrix4x4(QAngle(90, 30, 20)), back);
	EXPECT_NEAR(back.x, 90.0f, 1e-3f);
	// At pitch 90, yaw and roll turn about the same line, so only their difference can be
	// recovered: 30 - 20 = 10.
	EXPECT_NEAR(back.y, 10.0f, 1e-3f);
	EXPECT_EQ(back.z, 0.0f);
}

TEST(Matrix4x4Test, AxisAngleMatchesTheQuaternionRotation)
{
	struct Case
	{
		Vector axis;
		float degrees;
	};
	const float r3 = 1.0f / std::sqrt(3.0f);
	// The axes have unit length, for example 0.36 + 0.64 = 1 for the last one. The 120-degree turn
	// about the diagonal carries x to y, y to z and z to x, so it catches swapped rows and
	// columns.
	const Case cases[] = {
		{{0, 0, 1}, 90}, {{1, 0, 0}, -30}, {{0, 1, 0}, 180}, {{r3, r3, r3}, 120}, {{0.6f, 0, 0.8f}, 37.5f},
	};
	for (const Case &test : cases)
	{
		Quaternion q;
		// The quaternion route computes the same rotation by other formulas and serves as the
		// reference; both must agree on the direction of a positive angle.
		AxisAngleToQuaternion(test.axis, test.degrees, q);
		Matrix3x4 reference;
		QuaternionToMatrix3x4(q, reference);

		Matrix4x4 m = Filled(7.0f);
		AxisAngleToMatrix4x4(m, test.axis, test.degrees);
		for (int r = 0; r < 3; ++r)
		{
			for (int c = 0; c < 3; ++c)
				EXPECT_NEAR(m[r][c], reference[r][c], 1e-6f) << test.degrees << " " << r << "," << c;
			EXPECT_EQ(m[r][3], 0.0f);
		}
		EXPECT_EQ(m[3][3], 1.0f);
		EXPECT_EQ(m[3][0] + m[3][1] + m[3][2], 0.0f);
		// The axis stays where it is.
		EXPECT_TRUE(MatrixVectorsNear(Transform(m, test.axis), test.axis, 1e-6f));
	}

	// The yaw builder is the rotation about the up axis.
	Matrix4x4 yaw, axis;
	YawToMatrix4x4(yaw, 33.0f);
	AxisAngleToMatrix4x4(axis, Vector(0, 0, 1), 33.0f);
	EXPECT_TRUE(MatricesNear(yaw, axis, 1e-7f));
}

TEST(Matrix4x4Test, RotationBetweenVectors)
{
	Matrix4x4 m = Filled(7.0f);
	const Vector diagonal(0.6f, 0.0f, 0.8f);
	// Equal vectors need no turn, and the result must be the exact identity, not one that is
	// merely close.
	RotationBetweenVectorsMatrix4x4(m, diagonal, diagonal);
	EXPECT_TRUE(m.Equals(Identity()));

	// Opposite vectors: a half turn about an axis perpendicular to them.
	RotationBetweenVectorsMatrix4x4(m, Vector(1, 0, 0), Vector(-1, 0, 0));
	EXPECT_TRUE(MatrixVectorsNear(Transform(m, Vector(1, 0, 0)), Vector(-1, 0, 0), 1e-6f));
	EXPECT_TRUE(m.IsRotation());
	// A mirroring would also send x to -x; the determinant of +1 rules it out. Opposite vectors
	// have a zero cross product, so the axis can't come from it and has to be picked separately.
	EXPECT_NEAR(Determinant3x3(m), 1.0f, 1e-5f);
	// The axis chosen is the y axis (the first smallest component of -x).
	EXPECT_TRUE(MatrixVectorsNear(Transform(m, Vector(0, 1, 0)), Vector(0, 1, 0), 1e-6f));

	struct Case
	{
		Vector from, to;
	};
	const float h = std::sqrt(0.5f);
	// A quarter turn, a 135-degree turn, a general pair and two opposite pairs, one of them off
	// the coordinate axes. The vectors have unit length.
	const Case cases[] = {
		{{1, 0, 0}, {0, 1, 0}},
		{{0, 0, 1}, {h, 0, -h}},
		{{0.6f, 0.8f, 0}, {0, -0.6f, -0.8f}},
		{{0, 0, 1}, {0, 0, -1}},
		{{0.36f, 0.48f, 0.8f}, {-0.36f, -0.48f, -0.8f}},
	};
	for (const Case &test : cases)
	{
		RotationBetweenVectorsMatrix4x4(m, test.from, test.to);
		EXPECT_TRUE(MatrixVectorsNear(Transform(m, test.from), test.to, 1e-5f))
			<< test.to.x << " " << test.to.y << " " << test.to.z;
		EXPECT_NEAR(Determinant3x3(m), 1.0f, 1e-5f);
	}
}

TEST(Matrix4x4Test, ReflectionMirrorsAboutThePlane)
{
	const Matrix4x4 m = ReflectionMatrix4x4(PlaneEquation(Vector(0, 0, 1), 5.0f));
	// The plane is z = 5, since points on it satisfy dot(p, normal) = dist. Height 3 is 2 below it
	// and lands 2 above, at 7; the next point lies on the plane and must not move.
	EXPECT_TRUE(MatrixVectorsNear(Transform(m, Vector(1, 2, 3)), Vector(1, 2, 7), kTight));
	EXPECT_TRUE(MatrixVectorsNear(Transform(m, Vector(-4, 9, 5)), Vector(-4, 9, 5), kTight));

	const Vector n(0.6f, 0.0f, 0.8f);
	const Matrix4x4 oblique = ReflectionMatrix4x4(PlaneEquation(n, -2.0f));
	// Here dot(p, n) = 1.8 - 1.6 = 0.2, and with dist -2 the signed distance is 2.2. The mirrored
	// point must be at -2.2.
	const Vector p(3, 1, -2);
	const Vector mirrored = Transform(oblique, p);
	// Same distance on the other side, along the normal.
	EXPECT_NEAR(DotProduct(mirrored, n) + 2.0f, -(DotProduct(p, n) + 2.0f), kTight);
	// The move must equal its own projection onto the normal, meaning nothing slides sideways.
	// Reflecting twice must then bring points back.
	EXPECT_TRUE(MatrixVectorsNear(mirrored - p, n * (DotProduct(mirrored - p, n)), kTight));
	EXPECT_TRUE(MatricesNear(MultiplyMatrix4x4(oblique, oblique), Identity(), kTight));
}

TEST(Matrix4x4Test, PlanarProjectionPutsPointsOnThePlaneAlongTheLight)
{
	const Vector light(2, 3, 10);
	const PlaneEquation plane(Vector(0, 0, 1), 1.0f);
	Matrix4x4 m;
	PlanarProjectionMatrix4x4(m, light, plane);
	// Worked example: the ray from (2, 3, 10) through (0, 0, 5) falls 5 per step, needs 9 / 5 =
	// 1.8 steps to reach height 1 and lands at (-1.6, -2.4, 1). The last point already lies on the
	// plane and is its own shadow.
	const Vector points[] = {{0, 0, 5}, {4, -2, 3}, {1, 1, 1}};
	for (const Vector &p : points)
	{
		const Vector shadow = Transform(m, p);
		EXPECT_NEAR(shadow.z, 1.0f, kTight);
		// On the line from the light through the point.
		Vector cross;
		// The cross product is zero when both offsets from the light are parallel, that is, when
		// light, point and shadow share a line.
		VectorCrossProduct(shadow - light, p - light, cross);
		EXPECT_TRUE(MatrixVectorsNear(cross, Vector(0, 0, 0), 1e-4f));
	}
}

TEST(Matrix4x4Test, PerspectiveVolumeMapsTheViewVolumeOntoTheUnitCube)
{
	Matrix4x4 m;
	PerspectiveVolumeMatrix4x4(m, 90.0f, 90.0f, 1.0f, 100.0f);
	struct Case
	{
		Vector view, volume;
	};
	// The view looks along +z. At 90 degrees the half width equals the depth, and volume x is 0.5
	// - x / (2 * depth): for x = 50 at depth 100 that is 0.25. Depth runs from 0 at the near
	// distance to 1 at the far one.
	const Case cases[] = {
		{{0, 0, 1}, {0.5f, 0.5f, 0}},
		{{0, 0, 100}, {0.5f, 0.5f, 1}},
		// The edges of the field of view, mirrored.
		{{1, 1, 1}, {0, 0, 0}},
		{{-100, -100, 100}, {1, 1, 1}},
		{{50, -100, 100}, {0.25f, 1, 1}},
	};
	for (const Case &test : cases)
		EXPECT_TRUE(MatrixVectorsNear(Transform(m, test.view), test.volume, 1e-5f));

	// Unequal fields: 2 * atan(0.5) wide horizontally.
	const float fovX = 2.0f * std::atan(0.5f) * 57.29578f;
	PerspectiveVolumeMatrix4x4(m, fovX, 90.0f, 4.0f, 8.0f);
	// At the near distance 4 the half width is 4 * 0.5 = 2 and the half height 4, so this is a
	// corner of the near face; mirroring puts negative x at 1 and positive y at 0.
	EXPECT_TRUE(MatrixVectorsNear(Transform(m, Vector(-2, 4, 4)), Vector(1, 0, 0), 1e-5f));
	EXPECT_TRUE(MatrixVectorsNear(Transform(m, Vector(0, 0, 8)), Vector(0.5f, 0.5f, 1), 1e-5f));
}

TEST(Matrix4x4Test, AccessorsAndDerivedMatrices)
{
	Matrix4x4 m;
	m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);

	Vector t;
	m.GetTranslation(t);
	EXPECT_EQ(t, Vector(4, 8, 12));
	m.SetTranslation(Vector(-1, -2, -3));
	m.GetTranslation(t);
	EXPECT_EQ(t, Vector(-1, -2, -3));
	// SetTranslation writes three elements only; the corner keeps its old value, as row 3 does
	// under SetMatrix4x4Column below.
	EXPECT_EQ(m[3][3], 16.0f);

	SetMatrix4x4Column(m, 1, Vector(20, 21, 22));
	EXPECT_EQ(m[0][1], 20.0f);
	EXPECT_EQ(m[2][1], 22.0f);
	EXPECT_EQ(m[3][1], 14.0f);

	Vector forward, left, up;
	m.GetBasisColumns(forward, left, up);
	EXPECT_EQ(forward, Vector(1, 5, 9));
	EXPECT_EQ(left, Vector(20, 21, 22));
	EXPECT_EQ(up, Vector(3, 7, 11));

	Matrix4x4 copy = Filled(0.0f);
	CopyMatrix4x4(copy, m);
	EXPECT_TRUE(copy.Equals(m));
	CopyMatrix4x4(copy, copy);
	EXPECT_TRUE(copy.Equals(m));

	// Only the upper-left 3x3 is flipped: the translation column and row 3 stay in place, so this
	// is neither a full transpose nor a rigid inverse.
	Matrix4x4 transposed = m.Transposed3x3();
	Matrix4x4 expected;
	expected.Set(1, 5, 9, -1, 20, 21, 22, -2, 3, 7, 11, -3, 13, 14, 15, 16);
	EXPECT_TRUE(transposed.Equals(expected));

	// The factors apply to the first three columns including row 3, so 13, 14, 15 become 26, 7,
	// -15. The translation isn't scaled, and the corner becomes 1 although it was 16.
	Matrix4x4 scaled = m.ScaledColumns(Vector(2, 0.5f, -1));
	expected.Set(2, 10, -3, -1, 10, 10.5f, -7, -2, 18, 11, -11, -3, 26, 7, -15, 1);
	EXPECT_TRUE(scaled.Equals(expected));

	// Column lengths and normalised basis of a rotation scaled per column.
	const Matrix4x4 rotation = AnglesOriginToMatrix4x4(Vector(5, 6, 7), QAngle(20, 30, 40));
	const Matrix4x4 stretched = rotation.ScaledColumns(Vector(2, 3, 0.5f));
	// Rotation columns have length 1, so after scaling their lengths are the factors.
	// NormalizedBasis divides them out again and keeps the translation.
	EXPECT_TRUE(MatrixVectorsNear(stretched.GetColumnLengths(), Vector(2, 3, 0.5f), 1e-5f));
	const Matrix4x4 normalized = stretched.NormalizedBasis();
	EXPECT_TRUE(MatricesNear(normalized, rotation, 1e-6f));
	EXPECT_EQ(normalized[3][3], 1.0f);
}

TEST(Matrix4x4Test, IsRotation)
{
	const Matrix4x4 rotation = AnglesToMatrix4x4(QAngle(20, 30, 40));
	// This shear changes a column's length by only about 0.1 percent, but leaves a dot product of
	// 0.05 between two columns, so it must be rejected for not being perpendicular.
	Matrix4x4 shear = Identity();
	shear[0][1] = 0.05f;
	struct Case
	{
		Matrix4x4 m;
		bool expected;
	};
	// The scaled rows bracket the tolerance: 0.5 percent too long still passes, 2 percent doesn't.
	// Translation plays no part in the answer.
	const Case cases[] = {
		{Identity(), true},
		{rotation, true},
		{AnglesOriginToMatrix4x4(Vector(100, 0, 0), QAngle(-70, 10, 0)), true},
		{rotation.ScaledColumns(Vector(1.02f, 1.02f, 1.02f)), false},
		{rotation.ScaledColumns(Vector(1.005f, 1.005f, 1.005f)), true},
		{shear, false},
	};
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_EQ(cases[i].m.IsRotation(), cases[i].expected) << i;
}

TEST(Matrix4x4Test, ProductsAndTheirAliasing)
{
	const Matrix4x4 a = GeneralMatrix();
	const Matrix4x4 b = AnglesOriginToMatrix4x4(Vector(1, 2, 3), QAngle(10, 20, 30));

	// Against a hand-computed element: row 1 of a times column 3 of b.
	const Matrix4x4 product = MultiplyMatrix4x4(a, b);
	// Column 3 of b is its translation with a 1 below: 4 + 2 + 1.5 - 2 = 5.5.
	EXPECT_FLOAT_EQ(product[1][3], 4.0f * 1 + 1.0f * 2 + 0.5f * 3 - 2.0f * 1);
	Matrix4x4 out;
	MultiplyMatrix4x4(a, b, out);
	EXPECT_TRUE(out.Equals(product));
	EXPECT_FALSE(product.Equals(MultiplyMatrix4x4(b, a)));

	Matrix4x4 x = a;
	// The output is the left input here, then the right one, then both. Writing elements straight
	// into it would spoil values that later elements still need.
	ConcatMatrix4x4(x, b, x);
	EXPECT_TRUE(x.Equals(product));
	x = b;
	ConcatMatrix4x4(a, x, x);
	EXPECT_TRUE(x.Equals(product));
	x = a;
	ConcatMatrix4x4(x, x, x);
	EXPECT_TRUE(x.Equals(MultiplyMatrix4x4(a, a)));
	ConcatMatrix4x4(a, b, out);
	EXPECT_TRUE(out.Equals(product));
}

TEST(Matrix4x4Test, GeneralInverse)
{
	// Pivots must exceed 0.001; on failure out keeps its content.
	Matrix4x4 m, out = Filled(7.0f);
	// A first pivot right at the limit is refused; 0.002 passes and inverts to 1 / 0.002 = 500.
	ScaleToMatrix4x4(m, 0.001f, 1, 1);
	EXPECT_FALSE(InvertMatrix4x4(m, out));
	EXPECT_TRUE(out.Equals(Filled(7.0f)));
	ScaleToMatrix4x4(m, 0.002f, 1, 1);
	EXPECT_TRUE(InvertMatrix4x4(m, out));
	EXPECT_FLOAT_EQ(out[0][0], 500.0f);
	EXPECT_EQ(out[1][1], 1.0f);
	EXPECT_EQ(out[0][1], 0.0f);

	// Singular matrices of every kind fail.
	Matrix4x4 rankThree = GeneralMatrix();
	// Row 3 becomes a combination of rows 0 and 2, so the matrix is singular without a zero row or
	// column. Elimination may leave a rounding remainder instead of an exact 0 as the last pivot.
	for (int c = 0; c < 4; ++c)
		rankThree[3][c] = rankThree[0][c] + 2.0f * rankThree[2][c];
	Matrix4x4 withNaN = Identity();
	// NaN isn't greater than any limit, so the pivot check has to be one that NaN fails.
	withNaN[2][2] = std::numeric_limits<float>::quiet_NaN();
	const Matrix4x4 singular[] = {Filled(0.0f), rankThree, withNaN};
	for (size_t i = 0; i < std::size(singular); ++i)
	{
		out = Filled(7.0f);
		EXPECT_FALSE(InvertMatrix4x4(singular[i], out)) << i;
		EXPECT_TRUE(out.Equals(Filled(7.0f))) << i;
	}

	// A general matrix that needs pivoting, and the same in place.
	const Matrix4x4 general = GeneralMatrix();
	ASSERT_TRUE(InvertMatrix4x4(general, out));
	// The inverse is checked from both sides, and the in-place result below must match it bit for
	// bit.
	EXPECT_TRUE(MatricesNear(MultiplyMatrix4x4(general, out), Identity(), 1e-5f));
	EXPECT_TRUE(MatricesNear(MultiplyMatrix4x4(out, general), Identity(), 1e-5f));
	Matrix4x4 inPlace = general;
	ASSERT_TRUE(InvertMatrix4x4(inPlace, inPlace));
	EXPECT_TRUE(inPlace.Equals(out));
	// A permutation: every pivot comes from another row.
	Matrix4x4 permutation;
	permutation.Set(0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0);
	ASSERT_TRUE(InvertMatrix4x4(permutation, out));
	// The inverse of a permutation is its transpose. Its pivots are all 1, so no rounding enters
	// and exact equality holds.
	EXPECT_TRUE(out.Equals(TransposeMatrix4x4(permutation)));
}

TEST(Matrix4x4Test, InverseTransposeReportsASingularMatrix)
{
	const Matrix4x4 general = GeneralMatrix();
	Matrix4x4 inverse, out = Filled(7.0f);
	ASSERT_TRUE(InvertMatrix4x4(general, inverse));
	EXPECT_TRUE(InvertTransposeMatrix4x4(general, out));
	EXPECT_TRUE(out.Equals(TransposeMatrix4x4(inverse)));
	Matrix4x4 inPlace = general;
	EXPECT_TRUE(InvertTransposeMatrix4x4(inPlace, inPlace));
	EXPECT_TRUE(inPlace.Equals(out));

	Matrix4x4 singular;
	// The zero y scale leaves no usable pivot for the second column. The output holds
	// GeneralMatrix beforehand, so a partial write would show.
	ScaleToMatrix4x4(singular, 1, 0, 1);
	Matrix4x4 previous = GeneralMatrix();
	out = previous;
	EXPECT_FALSE(InvertTransposeMatrix4x4(singular, out));
	EXPECT_TRUE(out.Equals(previous));
}

TEST(Matrix4x4Test, RigidInverseAndTranspose)
{
	const Matrix4x4 rigid = AnglesOriginToMatrix4x4(Vector(10, -5, 3), QAngle(25, -60, 15));
	Matrix4x4 out = Filled(7.0f);
	// Meant for rotation plus translation: the rotation part can be inverted by transposing it,
	// with the translation turned back and negated. Row 3 must become 0, 0, 0, 1 over the 7s.
	InvertRigidMatrix4x4(rigid, out);
	EXPECT_TRUE(MatricesNear(MultiplyMatrix4x4(out, rigid), Identity(), 1e-5f));
	EXPECT_EQ(out[3][0] + out[3][1] + out[3][2], 0.0f);
	EXPECT_EQ(out[3][3], 1.0f);
	EXPECT_TRUE(InvertRigidMatrix4x4(rigid).Equals(out));
	Matrix4x4 inPlace = rigid;
	InvertRigidMatrix4x4(inPlace, inPlace);
	EXPECT_TRUE(inPlace.Equals(out));

	const Matrix4x4 general = GeneralMatrix();
	Matrix4x4 transposed;
	TransposeMatrix4x4(general, transposed);
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
			EXPECT_EQ(transposed[r][c], general[c][r]);
	}
	EXPECT_TRUE(TransposeMatrix4x4(general).Equals(transposed));
	inPlace = general;
	// In place, both elements of a pair must be read before either is written, or one of them is
	// lost.
	TransposeMatrix4x4(inPlace, inPlace);
	EXPECT_TRUE(inPlace.Equals(transposed));
}

TEST(Matrix4x4Test, VectorTransformsAreAliasSafe)
{
	const Matrix4x4 m = GeneralMatrix();
	const float v[4] = {1, -2, 3, 0.5f};

	float out[4];
	TransformVector4ByMatrix4x4(m, v, out);
	float aliased[4] = {v[0], v[1], v[2], v[3]};
	TransformVector4ByMatrix4x4(m, aliased, aliased);
	for (int r = 0; r < 4; ++r)
	{
		// Each output element is a row of m times the column vector. If the aliased call overwrote
		// element 0 early, rows 1 to 3 would use the wrong input.
		const float expected = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3] * v[3];
		EXPECT_FLOAT_EQ(out[r], expected) << r;
		EXPECT_EQ(aliased[r], out[r]);
	}

	TransformVector4ByTranspose4x4(m, v, out);
	std::memcpy(aliased, v, sizeof(v));
	TransformVector4ByTranspose4x4(m, aliased, aliased);
	for (int c = 0; c < 4; ++c)
	{
		// The transposed form sums down a column of m, which equals treating v as a row vector on
		// the left.
		const float expected = m[0][c] * v[0] + m[1][c] * v[1] + m[2][c] * v[2] + m[3][c] * v[3];
		EXPECT_FLOAT_EQ(out[c], expected) << c;
		EXPECT_EQ(aliased[c], out[c]);
	}

	const Vector p(1, -2, 3);
	TransformPointToVector4ByMatrix4x4(m, p, out);
	// A point is given w = 1, so column 3 is added whole: 0 - 4 - 3 + 3 = -4 here, and 0.25 + 1 +
	// 3 + 2 = 6.25 for the last element.
	EXPECT_FLOAT_EQ(out[0], 0 * 1 + 2 * -2 + -1 * 3 + 3);
	EXPECT_FLOAT_EQ(out[3], 0.25f * 1 - 0.5f * -2 + 1.0f * 3 + 2);

	// Rotations, forwards and back, with the output as the input.
	const Matrix4x4 rotation = AnglesOriginToMatrix4x4(Vector(50, 60, 70), QAngle(10, 80, -30));
	Vector r = p;
	// The matrix carries a translation of (50, 60, 70), which rotating must ignore; the 3x4
	// reference below is built without one.
	RotateVector4x4(rotation, r, r);
	Vector separate;
	RotateVector4x4(rotation, p, separate);
	EXPECT_EQ(r, separate);
	Matrix3x4 reference;
	AnglesToMatrix3x4(QAngle(10, 80, -30), reference);
	Vector expected;
	RotateVector3x4(p, reference, expected);
	EXPECT_TRUE(MatrixVectorsNear(r, expected, 1e-6f));
	InverseRotateVector4x4(rotation, r, r);
	EXPECT_TRUE(MatrixVectorsNear(r, p, 1e-5f));
}

TEST(Matrix4x4Test, ProjectiveTransforms)
{
	Matrix4x4 m = Identity();
	m[3][3] = 2.0f;
	// With row 3 = (1, 0, 0, 2), w is x + 2 for a point and just x for a direction, which ignores
	// column 3. Both cases of w = 0 below follow from that: x = -2 for the point and x = 0 for the
	// direction.
	m[3][0] = 1.0f;
	Vector p(2, 4, 6);
	TransformPointProjective4x4(m, p, p);  // w = 2 + 2
	EXPECT_TRUE(MatrixVectorsNear(p, Vector(0.5f, 1, 1.5f), 0));

	// w exactly 0 gives the zero vector.
	Vector out(9, 9, 9);
	TransformPointProjective4x4(m, Vector(-2, 5, 5), out);
	EXPECT_EQ(out, Vector(0, 0, 0));

	Vector d(4, 2, 8);
	TransformDirectionProjective4x4(m, d, d);  // w = 4
	EXPECT_EQ(d, Vector(1, 0.5f, 2));
	out.Init(9, 9, 9);
	TransformDirectionProjective4x4(m, Vector(0, 3, 1), out);
	EXPECT_EQ(out, Vector(0, 0, 0));
}

TEST(Matrix4x4Test, PlaneTransform)
{
	// Under a rigid transform, transformed points stay on the transformed
	// plane.
	const Matrix4x4 rigid = AnglesOriginToMatrix4x4(Vector(3, -4, 5), QAngle(30, 60, 90));
	const PlaneEquation plane(Vector(0.6f, 0.0f, 0.8f), 2.0f);
	PlaneEquation out;
	TransformPlaneByMatrix4x4(rigid, plane, out);
	// Each point solves 0.6x + 0.8z = 2, with y free: for the last one, -1.2 + 3.2 = 2.
	const Vector onPlane[] = {{2.0f / 0.6f, 0, 0}, {0, 7, 2.5f}, {-2, 1, 4}};
	for (const Vector &p : onPlane)
	{
		ASSERT_NEAR(DotProduct(p, plane.normal), plane.dist, 1e-5f);
		EXPECT_NEAR(DotProduct(Transform(rigid, p), out.normal), out.dist, 1e-4f);
	}
	PlaneEquation byValue = TransformPlaneByMatrix4x4(rigid, plane);
	EXPECT_EQ(byValue.normal, out.normal);
	EXPECT_EQ(byValue.dist, out.dist);

	// The distance is scaled by the squared length of the new normal.
	Matrix4x4 scale;
	ScaleToMatrix4x4(scale, 2, 2, 2);
	scale.SetTranslation(Vector(0, 0, 1));
	PlaneEquation aliased(Vector(0, 0, 1), 3.0f);
	TransformPlaneByMatrix4x4(scale, aliased, aliased);
	// The normal keeps its scaled length 2. The distance is 3 * 4 plus 2 from the translation, 14,
	// and 2z = 14 gives z = 7, which is where z = 3 goes under the matrix: 3 * 2 + 1.
	EXPECT_EQ(aliased.normal, Vector(0, 0, 2));
	EXPECT_EQ(aliased.dist, 3.0f * 4 + 2);
}

TEST(Matrix4x4Test, VolumeBounds)
{
	// The view volume of a perspective matrix: near at 1, far at 100, both
	// 90-degree fields.
	Matrix4x4 worldToVolume;
	PerspectiveVolumeMatrix4x4(worldToVolume, 90.0f, 90.0f, 1.0f, 100.0f);
	Vector mins, maxs;
	EXPECT_TRUE(VolumeBoundsFromMatrix4x4(worldToVolume, mins, maxs));
	// The box spans the corners of the volume. The far face sets the sides, being 100 wide each
	// way at depth 100, while the near face sets only the smallest z.
	EXPECT_TRUE(MatrixVectorsNear(mins, Vector(-100, -100, 1), 1e-3f));
	EXPECT_TRUE(MatrixVectorsNear(maxs, Vector(100, 100, 100), 1e-3f));

	// An affine volume, and widening an existing box by one point.
	Matrix4x4 volumeToWorld;
	ScaleToMatrix4x4(volumeToWorld, 2, -3, 4);
	volumeToWorld.SetTranslation(Vector(10, 0, -1));
	VolumeBoundsFromInverseMatrix4x4(volumeToWorld, mins, maxs);
	// The cube's corners run from 0 to 1 on each axis. The -3 scale swaps the ends of y, so its
	// minimum comes from y = 1.
	EXPECT_EQ(mins, Vector(10, -3, -1));
	EXPECT_EQ(maxs, Vector(12, 0, 3));
	// Volume point (2, 0.5, 0.5) becomes (14, -1.5, 1). Only its x lies outside the box, so only
	// maxs.x grows.
	AddProjectedPointToBounds4x4(2, 0.5f, 0.5f, volumeToWorld, mins, maxs);
	EXPECT_EQ(mins, Vector(10, -3, -1));
	EXPECT_EQ(maxs, Vector(14, 0, 3));

	// A singular matrix is reported; the box is that of the unit cube.
	mins.Init(9, 9, 9);
	maxs.Init(9, 9, 9);
	EXPECT_FALSE(VolumeBoundsFromMatrix4x4(Filled(0.0f), mins, maxs));
	EXPECT_EQ(mins, Vector(0, 0, 0));
	EXPECT_EQ(maxs, Vector(1, 1, 1));
}

TEST(Matrix4x4Test, FrustumPlanesFaceIntoTheVolume)
{
	// The unit cube itself: every plane's normal and distance.
	FrustumPlanes frustum;
	FrustumPlanesFromInverseMatrix4x4(Identity(), frustum);
	struct Expected
	{
		Vector normal;
		float dist;
		uint8 signbits;
	};
	// The order is x = 1, x = 0, y = 1, y = 0, z = 0, z = 1. Normals point inwards: (-1, 0, 0)
	// with distance -1 means -x >= -1, or x <= 1. In signbits, bits 0, 1 and 2 mark a negative x,
	// y and z component.
	const Expected expected[6] = {
		{{-1, 0, 0}, -1, 1}, {{1, 0, 0}, 0, 0}, {{0, -1, 0}, -1, 2},
		{{0, 1, 0}, 0, 0},	 {{0, 0, 1}, 0, 0}, {{0, 0, -1}, -1, 4},
	};
	for (int i = 0; i < 6; ++i)
	{
		// (The foundation's normalisation may land an ulp short of 1.)
		EXPECT_TRUE(MatrixVectorsNear(frustum.m_Plane[i].normal, expected[i].normal, 1e-6f)) << i;
		EXPECT_NEAR(frustum.m_Plane[i].dist, expected[i].dist, 1e-6f) << i;
		EXPECT_EQ(frustum.m_Plane[i].type, 5) << i;
		EXPECT_EQ(frustum.m_Plane[i].signbits, expected[i].signbits) << i;
		const Vector &n = frustum.m_Plane[i].normal;
		EXPECT_EQ(frustum.m_AbsNormal[i], Vector(std::fabs(n.x), std::fabs(n.y), std::fabs(n.z))) << i;
	}

	// A perspective volume: points inside are in front of all six planes,
	// points beyond one face behind that plane only.
	Matrix4x4 worldToVolume, volumeToWorld;
	PerspectiveVolumeMatrix4x4(worldToVolume, 90.0f, 60.0f, 2.0f, 50.0f);
	ASSERT_TRUE(InvertMatrix4x4(worldToVolume, volumeToWorld));
	FrustumPlanesFromInverseMatrix4x4(volumeToWorld, frustum);
	// Positive means in front of the plane, on the inner side.
	auto side = [&](int plane, const Vector &p) {
		return DotProduct(frustum.m_Plane[plane].normal, p) - frustum.m_Plane[plane].dist;
	};
	for (const Vector &inside : {Vector(0, 0, 10), Vector(5, -3, 20), Vector(-40, 20, 45)})
	{
		for (int i = 0; i < 6; ++i)
			EXPECT_GT(side(i, inside), 0.0f) << i;
	}
	// Volume x = 1 lies at negative view x (the volume mirrors it), z = 0 at
	// the near distance.
	struct Outside
	{
		Vector p;
		int plane;
	};
	// Each point lies outside one face and well within the others. At depth 20 the half width is
	// 20 and the half height about 11.5, so x = 30 or y = 15 is too far out; depths 1 and 60 miss
	// the range 2 to 50.
	const Outside outside[] = {
		{{-30, 0, 20}, 0}, {{30, 0, 20}, 1}, {{0, -15, 20}, 2}, {{0, 15, 20}, 3}, {{0, 0, 1}, 4}, {{0, 0, 60}, 5},
	};
	for (const Outside &test : outside)
	{
		for (int i = 0; i < 6; ++i)
		{
			if (i == test.plane)
				EXPECT_LT(side(i, test.p), 0.0f) << i;
			else
				EXPECT_GT(side(i, test.p), 0.0f) << i;
		}
	}
}

TEST(Matrix4x4Test, VolumeSphere)
{
	Vector centre;
	float radius;
	VolumeSphereFromInverseMatrix4x4(Identity(), centre, radius);
	EXPECT_TRUE(MatrixVectorsNear(centre, Vector(0.5f, 0.5f, 0.5f), 1e-6f));
	// Half the diagonal of the unit cube: sqrt(3) / 2 = sqrt(0.75), about 0.866.
	EXPECT_NEAR(radius, std::sqrt(0.75f), 1e-6f);

	// A frustum: the sphere holds all eight corners, the near and far rims
	// lying on it.
	Matrix4x4 worldToVolume, volumeToWorld;
	PerspectiveVolumeMatrix4x4(worldToVolume, 90.0f, 90.0f, 1.0f, 10.0f);
	ASSERT_TRUE(VolumeSphereFromMatrix4x4(worldToVolume, centre, radius));
	EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
	EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
	// The corners are (±1, ±1, 1) and (±10, ±10, 10). Equal distance to both rims needs 2 + (z -
	// 1)^2 = 200 + (10 - z)^2, so z = 16.5: the centre lies beyond the far face, with a radius of
	// about 15.56.
	const float nearRim = std::sqrt(1.0f + 1.0f + (centre.z - 1.0f) * (centre.z - 1.0f));
	const float farRim = std::sqrt(100.0f + 100.0f + (10.0f - centre.z) * (10.0f - centre.z));
	EXPECT_NEAR(nearRim, radius, 1e-3f);
	EXPECT_NEAR(farRim, radius, 1e-3f);
	ASSERT_TRUE(InvertMatrix4x4(worldToVolume, volumeToWorld));
	Vector inverseCentre;
	float inverseRadius;
	VolumeSphereFromInverseMatrix4x4(volumeToWorld, inverseCentre, inverseRadius);
	// Exact equality: starting from the forward matrix must give the same result as inverting it
	// first and passing the inverse.
	EXPECT_EQ(inverseCentre, centre);
	EXPECT_EQ(inverseRadius, radius);

	// A singular matrix is reported; the sphere is that of the unit cube.
	EXPECT_FALSE(VolumeSphereFromMatrix4x4(Filled(0.0f), centre, radius));
	EXPECT_TRUE(MatrixVectorsNear(centre, Vector(0.5f, 0.5f, 0.5f), 1e-6f));
	EXPECT_NEAR(radius, std::sqrt(0.75f), 1e-6f);
}

TEST(Matrix4x4Test, IntersectThreePlanes)
{
	Vector point;
	ASSERT_TRUE(IntersectThreePlanes(PlaneEquation(Vector(1, 0, 0), 1), PlaneEquation(Vector(0, 1, 0), 2),
									 PlaneEquation(Vector(0, 0, 1), 3), point));
	EXPECT_TRUE(MatrixVectorsNear(point, Vector(1, 2, 3), kTight));

	const Vector target(-4, 7, 2.5f);
	// Unit normals that are neither perpendicular nor parallel to each other. Each distance is
	// computed from the target, so the three planes meet there.
	const Vector normals[3] = {{0.6f, 0.8f, 0}, {0, 0.6f, -0.8f}, {0.48f, -0.6f, 0.64f}};
	PlaneEquation planes[3];
	for (int i = 0; i < 3; ++i)
		planes[i] = PlaneEquation(normals[i], DotProduct(normals[i], target));
	ASSERT_TRUE(IntersectThreePlanes(planes[0], planes[1], planes[2], point));
	EXPECT_TRUE(MatrixVectorsNear(point, target, 1e-4f));

	// Two parallel planes: no single point, and the output is not written.
	point.Init(9, 9, 9);
	// The first and third planes, z = 1 and z = 5, never meet, so the three normals don't span
	// space and no point can be solved for.
	EXPECT_FALSE(IntersectThreePlanes(PlaneEquation(Vector(0, 0, 1), 1), PlaneEquation(Vector(1, 0, 0), 0),
									  PlaneEquation(Vector(0, 0, 1), 5), point));
	EXPECT_EQ(point, Vector(9, 9, 9));
}
