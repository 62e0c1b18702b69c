// Conversions between angles, directions and matrices; matrix products and
// transforms.
#include "tier1/matrix3x4.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "tier0/dbg.h"
#include "tier1/mathlib_impl.h"

namespace
{
// Sines and cosines of pitch, yaw and roll, from the exact functions.
struct AngleSines
{
	float sp, cp, sy, cy, sr, cr;

	// The angles come in degrees; x is pitch, y is yaw and z is roll. Each is turned to radians
	// once here, so the formulas built on this struct use plain products of its six values.
	explicit AngleSines(const QAngle &angles)
	{
		ExactSinCos(angles.x * MATH_DEG_TO_RAD, sp, cp);
		ExactSinCos(angles.y * MATH_DEG_TO_RAD, sy, cy);
		ExactSinCos(angles.z * MATH_DEG_TO_RAD, sr, cr);
	}
};

// atan2(y, x) in degrees (times 180, then times 1/pi), raised by 360 when negative.
float Atan2Degrees360(float y, float x)
{
	// The arithmetic stays in double and is rounded to float once at the end. For y = -1, x = 0 it
	// gives -90, which the step below raises to 270.
	float degrees = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 *
									   0.3183098861837907);
	if (degrees < 0.0f)
		degrees += 360.0f;
	return degrees;
}
}  // namespace

// Any output pointer may be null, and that vector is then skipped. Right is the negative of the
// left column that AnglesToMatrix3x4 writes, so the signs in the two functions must be changed
// together. With yaw 90 and no pitch or roll, forward is (0, 1, 0), right is (1, 0, 0) and up is
// (0, 0, 1).
void AnglesToVectors(const QAngle &angles, Vector *forward, Vector *right, Vector *up)
{
	const AngleSines a(angles);
	if (forward)
	{
		forward->x = a.cp * a.cy;
		forward->y = a.cp * a.sy;
		forward->z = -a.sp;
	}
	if (right)
	{
		right->x = -a.sr * a.sp * a.cy + a.cr * a.sy;
		right->y = -a.sr * a.sp * a.sy - a.cr * a.cy;
		right->z = -a.sr * a.cp;
	}
	if (up)
	{
		up->x = a.cr * a.sp * a.cy + a.sr * a.sy;
		up->y = a.cr * a.sp * a.sy - a.sr * a.cy;
		up->z = a.cr * a.cp;
	}
}

// Roll turns about the forward axis and cannot move it, so only two sine and cosine pairs are
// needed. Positive pitch looks down: pitch 90 gives z = -1.
void AnglesToForward(const QAngle &angles, Vector &forward)
{
	float sp, cp, sy, cy;
	ExactSinCos(angles.x * MATH_DEG_TO_RAD, sp, cp);
	ExactSinCos(angles.y * MATH_DEG_TO_RAD, sy, cy);
	forward.x = cp * cy;
	forward.y = cp * sy;
	forward.z = -sp;
}

// Hands out the rows of the matrix, not its columns: out0 collects the x components of forward,
// left and up, out1 their y components and out2 their z components. Null outputs are skipped.
void AnglesToVectorsTransposed(const QAngle &angles, Vector *out0, Vector *out1, Vector *out2)
{
	Matrix3x4 m;
	AnglesToMatrix3x4(angles, m);
	if (out0)
		out0->Init(m[0][0], m[0][1], m[0][2]);
	if (out1)
		out1->Init(m[1][0], m[1][1], m[1][2]);
	if (out2)
		out2->Init(m[2][0], m[2][1], m[2][2]);
}

// The direction need not have unit length, since only ratios of its components matter. A direction
// does not determine a roll, so roll is set to 0. For (1, 0, 1) the horizontal length is 1 and the
// pitch is -45, stored as 315.
void DirectionToAngles(const Vector &direction, QAngle &angles)
{
	float pitch, yaw;
	if (direction.x == 0.0f && direction.y == 0.0f)
	{
		yaw = 0.0f;
		// Straight up is 270, the same turn as -90. A zero vector also lands here and gets pitch
		// 90.
		pitch = direction.z > 0.0f ? 270.0f : 90.0f;
	}
	else
	{
		yaw = Atan2Degrees360(direction.y, direction.x);
		float horizontal = MathSqrt(direction.x * direction.x + direction.y * direction.y);
		pitch = Atan2Degrees360(-direction.z, horizontal);
	}
	angles.x = pitch;
	angles.y = yaw;
	angles.z = 0.0f;
}

