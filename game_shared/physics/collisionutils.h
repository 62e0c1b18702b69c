// Geometric queries that game code runs on its own data, outside the engine's
// traces: segments, rays and swept boxes against axis-aligned boxes, oriented
// boxes, triangles, spheres and planes, and the overlap tests between boxes,
// spheres and points.
//
// Tests that describe a hit write a CTraceResult, the record the engine's
// traces fill, so that callers handle both alike. Such a test first resets the
// trace: start position = ray start, end position = ray start + delta,
// fraction 1, contents 0, both solid bytes 0. A hit writes contents 1.
//
// Tolerances are in world units: the hit tests grow the box or sphere being
// hit by the tolerance; OrientedBoxesSeparatingAxis adds it to the centre
// distance instead, so there it shrinks the boxes.
//
// Oriented boxes are given as a box-to-world matrix (rigid: rotation and
// translation) with local mins and maxs, or as an origin and angles with
// local mins and maxs.
#pragma once

#include "engine/ienginetrace.h"
#include "tier1/matrix3x4.h"
#include "tier1/plane.h"
#include "tier1/vector.h"
#include "tier1/vector2d.h"

// The state of a segment clipped against the six faces of a box. A fresh
// record (as constructed) must be passed to each clip.
struct BoxClipInfo
{
	float m_flEnterFraction = -1.0f;  // where the segment enters the box
	float m_flExitFraction = 1.0f;    // where it leaves
	int m_nHitSide = -1;              // 0-2 the mins face on x, y, z; 3-5 the maxs face; -1 none
	bool m_bStartSolid = true;        // the start lies inside every face
};

// A plane that may be absent.
struct OptionalPlane
{
	Vector m_vecNormal = Vector(0.0f, 0.0f, 0.0f);
	float m_flDist = 0.0f;
	uint8 m_bValid = 0;

	// Makes the plane absent.
	void Clear();
	// The plane with this normal through the point.
	void Set(const Vector &normal, const Vector &pointOnPlane);
	// Valid and normal . point - distance >= 0.
	bool PointInFront(const Vector &point) const;
	// normal . point - distance; 0 for an absent plane.
	float DistanceTo(const Vector &point) const;
};

// ---------------------------------------------------------------------------
// Segments and rays against axis-aligned and oriented boxes

// Whether the segment start -> start + delta touches the box grown by the
// tolerance (slab test).
bool RayHitsBox(const Vector &mins, const Vector &maxs, const Vector &start, const Vector &delta, float tolerance);

// Clips the segment start -> start + delta against the box's six faces,
// recording the enter and exit fractions and the face entered. True when the
// start lies inside the box, or when the segment enters it (enter < exit and
// enter >= 0).
bool ClipRayToBox(const Vector &start, const Vector &delta, const Vector &mins, const Vector &maxs, float tolerance,
				  BoxClipInfo &info);

// The segment against the box as a trace. False when it misses. On a hit the
// trace holds the fraction, end position and the face's plane (outward axis,
// type = the axis index). A start inside the box gives fraction 0, start-solid
// set, all-solid when the segment does not leave within (0, 1), and the plane
// (1, 0, 0) through the start.
bool IntersectRayWithBox(const Vector &start, const Vector &delta, const Vector &mins, const Vector &maxs,
						 float tolerance, CTraceResult &trace);

// IntersectRayWithBox for a trace request. A swept box grows the box by its
// extents, and the trace's positions are reported moved by the ray's start
// offset (the caller's frame rather than the box centre's).
bool IntersectTraceRayWithBox(const CTraceRay &ray, const Vector &mins, const Vector &maxs, float tolerance,
							  CTraceResult &trace);

// ClipRayToBox in the frame of an oriented box.
bool ClipRayToBoxInFrame(const Vector &start, const Vector &delta, const Matrix3x4 &boxToWorld, const Vector &mins,
						 const Vector &maxs, float tolerance, BoxClipInfo &info);

// The segment against an oriented box as a trace, reported in world space
// (plane type 3).
bool IntersectSegmentWithOrientedBox(const Vector &start, const Vector &delta, const Matrix3x4 &boxToWorld,
									 const Vector &mins, const Vector &maxs, float tolerance, CTraceResult &trace);

// A line or swept box against an oriented box as a trace, in world space.
bool IntersectRayWithOrientedBox(const CTraceRay &ray, const Matrix3x4 &boxToWorld, const Vector &mins,
								 const Vector &maxs, float tolerance, CTraceResult &trace);

// The interval [lowest, highest] of the box's projection onto the axis (which
// need not be of unit length).
void BoxProjectionRange(const Vector &mins, const Vector &maxs, const Vector &axis, float &lowest, float &highest);

// ---------------------------------------------------------------------------
// Oriented boxes against each other

// True when a separating axis exists between the two boxes; its world
// direction (not normalised) is written to axis. A positive tolerance makes
// separation easier.
bool OrientedBoxesSeparatingAxis(const Vector &origin1, const QAngle &angles1, const Vector &mins1,
								 const Vector &maxs1, const Vector &origin2, const QAngle &angles2,
								 const Vector &mins2, const Vector &maxs2, float tolerance, Vector &axis);
bool OrientedBoxesIntersect(const Vector &origin1, const QAngle &angles1, const Vector &mins1, const Vector &maxs1,
							const Vector &origin2, const QAngle &angles2, const Vector &mins2, const Vector &maxs2,
							float tolerance);

