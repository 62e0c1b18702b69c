// Plane tests and constructions.
#include "tier1/plane.h"

#include <cmath>

#include "tier0/dbg.h"

// Run it again whenever the normal changes, because ClassifyBoxAgainstPlane picks corners by the
// stored bits. A normal of (-1, 0, -0.5) gives 1 + 4 = 5.
uint8 PlaneSignBits(Plane &plane)
{
	uint8 bits = 0;
	for (int i = 0; i < 3; ++i)
	{
		if (plane.normal[i] < 0.0f)
			bits |= static_cast<uint8>(1 << i);
	}
	plane.signbits = bits;
	return bits;
}

int ClassifyBoxAgainstPlane(const Vector &mins, const Vector &maxs, const Plane &plane)
{
	// The normal is not read here, so it must point along the positive axis. For type 2 and dist
	// 10, a box spanning z 0 to 10 gives 2 and one spanning 10 to 20 gives 1.
	if (plane.type < 3)
	{
		if (plane.dist <= mins[plane.type])
			return 1;
		if (plane.dist >= maxs[plane.type])
			return 2;
		return 3;
	}

	// The corner furthest along the normal and the one opposite it.
	float d1 = 0.0f, d2 = 0.0f;
	if (plane.signbits <= 7)
	{
		Vector farCorner, nearCorner;
		for (int i = 0; i < 3; ++i)
		{
			// For a normal x of -0.6 and a box from 2 to 5, the far corner takes 2, as -1.2
			// exceeds -3.
			bool negative = (plane.signbits >> i) & 1;
			farCorner[i] = negative ? mins[i] : maxs[i];
			nearCorner[i] = negative ? maxs[i] : mins[i];
		}
		d1 = DotProduct(plane.normal, farCorner);
		d2 = DotProduct(plane.normal, nearCorner);
	}

	int sides = 0;
	if (d1 >= plane.dist)
		sides = 1;
	if (d2 < plane.dist)
		sides |= 2;
	return sides;
}

// False does not prove overlap: a box can be outside the enclosed volume without being wholly
// behind one plane.
bool BoxOutsideAnyPlane(const Vector &mins, const Vector &maxs, const Plane *planes)
{
	for (int i = 0; i < 6; ++i)
	{
		if (ClassifyBoxAgainstPlane(mins, maxs, planes[i]) == 2)
			return true;
	}
	return false;
}

bool BoxOutsideAnyPlaneExceptFifth(const Vector &mins, const Vector &maxs, const Plane *planes)
{
	for (int i = 0; i < 6; ++i)
	{
		if (i != 4 && ClassifyBoxAgainstPlane(mins, maxs, planes[i]) == 2)
			return true;
	}
	return false;
}

// The normal faces the side from which a, b, c run counter-clockwise: (0,0,5), (1,0,5), (0,1,5)
// give (0,0,1) and dist 5.
void TrianglePlane(const Vector &a, const Vector &b, const Vector &c, Vector &normal, float &dist)
{
	Vector n;
	VectorCrossProduct(b - a, c - a, n);
	VectorNormalize(n);
	normal = n;
	dist = DotProduct(a, n);
}

// The normal must have unit length. Normal (0,0,1), dist 10 and half size 8 give (8,8,10),
// (8,-8,10), (-8,-8,10), (-8,8,10), clockwise seen from the front.
int QuadFromPlane(Vector *outPoints, const Vector &normal, float dist, float halfSize)
{
	// The major axis: the largest absolute normal component, the earlier axis on ties.
	int major = 0;
	float largest = std::fabs(normal.x);
	for (int i = 1; i < 3; ++i)
	{
		float v = std::fabs(normal[i]);
		if (v > largest)
		{
			largest = v;
			major = i;
		}
	}

	// An axis other than the major one cannot be parallel to the normal, so the projection below
	// leaves something to normalise.
	Vector up = (major == 2) ? Vector(1.0f, 0.0f, 0.0f) : Vector(0.0f, 0.0f, 1.0f);
	float along = DotProduct(up, normal);
	VectorMultiplyAdd(up, -along, normal, up);
	VectorNormalize(up);

	Vector origin = normal * dist;
	Vector right;
	VectorCrossProduct(up, normal, right);
	up = up * halfSize;
	right = right * halfSize;

	outPoints[0] = origin - right + up;
	outPoints[1] = origin + right + up;
	outPoints[2] = origin + right - up;
	outPoints[3] = origin - right - up;
	return 4;
}