void DirectionToRightUp(const Vector &forward, Vector &right, Vector &up)
{
	// A vertical forward is parallel to world up, so their cross product would be zero and have no
	// direction to normalise. A fixed right vector is chosen instead; forward (0, 0, 1) then gets
	// up (-1, 0, 0).
	if (forward.x == 0.0f && forward.y == 0.0f)
	{
		right.Init(0.0f, -1.0f, 0.0f);
		up.Init(-forward.z, 0.0f, 0.0f);
		return;
	}
	const Vector worldUp(0.0f, 0.0f, 1.0f);
	Vector r;
	VectorCrossProduct(forward, worldUp, r);
	VectorNormalize(r);
	Vector u;
	VectorCrossProduct(r, forward, u);
	VectorNormalize(u);
	right = r;
	up = u;
}

// Fills the columns in the order forward, left, up, and leaves the translation column as it was.
// Forward is stored with the length it came with, so the caller must pass a unit vector to get a
// pure rotation.
void DirectionToMatrix3x4(const Vector &forward, Matrix3x4 &matrix)
{
	Vector left, up;
	if (forward.x == 0.0f && forward.y == 0.0f)
	{
		left.Init(0.0f, 1.0f, 0.0f);
		up.Init(-forward.z, 0.0f, 0.0f);
	}
	else
	{
		const Vector worldUp(0.0f, 0.0f, 1.0f);
		VectorCrossProduct(worldUp, forward, left);
		VectorNormalize(left);
		VectorCrossProduct(forward, left, up);
		VectorNormalize(up);
	}
	const Vector f = forward;
	VectorToMatrix3x4Column(f, 0, matrix);
	VectorToMatrix3x4Column(left, 1, matrix);
	VectorToMatrix3x4Column(up, 2, matrix);
}

// The result equals yaw times pitch times roll, so a vector is rolled first, then pitched, then
// yawed. Matrix3x4ToAngles reads particular elements of this layout and depends on it.
void AnglesToMatrix3x4(const QAngle &angles, Matrix3x4 &matrix)
{
	const AngleSines a(angles);
	// Column 0: forward.
	matrix[0][0] = a.cp * a.cy;
	matrix[1][0] = a.cp * a.sy;
	matrix[2][0] = -a.sp;
	// Column 1: left, the negated right vector.
	matrix[0][1] = a.sr * a.sp * a.cy - a.cr * a.sy;
	matrix[1][1] = a.sr * a.sp * a.sy + a.cr * a.cy;
	matrix[2][1] = a.sr * a.cp;
	// Column 2: up.
	matrix[0][2] = a.cr * a.sp * a.cy + a.sr * a.sy;
	matrix[1][2] = a.cr * a.sp * a.sy - a.sr * a.cy;
	matrix[2][2] = a.cr * a.cp;
	// The translation is cleared here, so a caller that wants an origin must write column 3 after
	// this call.
	matrix[0][3] = 0.0f;
	matrix[1][3] = 0.0f;
	matrix[2][3] = 0.0f;
}

void AnglesOriginToMatrix3x4(const QAngle &angles, const Vector &origin, Matrix3x4 &matrix)
{
	// Copied first because origin may lie inside matrix, which the next call overwrites.
	const Vector o = origin;
	AnglesToMatrix3x4(angles, matrix);
	VectorToMatrix3x4Column(o, 3, matrix);
}

// The inverse of a rotation is its transpose, and with no translation to undo column 3 stays zero.
void AnglesToInverseMatrix3x4(const QAngle &angles, Matrix3x4 &matrix)
{
	Matrix3x4 m;
	AnglesToMatrix3x4(angles, m);
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 3; ++c)
			matrix[r][c] = m[c][r];
		matrix[r][3] = 0.0f;
	}
}

void WorldToLocalMatrix3x4(const QAngle &angles, const Vector &origin, Matrix3x4 &matrix)
{
	Matrix3x4 m;
	AnglesOriginToMatrix3x4(angles, origin, m);
	InvertRigidMatrix3x4(m, matrix);
}