// ---------------------------------------------------------------------------
// Triangles, lines and planes

// How far past the ends of a ray the triangle tests accept a hit: 0.001 for a
// line; for a swept box also the box's reach along the ray as a fraction of it.
float BoxSweepOffset(const CTraceRay &ray);

// The fraction in [0, 1] at which the ray hits the triangle a, b, c, or -1. A
// one-sided test ignores hits on the back (the side the normal
// (b - a) x (c - a) does not face).
float RayTriangleFraction(const CTraceRay &ray, const Vector &a, const Vector &b, const Vector &c, bool oneSided);

// The barycentric coordinates where the ray's line meets the triangle's plane:
// u weighs corner b, v weighs corner c (not range-checked). With t given, the
// unclamped fraction along the ray, and false when it lies outside the ray
// (widened by BoxSweepOffset). False for a ray parallel to the plane.
bool RayTriangleBarycentric(const CTraceRay &ray, const Vector &a, const Vector &b, const Vector &c, float &u,
							float &v, float *t);

// Whether two lines (point, direction) meet: t1 and t2 are the distances
// along the normalised directions to their closest points, and the result is
// true only when those points are equal. Parallel lines give 0, 0 and false.
bool LinesMeet(const Vector &point1, const Vector &direction1, const Vector &point2, const Vector &direction2,
			   float &t1, float &t2);

// The fraction of the ray at which it meets the plane; 0 when the ray is
// parallel to it.
float RayPlaneFraction(const CTraceRay &ray, const Plane &plane);
float RayPlaneFractionPoints(const Vector &start, const Vector &delta, const Plane &plane);
float RayPlaneFractionPoints(const Vector &start, const Vector &delta, const Vector &normal, float dist);
// The fraction of start -> end at which the axis coordinate (times sign, +1
// or -1) reaches value; 0 when the segment does not move along the axis.
float RayAxialPlaneFraction(const Vector &start, const Vector &end, int axis, float sign, float value);

// ---------------------------------------------------------------------------
// Spheres

// Whether the segment start -> start + delta comes within radius + tolerance
// of the centre.
bool SegmentIntersectsSphere(const Vector &start, const Vector &delta, const Vector &centre, float radius,
							 float tolerance);
// Where the line start + t delta enters (t1) and leaves (t2) the sphere; a
// zero delta gives 0, 0 and whether the start lies in the sphere.
bool RaySphereFractions(const Vector &start, const Vector &delta, const Vector &centre, float radius, float &t1,
						float &t2);
// RaySphereFractions limited to the segment: false when the sphere lies wholly
// before or after it, else the fractions clamped into [0, 1].
bool SegmentSphereFractions(const Vector &start, const Vector &delta, const Vector &centre, float radius, float &t1,
							float &t2);
bool SpheresIntersect(const Vector &centre1, float radius1, const Vector &centre2, float radius2);
// Strict: a sphere that only touches the box does not intersect it.
bool BoxIntersectsSphere(const Vector &mins, const Vector &maxs, const Vector &centre, float radius);
bool BoxExtentsIntersectsSphere(const Vector &boxCentre, const Vector &halfSize, const Vector &sphereCentre,
								float radius);
bool CircleIntersectsRectangle(const Vector2D &mins, const Vector2D &maxs, const Vector2D &centre, float radius);

// ---------------------------------------------------------------------------
// Points and boxes

// Inclusive on every face.
bool PointInBox(const Vector &point, const Vector &mins, const Vector &maxs);
// Touching boxes intersect.
bool BoxesIntersect(const Vector &mins1, const Vector &maxs1, const Vector &mins2, const Vector &maxs2);
bool BoxExtentsIntersect(const Vector &centre1, const Vector &halfSize1, const Vector &centre2,
						 const Vector &halfSize2);
// Whether a trace request's line or box touches the box along its way (or, for
// a request that does not move, at its start).
bool BoxIntersectsTraceRay(const Vector &mins, const Vector &maxs, const CTraceRay &ray, float tolerance);
// Whether the point lies within the cone of the given apex, unit axis, cosine
// of the half angle and length along the axis.
bool PointInCone(const Vector &point, const Vector &apex, const Vector &axis, float cosHalfAngle, float length);

// ---------------------------------------------------------------------------
// Points on quadrilaterals

// The point (s, t) of the quadrilateral with corners c00 (s = 0, t = 0), c10,
// c01 and c11: the blend at t of the edges c00-c10 and c01-c11 taken at s.
Vector BilinearPoint(const Vector &c00, const Vector &c10, const Vector &c01, const Vector &c11, float s, float t);
Vector2D BilinearPoint(const Vector2D &c00, const Vector2D &c10, const Vector2D &c01, const Vector2D &c11, float s,
					   float t);
// corner + s (edgeEnd1 - corner) + t (edgeEnd2 - corner).
Vector ParallelogramPoint(const Vector &corner, const Vector &edgeEnd1, const Vector &edgeEnd2, float s, float t);
Vector2D ParallelogramPoint(const Vector2D &corner, const Vector2D &edgeEnd1, const Vector2D &edgeEnd2, float s,
							float t);

// The distance from the point to the segment a-b, negative when the nearest
// point is an end the point lies beyond. positionAlong (optional) gets the
// projection of point - a on the segment's direction, closest (optional) the
// nearest point.
float CalcDistanceToSegment(const Vector &point, const Vector &a, const Vector &b, float *positionAlong = nullptr,
	Vector *closest = nullptr);
