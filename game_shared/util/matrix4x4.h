// Matrix4x4: 4x4 transforms beside the foundation's 3x4 ones, and the
// operations on them.
//
// Sixteen floats, row-major: the element in row r and column c is m[r][c].
// Points and vectors are column vectors multiplied on the right (p' = M p).
// The upper-left 3x3 block is the linear part, rows 0 to 2 of column 3 hold
// the translation, and row 3 is (0, 0, 0, 1) for every affine transform built
// here (only projective matrices have something else there). Built from
// angles, column 0 is the forward axis, column 1 the left axis and column 2
// the up axis.
//
// 4-vectors are plain arrays of four floats (x, y, z, w).
//
// An output may be the same object as an input only where a function says so
// ("alias-safe"); nothing here allocates.
#pragma once

#include "tier1/plane.h"
#include "tier1/vector.h"

struct Matrix4x4
{
	float m[4][4];

	// Leaves the elements unset, like the other math types.
	Matrix4x4() = default;

	float *operator[](int row) { return m[row]; }
	const float *operator[](int row) const { return m[row]; }
	float *Base() { return &m[0][0]; }
	const float *Base() const { return &m[0][0]; }

	// The elements in row-major order.
	void Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
			 float m21, float m22, float m23, float m30, float m31, float m32, float m33);

	// True when all sixteen elements are bitwise equal.
	bool Equals(const Matrix4x4 &other) const;

	// Rows 0 to 2 of column 3.
	void GetTranslation(Vector &translation) const;
	void SetTranslation(const Vector &translation);

	// Columns 0, 1 and 2 of the 3x3 part (forward, left, up).
	void GetBasisColumns(Vector &forward, Vector &left, Vector &up) const;
	// The lengths of columns 0, 1 and 2 of the 3x3 part.
	Vector GetColumnLengths() const;
	// Columns 0 to 2 of the 3x3 part normalised, the translation kept and row
	// 3 = (0, 0, 0, 1).
	Matrix4x4 NormalizedBasis() const;
	// True when rows 0 to 2 of the 3x3 part each have a length within 0.01 of
	// 1 and their pairwise dot products are below 0.01 in absolute value.
	bool IsRotation() const;

	// The four floats of a row.
	float *Row(int row) { return m[row]; }
	const float *Row(int row) const { return m[row]; }

	// The 3x3 part transposed; column 3 and row 3 unchanged.
	Matrix4x4 Transposed3x3() const;
	// Columns 0, 1 and 2 multiplied in all four rows by s.x, s.y and s.z;
	// rows 0 to 2 of column 3 copied; element (3, 3) set to 1.
	Matrix4x4 ScaledColumns(const Vector &s) const;
};

// A plane as a normal and a distance: it holds the points p with
// normal . p = dist.
struct PlaneEquation
{
	Vector normal;
	float dist;

	PlaneEquation() = default;
	constexpr PlaneEquation(const Vector &n, float d) : normal(n), dist(d) {}
};

// The six planes of a view volume in the foundation's plane layout, with the
// absolute values of each normal's components beside them.
struct FrustumPlanes
{
	Plane m_Plane[6];
	Vector m_AbsNormal[6];

	// Stores the normal, distance and type of plane `index` (0 to 5), its
	// sign bits and its absolute normal.
	void SetPlane(int index, int type, const Vector &normal, float dist);
};

// Construction.

void SetIdentityMatrix4x4(Matrix4x4 &matrix);
// Identity rotation, the given translation, row 3 = (0, 0, 0, 1).
void TranslationToMatrix4x4(Matrix4x4 &matrix, const Vector &translation);
void TranslationToMatrix4x4(Matrix4x4 &matrix, float x, float y, float z);
// diag(x, y, z, 1).
void ScaleToMatrix4x4(Matrix4x4 &matrix, const Vector &scale);
void ScaleToMatrix4x4(Matrix4x4 &matrix, float x, float y, float z);
// The rotation of the angles (pitch, yaw, roll in degrees) with the position
// as translation.
void AnglesOriginToMatrix4x4(Matrix4x4 &matrix, const Vector &position, const QAngle &angles);
Matrix4x4 AnglesOriginToMatrix4x4(const Vector &position, const QAngle &angles);
// The same with a zero translation.
void AnglesToMatrix4x4(Matrix4x4 &matrix, const QAngle &angles);
Matrix4x4 AnglesToMatrix4x4(const QAngle &angles);
// Rotation about the up axis by the yaw in degrees.
void YawToMatrix4x4(Matrix4x4 &matrix, float yaw);
// Rotation about a unit axis by an angle in degrees; zero translation.
void AxisAngleToMatrix4x4(Matrix4x4 &matrix, const Vector &axis, float degrees);
// The rotation that turns the unit vector `from` into the unit vector `to`.
void RotationBetweenVectorsMatrix4x4(Matrix4x4 &matrix, const Vector &from, const Vector &to);
// The mirror transform about a plane with a unit normal.
Matrix4x4 ReflectionMatrix4x4(const PlaneEquation &plane);
// The projection of points from the point `light` onto the plane.
void PlanarProjectionMatrix4x4(Matrix4x4 &matrix, const Vector &light, const PlaneEquation &plane);
// Maps the view volume of the given fields of view (degrees) between the near
// and far distances onto the unit cube: after the division by w, the near
// distance gets z 0, the far distance z 1, and the field of view spans x and
// y from 0 to 1 (both mirrored).
void PerspectiveVolumeMatrix4x4(Matrix4x4 &matrix, float fovX, float fovY, float zNear, float zFar);

// Access and copying.