// Inverts AnglesToMatrix3x4: the forward column holds cp * cy, cp * sy and -sp, and the bottom row
// holds sr * cp and cr * cp. The horizontal length is never negative, so cp is taken as positive
// and a pitch beyond 90 comes back as an equivalent set: pitch 100 becomes pitch 80 with half a
// turn of yaw and of roll.
void Matrix3x4ToAngles(const Matrix3x4 &matrix, QAngle &angles)
{
	float forwardX = matrix[0][0];
	float forwardY = matrix[1][0];
	float forwardZ = matrix[2][0];
	float horizontal = std::sqrt(forwardX * forwardX + forwardY * forwardY);

	float pitch = ExactAtan2Degrees(-forwardZ, horizontal);
	float yaw, roll;
	// As cp nears zero, the elements that give yaw and roll shrink to rounding noise, so below
	// this limit other elements are used.
	if (horizontal > 0.001f)
	{
		yaw = ExactAtan2Degrees(forwardY, forwardX);
		roll = ExactAtan2Degrees(matrix[2][1], matrix[2][2]);
	}
	else
	{
		// Looking straight up or down: the roll folds into the yaw.
		yaw = ExactAtan2Degrees(-matrix[0][1], matrix[1][1]);
		// Only one combined turn can be recovered here. Pitch 90, yaw 50, roll 20 comes back as
		// yaw 30 (50 - 20); with pitch -90 it is yaw 70 (50 + 20).
		roll = 0.0f;
	}
	angles.x = pitch;
	angles.y = yaw;
	angles.z = roll;
}

// The axes are stored as given, without normalising. The rigid inverse functions give a true
// inverse only if they are perpendicular unit vectors.
void Matrix3x4FromAxes(Matrix3x4 &matrix, const Vector &origin, const Vector &axis0, const Vector &axis1,
					   const Vector &axis2)
{
	VectorToMatrix3x4Column(axis0, 0, matrix);
	VectorToMatrix3x4Column(axis1, 1, matrix);
	VectorToMatrix3x4Column(axis2, 2, matrix);
	VectorToMatrix3x4Column(origin, 3, matrix);
}

void CopyMatrix3x4(const Matrix3x4 &source, Matrix3x4 &destination)
{
	// Unlike memcpy, memmove allows source and destination to be the same matrix.
	std::memmove(destination.Base(), source.Base(), sizeof(Matrix3x4));
}

void SetIdentityMatrix3x4(Matrix3x4 &matrix)
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			matrix[r][c] = (r == c) ? 1.0f : 0.0f;
}

void Matrix3x4ColumnToVector(const Matrix3x4 &matrix, int column, Vector &out)
{
	Assert(column >= 0 && column < 4);
	out.x = matrix[0][column];
	out.y = matrix[1][column];
	out.z = matrix[2][column];
}

void VectorToMatrix3x4Column(const Vector &in, int column, Matrix3x4 &matrix)
{
	Assert(column >= 0 && column < 4);
	matrix[0][column] = in.x;
	matrix[1][column] = in.y;
	matrix[2][column] = in.z;
}

// Row r of the product is a[r][0] b0 + a[r][1] b1 + a[r][2] b2 (+ a[r][3]
// in column 3), four columns at a time with each element's operations in
// the order the one-element sum has them. Columns 0 to 2 add -0, which
// leaves every value as it is (+0 + -0 is +0), so that one addition serves
// the translation column.
void ConcatMatrix3x4(const Matrix3x4 &a, const Matrix3x4 &b, Matrix3x4 &out)
{
	const __m128 b0 = _mm_loadu_ps(b[0]);
	const __m128 b1 = _mm_loadu_ps(b[1]);
	const __m128 b2 = _mm_loadu_ps(b[2]);
	// The mask keeps only lane 3 of a row, which is its translation element.
	const __m128 translation = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
	const __m128 negativeZeros = _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f);
	__m128 rows[3];
	for (int r = 0; r < 3; ++r)
	{
		const __m128 row = _mm_loadu_ps(a[r]);
		// The shuffles 0x00, 0x55 and 0xAA repeat element 0, 1 or 2 of the row across all four
		// lanes. The product applies b first and then a.
		const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(row, row, 0x00), b0),
											 _mm_mul_ps(_mm_shuffle_ps(row, row, 0x55), b1)),
			_mm_mul_ps(_mm_shuffle_ps(row, row, 0xAA), b2));
		rows[r] = _mm_add_ps(sum, _mm_or_ps(_mm_and_ps(row, translation), negativeZeros));
	}
	// Stored after every read: out may be a or b.
	for (int r = 0; r < 3; ++r)
		_mm_storeu_ps(out[r], rows[r]);
}

