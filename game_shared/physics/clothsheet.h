// CClothSheet: a rectangular grid of point masses joined by damped springs,
// pulled towards target positions (control points) that move with an
// owner's origin and angles, and kept out of the world by collision planes
// found with hull traces. CIncrementalClothSheet drives it over several
// calls: each call either looks for collision planes for a few points or
// advances the simulation by one step, so that a settling simulation is
// spread over many frames.
//
// Points are numbered row by row: point (x, y) is x + y * width. Point i
// traces towards control point i and owns collision plane i, so a sheet
// that collides is made with as many control points as points (points
// without a control point never collide). Springs with a point number
// outside the sheet are not added.
//
// The incremental driver counts its points and steps in 32 bits, so sheets
// of any size can be driven.
#pragma once

#include "engine/ienginetrace.h"
#include "tier1/plane.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

// Traces the sheet is given: a line, and a box swept from start to end.
typedef void (*ClothTraceLineFunc)(const Vector &start, const Vector &end, int contentsMask, int collisionGroup,
	CTraceResult &trace);
typedef void (*ClothTraceHullFunc)(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	int contentsMask, int collisionGroup, CTraceResult &trace);

class CClothSheet
{
public:
	// The contents the collision traces stop at, and how far (units) the
	// planes they find are pushed out.
	static constexpr int COLLISION_CONTENTS = 0x400B;
	static constexpr float PLANE_OFFSET = 6.0f;

	struct ClothPoint
	{
		float m_flMass;                // 1 from Init
		Vector m_vecPosition;
		Vector m_vecVelocity;
		Vector m_vecForce;             // the accumulator of one step
		int32 m_bCollided;
		int32 m_nCollisionPlane;       // -1 for none
		float m_flCollisionFraction;   // along the ray from the origin to the point
	};

	struct ClothSpring
	{
		int32 m_nFirst;
		int32 m_nSecond;               // below 0: control point ~m_nSecond (a fixed-point spring)
		float m_flRestLength;
	};

	CClothSheet(ClothTraceLineFunc traceLine, ClothTraceHullFunc traceHull);
	virtual ~CClothSheet();
	CClothSheet(const CClothSheet &) = delete;
	CClothSheet &operator=(const CClothSheet &) = delete;

	// Allocates width x height points (mass 1, at the origin, at rest) and,
	// when the count is not 0, that many control points (offsets zero, no
	// valid plane); origin and base offset zero.
	void Init(int width, int height, int controlPointCount);

	// Moves the sheet: an origin more than sqrt(1000) units from the old one
	// makes every point jump to it at rest. The control points follow.
	void SetPosition(const Vector &origin, const QAngle &angles);
	void SetBoundingBox(const Vector &mins, const Vector &maxs);
	void SetControlPointBase(const Vector &offset) { m_vecControlPointBase = offset; }
	// A control point's target in the sheet's frame (x right, y forward, z up).
	Vector &ControlPointOffset(int index) { return m_pControlPointOffsets[index]; }
	void SetFixedSpringConstant(float value) { m_flFixedSpringConstant = value; }
	void SetPointSpringConstant(float value) { m_flPointSpringConstant = value; }
	void SetSpringDamping(float value) { m_flSpringDamping = value; }
	void SetViscousDrag(float value) { m_flViscousDrag = value; }
	void SetGravityConstant(float value) { m_flGravityConstant = value; }
	void SetCollisionGroup(int value) { m_nCollisionGroup = value; }

	void AddSpring(int first, int second, float restLength);
	void AddFixedPointSpring(int controlPoint, int point, float restLength);
	void AddGravityPoint(int point);

	int PointCount() const { return m_nWidth * m_nHeight; }
	Vector &Point(int index) { return m_pPoints[index].m_vecPosition; }
	Vector &Point(int column, int row) { return m_pPoints[column + row * m_nWidth].m_vecPosition; }
	const ClothPoint &PointRecord(int index) const { return m_pPoints[index]; }
	const Vector &ControlPoint(int index) const { return m_pControlPoints[index]; }
	const Plane &CollisionPlane(int index) const { return m_pCollisionPlanes[index]; }
	bool CollisionPlaneValid(int index) const { return m_pPlaneValid[index] != 0; }

	// The box of all points, relative to the origin.
	void ComputeBounds(Vector &mins, Vector &maxs) const;
	// Recomputes the control points, then `steps` times chooses collision
	// planes and makes one Euler step of time / steps.
	void Simulate(float time, int steps);

protected:
	void ComputeControlPoints();
	void ChooseCollisionPlanes(bool farTest);
	void EulerStep(float dt);
	// Hull trace from the origin towards control point i. The placing form
	// (first pass) also moves the point; the offset form pushes the plane
	// out by `offset` and moves nothing.
	void DetectCollisionPlacing(int point);
	void DetectCollisionOffset(int point, float offset);
	// After the last step: points within PLANE_OFFSET of their plane move
	// along its normal.
	void FinalClamp();

	int32 m_nWidth;
	int32 m_nHeight;
	ClothPoint *m_pPoints;
	int32 m_nControlPointCount;
	Vector *m_pControlPointOffsets;
	Vector *m_pControlPoints;
	CUtlVector<ClothSpring> m_Springs;
	CUtlVector<int32> m_GravityPoints;
	ClothTraceLineFunc m_pTraceLine;
	ClothTraceHullFunc m_pTraceHull;
	float m_flFixedSpringConstant;
	float m_flPointSpringConstant;
	float m_flSpringDamping;
	float m_flViscousDrag;
	int32 m_nCollisionGroup;
	Vector m_vecOrigin;
	QAngle m_angAngles;
	Vector m_vecBoxMins;
	Vector m_vecBoxMaxs;
	Plane *m_pCollisionPlanes;
	uint8 *m_pPlaneValid;
	Vector m_vecControlPointBase;
	float m_flGravityConstant;

private:
	void FreeArrays();
	// The trace towards control point i; its plane (moved by offset) or the
	// plane facing back to the origin when it starts in solid.
	bool TracePlane(int point, float offset, CTraceResult &trace);
};

class CIncrementalClothSheet : public CClothSheet
{
public:
	CIncrementalClothSheet(ClothTraceLineFunc traceLine, ClothTraceHullFunc traceHull);

	// steps steps of timeStep, each split into subSteps Euler steps and
	// preceded by a pass of collision tests, collisionsPerCall tests a call.
	void BeginSimulation(float timeStep, int steps, int subSteps, int collisionsPerCall);
	// One increment: true when it made a step, false when it only tested
	// collisions (or nothing is left to do).
	bool Think();
	bool IsDone() const { return m_nRemainingSteps <= 0; }

private:
	float m_flTimeStep;
	float m_flSubSteps;
	int32 m_nTotalSteps;
	int32 m_nRemainingSteps;
	int32 m_nCollisionsPerCall;
	int32 m_nCurrentCollisionPoint;  // -1 once every point has been tested in this pass
	bool m_bInitialPass;
};