// Nothing happens when both are the same object.
void CopyMatrix4x4(Matrix4x4 &destination, const Matrix4x4 &source);
// Writes rows 0 to 2 of a column (0 to 3).
void SetMatrix4x4Column(Matrix4x4 &matrix, int column, const Vector &v);
// Pitch, yaw and roll in degrees of the rotation part; roll 0 when the forward
// column points straight up or down.
void Matrix4x4ToAngles(const Matrix4x4 &matrix, QAngle &angles);

// Products, inverses and transposes.

// out = a * b; alias-safe (either input may be out).
void ConcatMatrix4x4(const Matrix4x4 &a, const Matrix4x4 &b, Matrix4x4 &out);
// out = a * b; out must be neither a nor b.
void MultiplyMatrix4x4(const Matrix4x4 &a, const Matrix4x4 &b, Matrix4x4 &out);
Matrix4x4 MultiplyMatrix4x4(const Matrix4x4 &a, const Matrix4x4 &b);
// General inverse by Gauss-Jordan elimination with partial pivoting. Returns
// false when the matrix is singular (a pivot of 0.001 or less in absolute
// value) and then leaves out unchanged. Alias-safe.
bool InvertMatrix4x4(const Matrix4x4 &matrix, Matrix4x4 &out);
// Inverse of a rotation-plus-translation matrix: transposed 3x3 part,
// translation -(R^T t), row 3 = (0, 0, 0, 1). Alias-safe.
void InvertRigidMatrix4x4(const Matrix4x4 &matrix, Matrix4x4 &out);
Matrix4x4 InvertRigidMatrix4x4(const Matrix4x4 &matrix);
// out = transpose(inverse(matrix)). Returns false when the matrix is singular
// and then leaves out unchanged. Alias-safe.
bool InvertTransposeMatrix4x4(const Matrix4x4 &matrix, Matrix4x4 &out);
// out = transpose(matrix); swaps in place when out is the matrix.
void TransposeMatrix4x4(const Matrix4x4 &matrix, Matrix4x4 &out);
Matrix4x4 TransposeMatrix4x4(const Matrix4x4 &matrix);

// Transforming; every form is alias-safe.

// out = M v.
void TransformVector4ByMatrix4x4(const Matrix4x4 &matrix, const float v[4], float out[4]);
// out = M (p, 1), all four components.
void TransformPointToVector4ByMatrix4x4(const Matrix4x4 &matrix, const Vector &point, float out[4]);
// 3x3 part times the vector.
void RotateVector4x4(const Matrix4x4 &matrix, const Vector &v, Vector &out);
// Transposed 3x3 part times the vector.
void InverseRotateVector4x4(const Matrix4x4 &matrix, const Vector &v, Vector &out);
// out = M^T v.
void TransformVector4ByTranspose4x4(const Matrix4x4 &matrix, const float v[4], float out[4]);
// Rows 0 to 2 of M (p, 1) divided by row 3 of M (p, 1); the zero vector when
// that w is exactly 0.
void TransformPointProjective4x4(const Matrix4x4 &matrix, const Vector &point, Vector &out);
// Rows 0 to 2 of the 3x3 part times the direction, divided by row 3's first
// three elements times the direction; the zero vector when that w is exactly 0.
void TransformDirectionProjective4x4(const Matrix4x4 &matrix, const Vector &direction, Vector &out);
// n' = 3x3 part times n; d' = d |n'|^2 + n' . t with t the translation.
void TransformPlaneByMatrix4x4(const Matrix4x4 &matrix, const PlaneEquation &plane, PlaneEquation &out);
PlaneEquation TransformPlaneByMatrix4x4(const Matrix4x4 &matrix, const PlaneEquation &plane);

// Volumes: the unit cube [0, 1]^3 stands for a view volume; a volume-to-world
// matrix maps it into the world, a world-to-volume matrix is its inverse.

// Widens the box to hold the point (x, y, z) transformed projectively.
void AddProjectedPointToBounds4x4(float x, float y, float z, const Matrix4x4 &volumeToWorld, Vector &mins,
								  Vector &maxs);
// The box around the eight projected corners of the unit cube.
void VolumeBoundsFromInverseMatrix4x4(const Matrix4x4 &volumeToWorld, Vector &mins, Vector &maxs);
// The same for a world-to-volume matrix. Returns false when the matrix is
// singular; the box is then that of the unit cube itself (the identity taken
// as the inverse).
bool VolumeBoundsFromMatrix4x4(const Matrix4x4 &worldToVolume, Vector &mins, Vector &maxs);
// The plane through the three projected points: normal = normalised
// (b' - a') x (c' - a'), dist = a' . normal.
void PlaneFromProjectedPoints4x4(const Matrix4x4 &volumeToWorld, const Vector &a, const Vector &b, const Vector &c,
								 Vector &normal, float &dist);
// The six faces of the volume, normals pointing inwards, each of type 5:
// 0 x = 1, 1 x = 0, 2 y = 1, 3 y = 0, 4 z = 0, 5 z = 1.
void FrustumPlanesFromInverseMatrix4x4(const Matrix4x4 &volumeToWorld, FrustumPlanes &frustum);
// The bounding sphere of the volume through its near and far centres and
// corners.
void VolumeSphereFromInverseMatrix4x4(const Matrix4x4 &volumeToWorld, Vector &centre, float &radius);
// The same for a world-to-volume matrix. Returns false when the matrix is
// singular; the sphere is then that of the unit cube itself (the identity
// taken as the inverse).
bool VolumeSphereFromMatrix4x4(const Matrix4x4 &worldToVolume, Vector &centre, float &radius);
// The common point of three planes; false when there is no single one.
bool IntersectThreePlanes(const PlaneEquation &p1, const PlaneEquation &p2, const PlaneEquation &p3, Vector &point);