void ConcatMatrix3x3(const float a[3][3], const float b[3][3], float out[3][3])
{
	// Each element is written while later ones still read both inputs, so the product cannot be
	// made in place.
	Assert(out != a && out != b);
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

// Inverts p' = R p + t as p = R^T p' - R^T t. This holds only for a rotation plus translation;
// scale or shear would give a wrong inverse. The local result lets out be the same matrix as in.
void InvertRigidMatrix3x4(const Matrix3x4 &in, Matrix3x4 &out)
{
	Matrix3x4 result;
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 3; ++c)
			result[r][c] = in[c][r];
		// The new translation is minus the dot product of column r with the old one. For yaw 90
		// and translation (5, 0, 0) it is (0, 5, 0).
		result[r][3] = -(in[0][r] * in[0][3] + in[1][r] * in[1][3] + in[2][r] * in[2][3]);
	}
	out = result;
}

void TransformPoint3x4(const Vector &point, const Matrix3x4 &matrix, Vector &out)
{
	// The copy lets out be the same vector as point.
	const Vector p = point;
	out.x = matrix[0][0] * p.x + matrix[0][1] * p.y + matrix[0][2] * p.z + matrix[0][3];
	out.y = matrix[1][0] * p.x + matrix[1][1] * p.y + matrix[1][2] * p.z + matrix[1][3];
	out.z = matrix[2][0] * p.x + matrix[2][1] * p.y + matrix[2][2] * p.z + matrix[2][3];
}

// Subtracts the translation first, then takes dot products with the columns, which is the
// transposed rotation. It undoes TransformPoint3x4 only when the matrix is rigid.
void InverseTransformPoint3x4(const Vector &point, const Matrix3x4 &matrix, Vector &out)
{
	const Vector d(point.x - matrix[0][3], point.y - matrix[1][3], point.z - matrix[2][3]);
	out.x = matrix[0][0] * d.x + matrix[1][0] * d.y + matrix[2][0] * d.z;
	out.y = matrix[0][1] * d.x + matrix[1][1] * d.y + matrix[2][1] * d.z;
	out.z = matrix[0][2] * d.x + matrix[1][2] * d.y + matrix[2][2] * d.z;
}

// Column 3 is ignored, as a direction has no position to move.
void RotateVector3x4(const Vector &v, const Matrix3x4 &matrix, Vector &out)
{
	const Vector in = v;
	out.x = matrix[0][0] * in.x + matrix[0][1] * in.y + matrix[0][2] * in.z;
	out.y = matrix[1][0] * in.x + matrix[1][1] * in.y + matrix[1][2] * in.z;
	out.z = matrix[2][0] * in.x + matrix[2][1] * in.y + matrix[2][2] * in.z;
}

void InverseRotateVector3x4(const Vector &v, const Matrix3x4 &matrix, Vector &out)
{
	const Vector in = v;
	out.x = matrix[0][0] * in.x + matrix[1][0] * in.y + matrix[2][0] * in.z;
	out.y = matrix[0][1] * in.x + matrix[1][1] * in.y + matrix[2][1] * in.z;
	out.z = matrix[0][2] * in.x + matrix[1][2] * in.y + matrix[2][2] * in.z;
}

void TransformPointAndDirection3x4(const Vector &point, const Vector &direction, const Matrix3x4 &matrix,
								   Vector &pointOut, Vector &directionOut)
{
	// Copied because pointOut may be the same vector as direction, and it is written first.
	const Vector d = direction;
	TransformPoint3x4(point, matrix, pointOut);
	RotateVector3x4(d, matrix, directionOut);
}

void RotateVectorByAngles(const Vector &v, const QAngle &angles, Vector &out)
{
	Matrix3x4 m;
	AnglesToMatrix3x4(angles, m);
	RotateVector3x4(v, m, out);
}

QAngle TransformAnglesByMatrix3x4(const QAngle &angles, const Matrix3x4 &matrix)
{
	Matrix3x4 rotation, combined;
	AnglesToMatrix3x4(angles, rotation);
	// The matrix goes on the left, so its rotation is applied after the one from the angles. The
	// translation in combined plays no part in the angles read back.
	ConcatMatrix3x4(matrix, rotation, combined);
	QAngle result;
	Matrix3x4ToAngles(combined, result);
	return result;
}

QAngle TransformAnglesByInverseMatrix3x4(const QAngle &angles, const Matrix3x4 &matrix)
{
	Matrix3x4 inverse;
	InvertRigidMatrix3x4(matrix, inverse);
	return TransformAnglesByMatrix3x4(angles, inverse);
}

