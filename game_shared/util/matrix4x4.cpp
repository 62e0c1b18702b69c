// 4x4 transforms: construction, products, inverses, point and plane
// transforms, and the view-volume tools.
#include "game_shared/util/matrix4x4.h"

#include <cmath>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/geometry.h"

namespace
{
// Degrees to radians for the axis-angle and yaw builders, in double precision.
constexpr double kDegreesToRadiansDouble = 0.017453292519943295;
// Divided by 360 rather than 180 further down, it turns a full field of view in degrees into half
// that angle in radians in one step.
constexpr double kPi = 3.14159265358979323846;

// Sine and cosine computed exactly and rounded once to float, as the
// foundation's angle conversions do, so that 3x4 and 4x4 matrices built from
// the same angles agree.
inline void SinCos(double radians, float &sine, float &cosine)
{
	sine = static_cast<float>(std::sin(radians));
	cosine = static_cast<float>(std::cos(radians));
}

// The result lies in -180..180 degrees. The angle is rounded to float before the conversion, and
// two zero arguments give 0 or a half turn, not NaN.
inline float Atan2Degrees(float y, float x)
{
	return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))) * 57.29578f;
}

inline void ZeroMatrix(Matrix4x4 &matrix)
{
	std::memset(matrix.m, 0, sizeof(matrix.m));
}

// Rows 0 to 2 of column 3, and row 3 = (0, 0, 0, 1).
inline void SetAffineEdges(Matrix4x4 &matrix, float tx, float ty, float tz)
{
	matrix[0][3] = tx;
	matrix[1][3] = ty;
	matrix[2][3] = tz;
	matrix[3][0] = 0.0f;
	matrix[3][1] = 0.0f;
	matrix[3][2] = 0.0f;
	matrix[3][3] = 1.0f;
}

// The 3x3 part built from angles in degrees (single-precision conversion).
void AnglesToBasis(const QAngle &angles, Matrix4x4 &matrix)
{
	// The names pair s and c for sine and cosine with p, y and r for pitch (x), yaw (y) and roll
	// (z). With a yaw of 90 and the rest 0, forward becomes (0, 1, 0), left (-1, 0, 0) and up (0,
	// 0, 1).
	float sp, cp, sy, cy, sr, cr;
	SinCos(angles.x * MATH_DEG_TO_RAD, sp, cp);
	SinCos(angles.y * MATH_DEG_TO_RAD, sy, cy);
	SinCos(angles.z * MATH_DEG_TO_RAD, sr, cr);

	// Column 0: forward.
	matrix[0][0] = cp * cy;
	matrix[1][0] = cp * sy;
	// The minus sign makes a positive pitch look down: a pitch of 90 gives a forward of (0, 0,
	// -1). Matrix4x4ToAngles relies on the same sign.
	matrix[2][0] = -sp;
	// Column 1: left.
	matrix[0][1] = sp * sr * cy - cr * sy;
	matrix[1][1] = sp * sr * sy + cr * cy;
	matrix[2][1] = sr * cp;
	// Column 2: up.
	matrix[0][2] = cr * sp * cy + sr * sy;
	matrix[1][2] = cr * sp * sy - sr * cy;
	matrix[2][2] = cr * cp;
}
}  // namespace

// Matrix4x4 members.

void Matrix4x4::Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
					float m21, float m22, float m23, float m30, float m31, float m32, float m33)
{
	// The arguments come row by row, so a transform's translation is the fourth of each of the
	// first three rows: m03, m13 and m23.
	m[0][0] = m00;
	m[0][1] = m01;
	m[0][2] = m02;
	m[0][3] = m03;
	m[1][0] = m10;
	m[1][1] = m11;
	m[1][2] = m12;
	m[1][3] = m13;
	m[2][0] = m20;
	m[2][1] = m21;
	m[2][2] = m22;
	m[2][3] = m23;
	m[3][0] = m30;
	m[3][1] = m31;
	m[3][2] = m32;
	m[3][3] = m33;
}

// Compares bits, not values, with no tolerance: 0.0 and -0.0 count as different, while NaNs with
// the same bits count as equal.
bool Matrix4x4::Equals(const Matrix4x4 &other) const
{
	return std::memcmp(m, other.m, sizeof(m)) == 0;
}

void Matrix4x4::GetTranslation(Vector &translation) const
{
	translation.Init(m[0][3], m[1][3], m[2][3]);
}

void Matrix4x4::SetTranslation(const Vector &translation)
{
	m[0][3] = translation.x;
	m[1][3] = translation.y;
	m[2][3] = translation.z;
}

void Matrix4x4::GetBasisColumns(Vector &forward, Vector &left, Vector &up) const
{
	forward.Init(m[0][0], m[1][0], m[2][0]);
	left.Init(m[0][1], m[1][1], m[2][1]);
	up.Init(m[0][2], m[1][2], m[2][2]);
}

