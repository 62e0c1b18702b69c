// Matrix3x4 and the conversions between angles, directions and matrices.
//
// A Matrix3x4 is three rows of four floats. Columns 0, 1 and 2 are a frame's
// forward, left and up axes in its parent's coordinates and column 3 is its
// origin; a point p maps to (row 0 . (p, 1), row 1 . (p, 1), row 2 . (p, 1)).
// A matrix whose first three columns are orthonormal is called rigid.
//
// Required outputs are references; optional outputs are pointers that may be
// null. An output may be the same object as an input only where a function
// says so.
#pragma once

#include "tier1/vector.h"

struct Matrix3x4
{
	float m_flMatVal[3][4];

	Matrix3x4() = default;

	float *operator[](int row) { return m_flMatVal[row]; }
	const float *operator[](int row) const { return m_flMatVal[row]; }
	float *Base() { return &m_flMatVal[0][0]; }
	const float *Base() const { return &m_flMatVal[0][0]; }
};

// forward = (cp cy, cp sy, -sp);
// right = (-sr sp cy + cr sy, -sr sp sy - cr cy, -sr cp);
// up = (cr sp cy + sr sy, cr sp sy - sr cy, cr cp).
void AnglesToVectors(const QAngle &angles, Vector *forward, Vector *right, Vector *up);
void AnglesToForward(const QAngle &angles, Vector &forward);
// The rows of AnglesToMatrix3x4's rotation: out_r = (m_r0, m_r1, m_r2).
void AnglesToVectorsTransposed(const QAngle &angles, Vector *out0, Vector *out1, Vector *out2);
// Pitch and yaw in [0, 360) of a direction; roll 0. Straight up is pitch 270.
void DirectionToAngles(const Vector &direction, QAngle &angles);
void DirectionToRightUp(const Vector &forward, Vector &right, Vector &up);
// Column 0 = forward, columns 1 and 2 the left and up axes built from it;
// column 3 is left as it was.
void DirectionToMatrix3x4(const Vector &forward, Matrix3x4 &matrix);

// Columns forward, left (= -right), up; column 3 zero or the origin.
void AnglesToMatrix3x4(const QAngle &angles, Matrix3x4 &matrix);
void AnglesOriginToMatrix3x4(const QAngle &angles, const Vector &origin, Matrix3x4 &matrix);
// The transposed rotation, column 3 zero.
void AnglesToInverseMatrix3x4(const QAngle &angles, Matrix3x4 &matrix);
// The inverse of AnglesOriginToMatrix3x4.
void WorldToLocalMatrix3x4(const QAngle &angles, const Vector &origin, Matrix3x4 &matrix);
// Pitch in [-90, 90], yaw and roll in (-180, 180]; a matrix looking straight
// up or down reports roll 0.
void Matrix3x4ToAngles(const Matrix3x4 &matrix, QAngle &angles);

void Matrix3x4FromAxes(Matrix3x4 &matrix, const Vector &origin, const Vector &axis0, const Vector &axis1,
					   const Vector &axis2);
void CopyMatrix3x4(const Matrix3x4 &source, Matrix3x4 &destination);
void SetIdentityMatrix3x4(Matrix3x4 &matrix);
void Matrix3x4ColumnToVector(const Matrix3x4 &matrix, int column, Vector &out);
void VectorToMatrix3x4Column(const Vector &in, int column, Matrix3x4 &matrix);

// out = a * b with the implied fourth rows; out may be a or b.
void ConcatMatrix3x4(const Matrix3x4 &a, const Matrix3x4 &b, Matrix3x4 &out);
// The product of two 3x3 matrices; out must not be a or b.
void ConcatMatrix3x3(const float a[3][3], const float b[3][3], float out[3][3]);
// Rotation transposed, column 3 = -(R^T t); in and out may be the same.
void InvertRigidMatrix3x4(const Matrix3x4 &in, Matrix3x4 &out);

// The point and vector transforms accept out equal to the input.
void TransformPoint3x4(const Vector &point, const Matrix3x4 &matrix, Vector &out);         // R p + t
void InverseTransformPoint3x4(const Vector &point, const Matrix3x4 &matrix, Vector &out);  // R^T (p - t), rigid only
void RotateVector3x4(const Vector &v, const Matrix3x4 &matrix, Vector &out);               // R v
void InverseRotateVector3x4(const Vector &v, const Matrix3x4 &matrix, Vector &out);        // R^T v
void TransformPointAndDirection3x4(const Vector &point, const Vector &direction, const Matrix3x4 &matrix,
								   Vector &pointOut, Vector &directionOut);
void RotateVectorByAngles(const Vector &v, const QAngle &angles, Vector &out);

QAngle TransformAnglesByMatrix3x4(const QAngle &angles, const Matrix3x4 &matrix);
// The matrix is inverted as a rigid one.
QAngle TransformAnglesByInverseMatrix3x4(const QAngle &angles, const Matrix3x4 &matrix);
// The angles of R(destination) * inverse(R(source)).
void RelativeAngles(const QAngle &source, const QAngle &destination, QAngle *out);

// Boxes through matrices, in the centre and half-size form: the result is the
// axis-aligned box enclosing the transformed box. The outputs may be the
// inputs.
void TransformBoxByMatrix3x4(const Matrix3x4 &matrix, const Vector &mins, const Vector &maxs, Vector &outMins,
							 Vector &outMaxs);
void InverseTransformBoxByRigidMatrix3x4(const Matrix3x4 &matrix, const Vector &mins, const Vector &maxs,
										 Vector &outMins, Vector &outMaxs);
void RotateBoxByMatrix3x4(const Matrix3x4 &matrix, const Vector &mins, const Vector &maxs, Vector &outMins,
						  Vector &outMaxs);
void InverseTransformBoxByMatrix3x4(const Matrix3x4 &matrix, const Vector &mins, const Vector &maxs, Vector &outMins,
									Vector &outMaxs);