void RelativeAngles(const QAngle &source, const QAngle &destination, QAngle *out)
{
	if (!out)
		return;
	Matrix3x4 sourceInverse, destinationMatrix, relative;
	AnglesToInverseMatrix3x4(source, sourceInverse);
	AnglesToMatrix3x4(destination, destinationMatrix);
	// This order gives the turn that, applied after the source rotation, yields the destination:
	// yaw 30 to yaw 90 gives yaw 60. Swapping the operands would express the turn in the source's
	// own axes.
	ConcatMatrix3x4(destinationMatrix, sourceInverse, relative);
	Matrix3x4ToAngles(relative, *out);
}

namespace
{
// The box as centre and half-size.
inline void BoxCentreExtents(const Vector &mins, const Vector &maxs, Vector &centre, Vector &extents)
{
	centre = (mins + maxs) * 0.5f;
	extents = maxs - centre;
}

// extentsOut_i = sum_j |R_ij| e_j, or |R_ji| when transposed.
inline void RotateExtents(const Matrix3x4 &matrix, const Vector &extents, bool transposed, Vector &out)
{
	// Taking absolute values picks the farthest corner on each axis, so the new box encloses the
	// whole rotated one. At yaw 45, extents (1, 1, 1) become about (1.414, 1.414, 1). Turning that
	// box back does not restore the original but grows it again, to about (2, 2, 1).
	for (int i = 0; i < 3; ++i)
	{
		float sum = 0.0f;
		for (int j = 0; j < 3; ++j)
			sum += std::fabs(transposed ? matrix[j][i] : matrix[i][j]) * extents[j];
		out[i] = sum;
	}
}

inline void BoxFromCentreExtents(const Vector &centre, const Vector &extents, Vector &outMins, Vector &outMaxs)
{
	outMins = centre - extents;
	outMaxs = centre + extents;
}
}  // namespace

// The inputs mins and maxs are fully read into locals before the outputs are written, so a box may
// be transformed in place.
void TransformBoxByMatrix3x4(const Matrix3x4 &matrix, const Vector &mins, const Vector &maxs, Vector &outMins,
							 Vector &outMaxs)
{
	Vector centre, extents, newCentre, newExtents;
	BoxCentreExtents(mins, maxs, centre, extents);
	TransformPoint3x4(centre, matrix, newCentre);
	RotateExtents(matrix, extents, false, newExtents);
	BoxFromCentreExtents(newCentre, newExtents, outMins, outMaxs);
}

void InverseTransformBoxByRigidMatrix3x4(const Matrix3x4 &matrix, const Vector &mins, const Vector &maxs,
										 Vector &outMins, Vector &outMaxs)
{
	Vector centre, extents, newCentre, newExtents;
	BoxCentreExtents(mins, maxs, centre, extents);
	// Undoes the translation as well as the rotation. Only the centre needs that; the extents are
	// sizes and just rotate.
	InverseTransformPoint3x4(centre, matrix, newCentre);
	RotateExtents(matrix, extents, true, newExtents);
	BoxFromCentreExtents(newCentre, newExtents, outMins, outMaxs);
}

void RotateBoxByMatrix3x4(const Matrix3x4 &matrix, const Vector &mins, const Vector &maxs, Vector &outMins,
						  Vector &outMaxs)
{
	Vector centre, extents, newCentre, newExtents;
	BoxCentreExtents(mins, maxs, centre, extents);
	// The box turns about the origin and column 3 is ignored. At yaw 90, the box (0, 0, 0) to (4,
	// 2, 2) becomes (-2, 0, 0) to (0, 4, 2).
	RotateVector3x4(centre, matrix, newCentre);
	RotateExtents(matrix, extents, false, newExtents);
	BoxFromCentreExtents(newCentre, newExtents, outMins, outMaxs);
}

// Despite the name, only the rotation is undone and the translation is ignored.
// InverseTransformBoxByRigidMatrix3x4 is the one that reverses both.
void InverseTransformBoxByMatrix3x4(const Matrix3x4 &matrix, const Vector &mins, const Vector &maxs, Vector &outMins,
									Vector &outMaxs)
{
	Vector centre, extents, newCentre, newExtents;
	BoxCentreExtents(mins, maxs, centre, extents);
	InverseRotateVector3x4(centre, matrix, newCentre);
	RotateExtents(matrix, extents, true, newExtents);
	BoxFromCentreExtents(newCentre, newExtents, outMins, outMaxs);
}