namespace
{
enum
{
	SIDE_FRONT = 0,
	SIDE_BACK = 1,
	SIDE_ON = 2,
};

// The input is read again after output has been written, so out must not overlap in.
template <typename Scalar, typename PointIn, typename PointOut, typename Normal>
int ClipPolygon(const PointIn *in, int count, PointOut *out, const Normal &normal, Scalar dist, Scalar epsilon)
{
	if (count <= 0)
		return 0;

	auto distanceOf = [&](int i) -> Scalar {
		return normal[0] * in[i][0] + normal[1] * in[i][1] + normal[2] * in[i][2] - dist;
	};
	auto sideOf = [&](Scalar d) -> int {
		if (d > epsilon)
			return SIDE_FRONT;
		if (d < -epsilon)
			return SIDE_BACK;
		return SIDE_ON;
	};

	// The distances are recomputed on the walk rather than kept, so that no
	// scratch memory is needed; they come out the same.
	int counts[3] = {0, 0, 0};
	for (int i = 0; i < count; ++i)
		++counts[sideOf(distanceOf(i))];

	// A polygon lying in the plane has no point strictly in front and gives 0.
	if (counts[SIDE_FRONT] == 0)
		return 0;
	if (counts[SIDE_BACK] == 0)
	{
		for (int i = 0; i < count; ++i)
			for (int j = 0; j < 3; ++j)
				out[i][j] = in[i][j];
		return count;
	}

	int written = 0;
	Scalar d = distanceOf(0);
	int side = sideOf(d);
	for (int i = 0; i < count; ++i)
	{
		// The point after the last is the first.
		int next = (i + 1 < count) ? i + 1 : 0;
		Scalar nextD = distanceOf(next);
		int nextSide = sideOf(nextD);

		// A point on the plane is its own crossing, so its edges add none.
		if (side == SIDE_ON)
		{
			for (int j = 0; j < 3; ++j)
				out[written][j] = in[i][j];
			++written;
		}
		else
		{
			if (side == SIDE_FRONT)
			{
				for (int j = 0; j < 3; ++j)
					out[written][j] = in[i][j];
				++written;
			}
			// With a non-negative epsilon, opposite sides mean opposite signs, so the divisor is
			// not zero; d = 3 and nextD = -1 give f = 0.75.
			if (nextSide != SIDE_ON && nextSide != side)
			{
				// The edge crosses the plane: emit the crossing point, exactly on
				// the plane along an axial normal.
				Scalar f = d / (d - nextD);
				for (int j = 0; j < 3; ++j)
				{
					if (normal[j] == 1)
						out[written][j] = dist;
					else if (normal[j] == -1)
						out[written][j] = -dist;
					else
						out[written][j] = in[i][j] + f * (in[next][j] - in[i][j]);
				}
				++written;
			}
		}
		d = nextD;
		side = nextSide;
	}
	return written;
}
}  // namespace

int ClipPolygonToPlane(const Vector *in, int count, Vector *out, const Vector &normal, float dist, float onPlaneEpsilon)
{
	return ClipPolygon<float>(in, count, out, normal, dist, onPlaneEpsilon);
}

// Distances and crossings are worked out in double throughout; the walk is the same.
int ClipPolygonToPlaneDouble(const double (*in)[3], int count, double (*out)[3], const double *normal, double dist,
							 double onPlaneEpsilon)
{
	return ClipPolygon<double>(in, count, out, normal, dist, onPlaneEpsilon);
}