// Gives the scale along each axis. Lengths carry no sign, so a scale of (2, 3, -4) is reported as
// (2, 3, 4).
Vector Matrix4x4::GetColumnLengths() const
{
	Vector forward, left, up;
	GetBasisColumns(forward, left, up);
	return Vector(forward.Length(), left.Length(), up.Length());
}

// Takes the scale out of each column on its own. Columns that were not perpendicular stay that
// way, and row 3 becomes (0, 0, 0, 1) whatever it was.
Matrix4x4 Matrix4x4::NormalizedBasis() const
{
	Vector columns[3];
	GetBasisColumns(columns[0], columns[1], columns[2]);
	Matrix4x4 result;
	for (int c = 0; c < 3; ++c)
	{
		VectorNormalize(columns[c]);
		result[0][c] = columns[c].x;
		result[1][c] = columns[c].y;
		result[2][c] = columns[c].z;
	}
	// The translation is kept.
	SetAffineEdges(result, m[0][3], m[1][3], m[2][3]);
	return result;
}

// Looks at the 3x3 part alone: each row's length within 0.01 of 1, and each pair of rows with a
// dot product below 0.01 in size. Translation and row 3 play no part.
bool Matrix4x4::IsRotation() const
{
	const Vector rows[3] = {
		Vector(m[0][0], m[0][1], m[0][2]),
		Vector(m[1][0], m[1][1], m[1][2]),
		Vector(m[2][0], m[2][1], m[2][2]),
	};
	for (const Vector &row : rows)
	{
		// The comparison is negated rather than turned round so that a NaN, which fails every
		// ordered comparison, is rejected too.
		if (!(std::fabs(row.Length() - 1.0f) <= 0.01f))
			return false;
	}
	if (!(std::fabs(DotProduct(rows[0], rows[1])) < 0.01f))
		return false;
	if (!(std::fabs(DotProduct(rows[0], rows[2])) < 0.01f))
		return false;
	if (!(std::fabs(DotProduct(rows[1], rows[2])) < 0.01f))
		return false;
	return true;
}

// For a pure rotation this inverts the 3x3 part. The translation and row 3 are copied unchanged,
// so it is not the inverse of a transform that also moves; InvertRigidMatrix4x4 is.
Matrix4x4 Matrix4x4::Transposed3x3() const
{
	Matrix4x4 result = *this;
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 3; ++c)
			result[r][c] = m[c][r];
	}
	return result;
}

// Scales the input axes, as if the scale were applied to a point before this matrix; the
// translation is therefore not scaled. Element [3][3] is set to 1 rather than copied.
Matrix4x4 Matrix4x4::ScaledColumns(const Vector &s) const
{
	Matrix4x4 result;
	for (int r = 0; r < 4; ++r)
	{
		result[r][0] = m[r][0] * s.x;
		result[r][1] = m[r][1] * s.y;
		result[r][2] = m[r][2] * s.z;
	}
	result[0][3] = m[0][3];
	result[1][3] = m[1][3];
	result[2][3] = m[2][3];
	result[3][3] = 1.0f;
	return result;
}

// Sets a plane together with the values derived from its normal. Writing m_Plane directly would
// leave the sign bits and m_AbsNormal describing the old normal.
void FrustumPlanes::SetPlane(int index, int type, const Vector &normal, float dist)
{
	Assert(index >= 0 && index < 6);
	Plane &plane = m_Plane[index];
	plane.normal = normal;
	plane.dist = dist;
	plane.type = static_cast<uint8>(type);
	plane.pad[0] = 0;
	plane.pad[1] = 0;
	// Has to come after the normal is stored, since it works on the plane itself.
	PlaneSignBits(plane);
	m_AbsNormal[index].Init(std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z));
}

// Construction.

void SetIdentityMatrix4x4(Matrix4x4 &matrix)
{
	matrix.Set(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void TranslationToMatrix4x4(Matrix4x4 &matrix, const Vector &translation)
{
	TranslationToMatrix4x4(matrix, translation.x, translation.y, translation.z);
}

void TranslationToMatrix4x4(Matrix4x4 &matrix, float x, float y, float z)
{
	matrix.Set(1.0f, 0.0f, 0.0f, x, 0.0f, 1.0f, 0.0f, y, 0.0f, 0.0f, 1.0f, z, 0.0f, 0.0f, 0.0f, 1.0f);
}

void ScaleToMatrix4x4(Matrix4x4 &matrix, const Vector &scale)
{
	ScaleToMatrix4x4(matrix, scale.x, scale.y, scale.z);
}

void ScaleToMatrix4x4(Matrix4x4 &matrix, float x, float y, float z)
{
	matrix.Set(x, 0.0f, 0.0f, 0.0f, 0.0f, y, 0.0f, 0.0f, 0.0f, 0.0f, z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void AnglesOriginToMatrix4x4(Matrix4x4 &matrix, const Vector &position, const QAngle &angles)
{
	// Copied before the matrix is written, so the position may refer to memory inside that matrix.
	const Vector origin = position;
	AnglesToBasis(angles, matrix);
	SetAffineEdges(matrix, origin.x, origin.y, origin.z);
}

Matrix4x4 AnglesOriginToMatrix4x4(const Vector &position, const QAngle &angles)
{
	Matrix4x4 result;
	AnglesOriginToMatrix4x4(result, position, angles);
	return result;
}

void AnglesToMatrix4x4(Matrix4x4 &matrix, const QAngle &angles)
{
	AnglesToBasis(angles, matrix);
	SetAffineEdges(matrix, 0.0f, 0.0f, 0.0f);
}

Matrix4x4 AnglesToMatrix4x4(const QAngle &angles)
{
	Matrix4x4 result;
	AnglesToMatrix4x4(result, angles);
	return result;
}

// The same turn as AnglesToMatrix4x4 with just a yaw, but the degrees are converted in double
// precision, so the last bits of the two can differ.
void YawToMatrix4x4(Matrix4x4 &matrix, float yaw)
{
	float s, c;
	SinCos(yaw * kDegreesToRadiansDouble, s, c);
	matrix.Set(c, -s, 0.0f, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The axis must have length 1; another length distorts the result instead of just rotating. For
// the axis (0, 0, 1) and 90 degrees, s is 1, c is 0 and t is 1, which gives [0][1] = -1 and [1][0]
// = 1, the same as a yaw of 90.
void AxisAngleToMatrix4x4(Matrix4x4 &matrix, const Vector &axis, float degrees)
{
	const float x = axis.x, y = axis.y, z = axis.z;
	float s, c;
	SinCos(degrees * kDegreesToRadiansDouble, s, c);
	const float t = 1.0f - c;
	const float xx = x * x, yy = y * y, zz = z * z;

	matrix[0][0] = xx + (1.0f - xx) * c;
	matrix[0][1] = t * x * y - s * z;
	matrix[0][2] = t * x * z + s * y;
	matrix[1][0] = t * x * y + s * z;
	matrix[1][1] = yy + (1.0f - yy) * c;
	matrix[1][2] = t * y * z - s * x;
	matrix[2][0] = t * x * z - s * y;
	matrix[2][1] = t * y * z + s * x;
	matrix[2][2] = zz + (1.0f - zz) * c;
	SetAffineEdges(matrix, 0.0f, 0.0f, 0.0f);
}

// Builds the rotation that takes from onto to; both must be unit vectors, since their dot product
// is used as the cosine of the angle.
void RotationBetweenVectorsMatrix4x4(Matrix4x4 &matrix, const Vector &from, const Vector &to)
{
	const float dot = DotProduct(from, to);
	// Above a cosine of 0.999, about 2.6 degrees apart, the cross product is too short to give a
	// dependable axis, so the vectors count as equal.
	if (dot - 1.0f > -0.001f)
	{
		SetIdentityMatrix4x4(matrix);
		return;
	}

	Vector axis;
	float degrees;
	if (dot + 1.0f < 0.001f)
	{
		// Opposite vectors: any axis perpendicular to them will do. Take the
		// unit axis along the smallest component of `to` and remove its part
		// along `to`.
		int k = 0;
		if (std::fabs(to.y) < std::fabs(to[k]))
			k = 1;
		if (std::fabs(to.z) < std::fabs(to[k]))
			k = 2;
		Vector unit(0.0f, 0.0f, 0.0f);
		unit[k] = 1.0f;
		// For to = (1, 0, 0), k becomes 1, the y axis has nothing to remove, and half a turn about
		// (0, 1, 0) takes (-1, 0, 0) to (1, 0, 0).
		axis = unit - to * to[k];
		degrees = 180.0f;
	}
	else
	{
		VectorCrossProduct(from, to, axis);
		// The branches above have taken out both ends, so the cosine lies within -0.999..0.999
		// here and acos stays inside its domain.
		degrees = static_cast<float>(std::acos(static_cast<double>(dot)) * (180.0 / kPi));
	}
	// The cross product's length is the sine of the angle, and the axis with its part removed is
	// also shorter than 1 in general, while AxisAngleToMatrix4x4 needs a unit axis.
	VectorNormalize(axis);
	AxisAngleToMatrix4x4(matrix, axis, degrees);
}

// The plane's normal must have length 1, so that normal times dist is a point on the plane. For
// normal (0, 0, 1) and dist 10, a point at z = 4 moves to -6, is mirrored to 6 and comes back to
// 16.
Matrix4x4 ReflectionMatrix4x4(const PlaneEquation &plane)
{
	const Vector n = plane.normal;
	const Vector offset = n * plane.dist;

	Matrix4x4 mirror;
	mirror.Set(1.0f - 2.0f * n.x * n.x, -2.0f * n.x * n.y, -2.0f * n.x * n.z, 0.0f,  //
			   -2.0f * n.y * n.x, 1.0f - 2.0f * n.y * n.y, -2.0f * n.y * n.z, 0.0f,  //
			   -2.0f * n.z * n.x, -2.0f * n.z * n.y, 1.0f - 2.0f * n.z * n.z, 0.0f,  //
			   0.0f, 0.0f, 0.0f, 1.0f);

	// Move the plane to the origin, mirror, and move it back.
	Matrix4x4 toOrigin, back;
	TranslationToMatrix4x4(toOrigin, -offset);
	TranslationToMatrix4x4(back, offset);
	Matrix4x4 temp;
	// Products apply right to left, so toOrigin acts first and back last. The intermediate result
	// needs its own matrix because the product can't be written over an operand.
	MultiplyMatrix4x4(mirror, toOrigin, temp);
	return MultiplyMatrix4x4(back, temp);
}

// Flattens points onto the plane along lines from the point light; the result has to be divided by
// w. With the light at (0, 0, 10) and the plane z = 0, the point (1, 0, 5) becomes (10, 0, 0) with
// w = 5, which is (2, 0, 0). Points already on the plane stay where they are.
void PlanarProjectionMatrix4x4(Matrix4x4 &matrix, const Vector &light, const PlaneEquation &plane)
{
	const Vector n = plane.normal;
	const Vector l = light;
	const float d = plane.dist;
	const float nDotL = DotProduct(n, l);
	const float k = nDotL - d;

	matrix.Set(k - n.x * l.x, -n.y * l.x, -n.z * l.x, d * l.x,  //
			   -n.x * l.y, k - n.y * l.y, -n.z * l.y, d * l.y,  //
			   -n.x * l.z, -n.y * l.z, k - n.z * l.z, d * l.z,  //
			   -n.x, -n.y, -n.z, nDotL);
}

// Maps a view looking along +z into the unit cube that the volume functions below expect. Both
// angles must lie between 0 and 180 degrees, and zNear and zFar must differ, since their
// difference is a divisor.
void PerspectiveVolumeMatrix4x4(Matrix4x4 &matrix, float fovX, float fovY, float zNear, float zFar)
{
	Matrix4x4 projection;
	ZeroMatrix(projection);
	projection[0][0] = static_cast<float>(1.0 / std::tan(fovX * (kPi / 360.0)));
	projection[1][1] = static_cast<float>(1.0 / std::tan(fovY * (kPi / 360.0)));
	// Together with the next element this puts depth 0 at zNear and 1 at zFar after the division
	// by w.
	projection[2][2] = zFar / (zFar - zNear);
	projection[2][3] = zNear * zFar / (zNear - zFar);
	// Copies the view depth into w, so the later division shrinks things with distance.
	projection[3][2] = 1.0f;

	// From clip space (x and y in [-1, 1]) to [0, 1], both axes mirrored.
	Matrix4x4 mirror, shift, halve, temp;
	ScaleToMatrix4x4(mirror, -1.0f, -1.0f, 1.0f);
	TranslationToMatrix4x4(shift, 1.0f, 1.0f, 0.0f);
	ScaleToMatrix4x4(halve, 0.5f, 0.5f, 1.0f);
	// Order matters: mirror, then shift by 1, then halve, which turns x into (1 - x) / 2, so -1
	// goes to 1 and 1 goes to 0. The shift is multiplied by w and so still amounts to 1 after the
	// division.
	MultiplyMatrix4x4(mirror, projection, temp);
	MultiplyMatrix4x4(shift, temp, projection);
	MultiplyMatrix4x4(halve, projection, matrix);
}

// Access and copying.

void CopyMatrix4x4(Matrix4x4 &destination, const Matrix4x4 &source)
{
	// memcpy must not be given overlapping memory, so copying a matrix onto itself is skipped.
	if (&destination != &source)
		std::memcpy(destination.m, source.m, sizeof(destination.m));
}

// Row 3 keeps its value. Column 3 sets the translation; 0 to 2 set a basis vector.
void SetMatrix4x4Column(Matrix4x4 &matrix, int column, const Vector &v)
{
	Assert(column >= 0 && column < 4);
	matrix[0][column] = v.x;
	matrix[1][column] = v.y;
	matrix[2][column] = v.z;
}

// Undoes AnglesToBasis, and expects columns without scale. The horizontal length is never
// negative, so the pitch comes out within -90..90.
void Matrix4x4ToAngles(const Matrix4x4 &matrix, QAngle &angles)
{
	const float forwardX = matrix[0][0];
	const float forwardY = matrix[1][0];
	const float forwardZ = matrix[2][0];
	const float horizontal = MathSqrt(forwardX * forwardX + forwardY * forwardY);

	const float pitch = Atan2Degrees(-forwardZ, horizontal);
	float yaw, roll;
	if (horizontal > 0.001f)
	{
		yaw = Atan2Degrees(forwardY, forwardX);
		// These two elements are the roll's sine and cosine, both multiplied by the cosine of the
		// pitch, which cancels in the quotient.
		roll = Atan2Degrees(matrix[2][1], matrix[2][2]);
	}
	else
	{
		// Looking straight up or down: the roll folds into the yaw, taken
		// from the left column.
		yaw = Atan2Degrees(-matrix[0][1], matrix[1][1]);
		// Pitch 90, yaw 30 and roll 10 come back as pitch 90, yaw 20 and roll 0: different angles
		// for the same orientation.
		roll = 0.0f;
	}
	angles.Init(pitch, yaw, roll);
}

// Products, inverses and transposes.

void MultiplyMatrix4x4(const Matrix4x4 &a, const Matrix4x4 &b, Matrix4x4 &out)
{
	// The output is written while the operands are still being read, so it must be a separate
	// matrix; ConcatMatrix4x4 accepts one that is also an operand. The product applies b to a
	// point first, then a.
	Assert(&out != &a && &out != &b);
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
			out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
	}
}

Matrix4x4 MultiplyMatrix4x4(const Matrix4x4 &a, const Matrix4x4 &b)
{
	Matrix4x4 result;
	MultiplyMatrix4x4(a, b, result);
	return result;
}

void ConcatMatrix4x4(const Matrix4x4 &a, const Matrix4x4 &b, Matrix4x4 &out)
{
	if (&out == &a || &out == &b)
	{
		// Both are copied, since out may be either operand or both.
		const Matrix4x4 copyA = a, copyB = b;
		MultiplyMatrix4x4(copyA, copyB, out);
		return;
	}
	MultiplyMatrix4x4(a, b, out);
}

bool InvertMatrix4x4(const Matrix4x4 &matrix, Matrix4x4 &out)
{
	// [M | I], rows addressed through a permutation so that pivoting swaps
	// indices rather than rows.
	float work[4][8];
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
		{
			work[r][c] = matrix[r][c];
			work[r][4 + c] = (r == c) ? 1.0f : 0.0f;
		}
	}
	int order[4] = {0, 1, 2, 3};

	for (int j = 0; j < 4; ++j)
	{
		// Partial pivoting: the largest magnitude in column j among the rows
		// not used yet, the first one on ties.
		float largest = 0.0f;
		int best = -1;
		for (int i = j; i < 4; ++i)
		{
			const float magnitude = std::fabs(work[order[i]][j]);
			// The strict comparison keeps the first row on a tie and passes over NaN.
			if (magnitude > largest)
			{
				largest = magnitude;
				best = i;
			}
		}
		// A pivot that is too small (or none, or NaN) means singular; out is
		// left as it was.
		if (best < 0 || !(largest > 0.001f))
			return false;

		// For a yaw of 90, column 0 is (0, 1, 0, 0), so row 1 is picked and the order becomes 1,
		// 0, 2, 3.
		const int swap = order[j];
		order[j] = order[best];
		order[best] = swap;

		float *pivotRow = work[order[j]];
		const float scale = 1.0f / pivotRow[j];
		for (int c = 0; c < 8; ++c)
			pivotRow[c] *= scale;
		// Stored exactly, as the multiplication above may round to something just off 1.
		pivotRow[j] = 1.0f;

		// Here i is a row's real place in work, not its place in the order. Rows above and below
		// the pivot are both cleared, so no back substitution is needed.
		for (int i = 0; i < 4; ++i)
		{
			if (i == order[j])
				continue;
			float *row = work[i];
			const float factor = row[j];
			for (int c = 0; c < 8; ++c)
				row[c] -= pivotRow[c] * factor;
			row[j] = 0.0f;
		}
	}

	for (int k = 0; k < 4; ++k)
	{
		// The row that served as pivot for column k now holds row k of the inverse. The output is
		// first written here, so it may be the input matrix itself.
		const float *row = work[order[k]];
		for (int c = 0; c < 4; ++c)
			out[k][c] = row[4 + c];
	}
	return true;
}

// Valid for a rotation plus a translation without scale: the rotation is transposed and the
// translation turned back and negated. For a yaw of 90 and a translation of (10, 0, 0) the new
// translation is (0, 10, 0).
void InvertRigidMatrix4x4(const Matrix4x4 &matrix, Matrix4x4 &out)
{
	const Matrix4x4 in = matrix;
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 3; ++c)
			out[r][c] = in[c][r];
	}
	const float tx = in[0][3], ty = in[1][3], tz = in[2][3];
	// Uses the rows of out, so the transpose above has to be finished first.
	SetAffineEdges(out, -(out[0][0] * tx + out[0][1] * ty + out[0][2] * tz),
				   -(out[1][0] * tx + out[1][1] * ty + out[1][2] * tz),
				   -(out[2][0] * tx + out[2][1] * ty + out[2][2] * tz));
}

Matrix4x4 InvertRigidMatrix4x4(const Matrix4x4 &matrix)
{
	Matrix4x4 result;
	InvertRigidMatrix4x4(matrix, result);
	return result;
}

// The form that carries surface normals correctly through a transform with uneven scale. The
// output is left alone when the matrix can't be inverted.
bool InvertTransposeMatrix4x4(const Matrix4x4 &matrix, Matrix4x4 &out)
{
	Matrix4x4 inverse;
	if (!InvertMatrix4x4(matrix, inverse))
		return false;
	TransposeMatrix4x4(inverse, out);
	return true;
}

void TransposeMatrix4x4(const Matrix4x4 &matrix, Matrix4x4 &out)
{
	if (&matrix == &out)
	{
		for (int r = 0; r < 4; ++r)
		{
			// Starts right of the diagonal so that each pair is swapped once; going over the full
			// row would swap the pairs back.
			for (int c = r + 1; c < 4; ++c)
			{
				const float swap = out[r][c];
				out[r][c] = out[c][r];
				out[c][r] = swap;
			}
		}
		return;
	}
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
			out[r][c] = matrix[c][r];
	}
}

Matrix4x4 TransposeMatrix4x4(const Matrix4x4 &matrix)
{
	Matrix4x4 result;
	TransposeMatrix4x4(matrix, result);
	return result;
}

// Transforming.

void TransformVector4ByMatrix4x4(const Matrix4x4 &matrix, const float v[4], float out[4])
{
	// Read into locals first, so v and out may be the same array.
	const float x = v[0], y = v[1], z = v[2], w = v[3];
	for (int r = 0; r < 4; ++r)
		out[r] = matrix[r][0] * x + matrix[r][1] * y + matrix[r][2] * z + matrix[r][3] * w;
}

// Treats the point as having w = 1, so the translation applies in full. No division is done;
// out[3] is left for the caller.
void TransformPointToVector4ByMatrix4x4(const Matrix4x4 &matrix, const Vector &point, float out[4])
{
	const Vector p = point;
	for (int r = 0; r < 4; ++r)
		out[r] = matrix[r][0] * p.x + matrix[r][1] * p.y + matrix[r][2] * p.z + matrix[r][3];
}

// Ignores the translation but applies any scale in the 3x3 part, so the length is kept just for a
// pure rotation.
void RotateVector4x4(const Matrix4x4 &matrix, const Vector &v, Vector &out)
{
	const Vector in = v;
	out.x = matrix[0][0] * in.x + matrix[0][1] * in.y + matrix[0][2] * in.z;
	out.y = matrix[1][0] * in.x + matrix[1][1] * in.y + matrix[1][2] * in.z;
	out.z = matrix[2][0] * in.x + matrix[2][1] * in.y + matrix[2][2] * in.z;
}

// Multiplies by the transpose, which undoes RotateVector4x4 when the 3x3 part is a pure rotation;
// a scale would be applied a second time instead of removed.
void InverseRotateVector4x4(const Matrix4x4 &matrix, const Vector &v, Vector &out)
{
	const Vector in = v;
	out.x = matrix[0][0] * in.x + matrix[1][0] * in.y + matrix[2][0] * in.z;
	out.y = matrix[0][1] * in.x + matrix[1][1] * in.y + matrix[2][1] * in.z;
	out.z = matrix[0][2] * in.x + matrix[1][2] * in.y + matrix[2][2] * in.z;
}

// Useful for planes: the dot product of q with M p equals that of the transposed product of q with
// p, so a plane given in the output space comes back in the input space.
void TransformVector4ByTranspose4x4(const Matrix4x4 &matrix, const float v[4], float out[4])
{
	const float x = v[0], y = v[1], z = v[2], w = v[3];
	for (int c = 0; c < 4; ++c)
		out[c] = matrix[0][c] * x + matrix[1][c] * y + matrix[2][c] * z + matrix[3][c] * w;
}

void TransformPointProjective4x4(const Matrix4x4 &matrix, const Vector &point, Vector &out)
{
	float v[4];
	TransformPointToVector4ByMatrix4x4(matrix, point, v);
	// A point with w = 0 has no finite image and gives the zero vector, which the caller can't
	// tell from a point that really lands on the origin.
	if (v[3] == 0.0f)
	{
		out.Init(0.0f, 0.0f, 0.0f);
		return;
	}
	out.Init(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
}

// A direction has no fourth component, so [3][3] stays out of w. For an affine matrix w is
// therefore 0 and the answer is the zero vector; RotateVector4x4 turns directions there.
void TransformDirectionProjective4x4(const Matrix4x4 &matrix, const Vector &direction, Vector &out)
{
	const Vector d = direction;
	const float w = matrix[3][0] * d.x + matrix[3][1] * d.y + matrix[3][2] * d.z;
	if (w == 0.0f)
	{
		out.Init(0.0f, 0.0f, 0.0f);
		return;
	}
	Vector rotated;
	RotateVector4x4(matrix, d, rotated);
	out.Init(rotated.x / w, rotated.y / w, rotated.z / w);
}

// Holds for rotation, translation and uniform scale, and leaves the normal scaled. With scale 2
// and translation (0, 0, 5), the plane z = 10 gets normal (0, 0, 2) and dist 10 * 4 + 10 = 50,
// which is z = 25.
void TransformPlaneByMatrix4x4(const Matrix4x4 &matrix, const PlaneEquation &plane, PlaneEquation &out)
{
	const float dist = plane.dist;
	Vector normal;
	RotateVector4x4(matrix, plane.normal, normal);
	const Vector translation(matrix[0][3], matrix[1][3], matrix[2][3]);
	out.normal = normal;
	out.dist = dist * DotProduct(normal, normal) + DotProduct(normal, translation);
}

PlaneEquation TransformPlaneByMatrix4x4(const Matrix4x4 &matrix, const PlaneEquation &plane)
{
	PlaneEquation result;
	TransformPlaneByMatrix4x4(matrix, plane, result);
	return result;
}

// Volumes.

void AddProjectedPointToBounds4x4(float x, float y, float z, const Matrix4x4 &volumeToWorld, Vector &mins,
								  Vector &maxs)
{
	Vector world;
	TransformPointProjective4x4(volumeToWorld, Vector(x, y, z), world);
	AddPointToBounds(world, mins, maxs);
}

// The volume is the unit cube in its own space; the box encloses the world positions of its eight
// corners.
void VolumeBoundsFromInverseMatrix4x4(const Matrix4x4 &volumeToWorld, Vector &mins, Vector &maxs)
{
	ResetBounds(mins, maxs);
	for (int corner = 0; corner < 8; ++corner)
	{
		// The three bits of the counter choose the corner: 5 is binary 101, so x = 1, y = 0, z =
		// 1.
		const float x = (corner & 4) ? 1.0f : 0.0f;
		const float y = (corner & 2) ? 1.0f : 0.0f;
		const float z = (corner & 1) ? 1.0f : 0.0f;
		AddProjectedPointToBounds4x4(x, y, z, volumeToWorld, mins, maxs);
	}
}

bool VolumeBoundsFromMatrix4x4(const Matrix4x4 &worldToVolume, Vector &mins, Vector &maxs)
{
	Matrix4x4 volumeToWorld;
	const bool inverted = InvertMatrix4x4(worldToVolume, volumeToWorld);
	// The bounds are filled in even on failure, as those of the unit cube itself, (0, 0, 0) to (1,
	// 1, 1); the return value tells the cases apart.
	if (!inverted)
		SetIdentityMatrix4x4(volumeToWorld);
	VolumeBoundsFromInverseMatrix4x4(volumeToWorld, mins, maxs);
	return inverted;
}

void PlaneFromProjectedPoints4x4(const Matrix4x4 &volumeToWorld, const Vector &a, const Vector &b, const Vector &c,
								 Vector &normal, float &dist)
{
	Vector worldA, worldB, worldC;
	TransformPointProjective4x4(volumeToWorld, a, worldA);
	TransformPointProjective4x4(volumeToWorld, b, worldB);
	TransformPointProjective4x4(volumeToWorld, c, worldC);

	// The order of the points decides which way the normal faces: swapping b and c flips it.
	const Vector ab = worldB - worldA;
	const Vector ac = worldC - worldA;
	Vector n;
	VectorCrossProduct(ab, ac, n);
	VectorNormalize(n);
	normal = n;
	dist = DotProduct(worldA, n);
}

void FrustumPlanesFromInverseMatrix4x4(const Matrix4x4 &volumeToWorld, FrustumPlanes &frustum)
{
	// Three corners of each face of the unit cube, wound so that the normal
	// points into the volume.
	struct FaceCorners
	{
		// The slot in FrustumPlanes that the face goes to; the table's own order is a different
		// one.
		int index;
		Vector a, b, c;
	};
	// For z = 0 the edges are (1, 0, 0) and (0, 1, 0), whose cross product (0, 0, 1) points into
	// the cube. A mapping that mirrors a single axis would turn the normals outwards;
	// PerspectiveVolumeMatrix4x4 mirrors two, which keeps them.
	static const FaceCorners s_Faces[6] = {
		{4, Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)},  // z = 0
		{5, Vector(0, 0, 1), Vector(0, 1, 1), Vector(1, 0, 1)},  // z = 1
		{0, Vector(1, 0, 0), Vector(1, 1, 1), Vector(1, 1, 0)},  // x = 1
		{1, Vector(0, 0, 0), Vector(0, 1, 1), Vector(0, 0, 1)},  // x = 0
		{2, Vector(1, 1, 0), Vector(1, 1, 1), Vector(0, 1, 1)},  // y = 1
		{3, Vector(1, 0, 0), Vector(0, 0, 1), Vector(1, 0, 1)},  // y = 0
	};
	for (const FaceCorners &face : s_Faces)
	{
		Vector normal;
		float dist;
		PlaneFromProjectedPoints4x4(volumeToWorld, face.a, face.b, face.c, normal, dist);
		frustum.SetPlane(face.index, 5, normal, dist);
	}
}

// Takes one corner at each end to stand for all four, so the volume has to be symmetric about its
// axis. The near and far centres must differ, since their distance is a divisor.
void VolumeSphereFromInverseMatrix4x4(const Matrix4x4 &volumeToWorld, Vector &centre, float &radius)
{
	Vector nearCentre, farCentre, nearCorner, farCorner;
	TransformPointProjective4x4(volumeToWorld, Vector(0.5f, 0.5f, 0.0f), nearCentre);
	TransformPointProjective4x4(volumeToWorld, Vector(0.5f, 0.5f, 1.0f), farCentre);
	TransformPointProjective4x4(volumeToWorld, Vector(0.0f, 0.0f, 0.0f), nearCorner);
	TransformPointProjective4x4(volumeToWorld, Vector(0.0f, 0.0f, 1.0f), farCorner);

	const Vector axis = farCentre - nearCentre;
	const float a = axis.Length();
	const Vector nearSpan = nearCentre - nearCorner;
	const Vector farSpan = farCentre - farCorner;
	const float nearRadiusSq = DotProduct(nearSpan, nearSpan);
	const float farRadiusSq = DotProduct(farSpan, farSpan);

	// Distance of the centre from the near centre along the axis, where the
	// near and far rims are equally far away.
	const float t = (farRadiusSq + a * a - nearRadiusSq) / (2.0f * a);
	// With rim radii of 1 and 3 and a length of 4, t is (9 + 16 - 1) / 8 = 3 and the radius is the
	// root of 10, the same from either rim. The axis still has length a, hence t / a.
	centre = nearCentre + axis * (t / a);
	radius = MathSqrt(t * t + nearRadiusSq);
}

bool VolumeSphereFromMatrix4x4(const Matrix4x4 &worldToVolume, Vector &centre, float &radius)
{
	Matrix4x4 volumeToWorld;
	const bool inverted = InvertMatrix4x4(worldToVolume, volumeToWorld);
	if (!inverted)
		SetIdentityMatrix4x4(volumeToWorld);
	// Without an inverse this gives the unit cube's sphere: centre (0.5, 0.5, 0.5) and a radius of
	// about 0.866.
	VolumeSphereFromInverseMatrix4x4(volumeToWorld, centre, radius);
	return inverted;
}

// The matrix maps a point to its distances from the three planes, so its inverse takes the origin
// to the point where all three are 0.
bool IntersectThreePlanes(const PlaneEquation &p1, const PlaneEquation &p2, const PlaneEquation &p3, Vector &point)
{
	Matrix4x4 planes;
	planes.Set(p1.normal.x, p1.normal.y, p1.normal.z, -p1.dist,  //
			   p2.normal.x, p2.normal.y, p2.normal.z, -p2.dist,  //
			   p3.normal.x, p3.normal.y, p3.normal.z, -p3.dist,  //
			   0.0f, 0.0f, 0.0f, 1.0f);
	Matrix4x4 inverse;
	// Parallel planes, or ones nearly so, have no usable pivot; the point is then left as it was.
	if (!InvertMatrix4x4(planes, inverse))
		return false;
	// The image of the origin is the translation column. For the planes x = 1, y = 2 and z = 3 it
	// is (1, 2, 3).
	inverse.GetTranslation(point);
	return true;
}
