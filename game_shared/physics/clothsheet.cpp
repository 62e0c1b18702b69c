/*
 * Advances a grid of damped springs by explicit Euler steps and holds it in front of planes found
 * by hull traces. Init sizes the arrays, so springs, gravity points and control point offsets are
 * set after it. A detection pass traces from the origin to the control points and stores planes,
 * which stay in use until the next pass. Simulate refreshes the control points, then picks a plane
 * for each point before each Euler step. The incremental class alternates detection passes with
 * simulation steps and clamps the points after the last step.
 */
#include "game_shared/physics/clothsheet.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "game_shared/physics/collisionutils.h"
#include "tier1/matrix3x4.h"

namespace
{
constexpr float kTeleportDistanceSquared = 1000.0f;
constexpr float kShortestSpring = 0.000001f;
// Has to stay the square of kMaxSpeed: EulerStep tests against this one and rescales to the other,
// so a mismatch would make speeds jump at the limit.
constexpr float kMaxSpeedSquared = 1000000.0f;
constexpr float kMaxSpeed = 1000.0f;
} // namespace

CClothSheet::CClothSheet(ClothTraceLineFunc traceLine, ClothTraceHullFunc traceHull)
	: m_nWidth(0), m_nHeight(0), m_pPoints(nullptr), m_nControlPointCount(0), m_pControlPointOffsets(nullptr),
	  m_pControlPoints(nullptr), m_pTraceLine(traceLine), m_pTraceHull(traceHull), m_flFixedSpringConstant(0.0f),
	  m_flPointSpringConstant(0.0f), m_flSpringDamping(0.0f), m_flViscousDrag(0.0f), m_nCollisionGroup(0),
	  m_vecOrigin(0.0f, 0.0f, 0.0f), m_angAngles(0.0f, 0.0f, 0.0f), m_vecBoxMins(0.0f, 0.0f, 0.0f),
	  m_vecBoxMaxs(0.0f, 0.0f, 0.0f), m_pCollisionPlanes(nullptr), m_pPlaneValid(nullptr),
	  m_vecControlPointBase(0.0f, 0.0f, 0.0f), m_flGravityConstant(0.0f)
{
}

CClothSheet::~CClothSheet()
{
	FreeArrays();
}

void CClothSheet::FreeArrays()
{
	delete[] m_pPoints;
	delete[] m_pControlPointOffsets;
	delete[] m_pControlPoints;
	delete[] m_pCollisionPlanes;
	delete[] m_pPlaneValid;
	// Nulled because Init allocates the control point arrays only for a count above 0; otherwise
	// they stay null, which a later delete[] accepts.
	m_pPoints = nullptr;
	m_pControlPointOffsets = m_pControlPoints = nullptr;
	m_pCollisionPlanes = nullptr;
	m_pPlaneValid = nullptr;
}

void CClothSheet::Init(int width, int height, int controlPointCount)
{
	FreeArrays();
	// Both lists hold indices into the arrays just freed, so keeping them could reach past the end
	// of a smaller grid.
	m_Springs.RemoveAll();
	m_GravityPoints.RemoveAll();
	m_nWidth = width > 0 ? width : 0;
	m_nHeight = height > 0 ? height : 0;
	m_nControlPointCount = controlPointCount > 0 ? controlPointCount : 0;
	m_pPoints = new ClothPoint[static_cast<size_t>(PointCount())];
	for (int i = 0; i < PointCount(); i++)
	{
		ClothPoint &point = m_pPoints[i];
		point.m_flMass = 1.0f;
		point.m_vecPosition.Init();
		point.m_vecVelocity.Init();
		point.m_vecForce.Init();
		point.m_bCollided = 0;
		point.m_nCollisionPlane = -1;
		point.m_flCollisionFraction = FLT_MAX;
	}
	if (m_nControlPointCount)
	{
		const size_t count = static_cast<size_t>(m_nControlPointCount);
		m_pControlPointOffsets = new Vector[count];
		m_pControlPoints = new Vector[count];
		m_pCollisionPlanes = new Plane[count];
		m_pPlaneValid = new uint8[count];
		for (size_t i = 0; i < count; i++)
		{
			m_pControlPointOffsets[i].Init();
			m_pControlPoints[i].Init();
			memset(&m_pCollisionPlanes[i], 0, sizeof(Plane));
			m_pPlaneValid[i] = 0;
		}
	}
	m_vecOrigin.Init();
	m_vecControlPointBase.Init();
}

void CClothSheet::SetPosition(const Vector &origin, const QAngle &angles)
{
	// Measured from the old origin, so m_vecOrigin is replaced only after the test. A move of 32
	// units gives 1024 and teleports the points; one of 31 gives 961 and leaves them where they
	// are.
	const Vector moved = origin - m_vecOrigin;
	if (DotProduct(moved, moved) > kTeleportDistanceSquared)
	{
		for (int i = 0; i < PointCount(); i++)
		{
			m_pPoints[i].m_vecPosition = origin;
			m_pPoints[i].m_vecVelocity.Init();
		}
	}
	m_vecOrigin = origin;
	m_angAngles = angles;
	ComputeControlPoints();
}

void CClothSheet::SetBoundingBox(const Vector &mins, const Vector &maxs)
{
	m_vecBoxMins = mins;
	m_vecBoxMaxs = maxs;
}

void CClothSheet::AddSpring(int first, int second, float restLength)
{
	if (first < 0 || first >= PointCount() || second < 0 || second >= PointCount())
		return;
	m_Springs.AddToTail({first, second, restLength});
}

void CClothSheet::AddFixedPointSpring(int controlPoint, int point, float restLength)
{
	if (point < 0 || point >= PointCount() || controlPoint < 0 || controlPoint >= m_nControlPointCount)
		return;
	// The complement of an index from 0 up is below 0, so control point 0 is stored as -1 and 3 as
	// -4, and EulerStep can tell them from point numbers by sign alone.
	m_Springs.AddToTail({point, ~controlPoint, restLength});
}

void CClothSheet::AddGravityPoint(int point)
{
	if (point >= 0 && point < PointCount())
		m_GravityPoints.AddToTail(point);
}

void CClothSheet::ComputeBounds(Vector &mins, Vector &maxs) const
{
	// Starts inside out so that the first point sets both corners. A sheet without points keeps
	// mins above maxs.
	mins.Init(99999.0f, 99999.0f, 99999.0f);
	maxs.Init(-99999.0f, -99999.0f, -99999.0f);
	for (int i = 0; i < PointCount(); i++)
	{
		const Vector &p = m_pPoints[i].m_vecPosition;
		for (int axis = 0; axis < 3; axis++)
		{
			if (p[axis] < mins[axis])
				mins[axis] = p[axis];
			if (p[axis] > maxs[axis])
				maxs[axis] = p[axis];
		}
	}
	mins = mins - m_vecOrigin;
	maxs = maxs - m_vecOrigin;
}

void CClothSheet::ComputeControlPoints()
{
	Vector forward, right, up;
	AnglesToVectors(m_angAngles, &forward, &right, &up);
	for (int i = 0; i < m_nControlPointCount; i++)
	{
		const Vector &offset = m_pControlPointOffsets[i];
		m_pControlPoints[i] = m_vecOrigin + m_vecControlPointBase + right * offset.x + forward * offset.y + up * offset.z;
	}
}

void CClothSheet::Simulate(float time, int steps)
{
	ComputeControlPoints();
	for (int i = 0; i < steps; i++)
	{
		// Chosen again for every substep, because the fractions depend on where the points are
		// now. The control points stay fixed for the whole call. With steps at 0 the loop, and so
		// the division, is never reached.
		ChooseCollisionPlanes(true);
		EulerStep(time / static_cast<float>(steps));
	}
}

void CClothSheet::ChooseCollisionPlanes(bool farTest)
{
	for (int y = 0; y < m_nHeight; y++)
	{
		for (int x = 0; x < m_nWidth; x++)
		{
			const int i = x + y * m_nWidth;
			ClothPoint &point = m_pPoints[i];
			point.m_nCollisionPlane = -1;
			point.m_flCollisionFraction = FLT_MAX;
			// The point's own plane comes first, then those of its left, right, upper and lower
			// neighbours, with -1 past an edge. In a sheet 3 wide and 3 high, point 4 tries 4, 3,
			// 5, 1 and 7, while corner 0 tries 0, 1 and 3.
			const int candidates[5] = {i, x > 0 ? i - 1 : -1, x < m_nWidth - 1 ? i + 1 : -1, y > 0 ? i - m_nWidth : -1,
				y < m_nHeight - 1 ? i + m_nWidth : -1};
			for (int p : candidates)
			{
				if (p < 0 || p >= m_nControlPointCount || !m_pPlaneValid[p])
					continue;
				const float t = RayPlaneFractionPoints(m_vecOrigin, point.m_vecPosition - m_vecOrigin,
					m_pCollisionPlanes[p]);
				// A fraction above 1 means the ray meets the plane beyond the point, which has not
				// reached it yet. FinalClamp passes false to consider those planes too.
				if (farTest && t > 1.0f)
					continue;
				// The nearest plane ahead of the origin wins; on a tie the earlier candidate
				// stays, so the point's own plane is preferred.
				if (t >= 0.0f && t < point.m_flCollisionFraction)
				{
					point.m_flCollisionFraction = t;
					point.m_nCollisionPlane = p;
				}
			}
		}
	}
}

void CClothSheet::EulerStep(float dt)
{
	const int count = PointCount();
	for (int i = 0; i < count; i++)
		m_pPoints[i].m_vecForce.Init();

	for (int s = 0; s < m_Springs.Count(); s++)
	{
		const ClothSpring &spring = m_Springs[s];
		ClothPoint &first = m_pPoints[spring.m_nFirst];
		const bool fixed = spring.m_nSecond < 0;
		const Vector &other = fixed ? m_pControlPoints[~spring.m_nSecond] : m_pPoints[spring.m_nSecond].m_vecPosition;
		const Vector delta = first.m_vecPosition - other;
		const Vector relative =
			fixed ? first.m_vecVelocity : first.m_vecVelocity - m_pPoints[spring.m_nSecond].m_vecVelocity;
		const float k = fixed ? m_flFixedSpringConstant : m_flPointSpringConstant;
		const float length = delta.Length();
		// Guards the division below: ends that coincide give no direction, so the spring adds no
		// force in this step.
		if (length < kShortestSpring)
			continue;
		const Vector d = delta * (1.0f / length);
		// d points from the other end to the first point, so a stretched spring pulls the first
		// point back. With k 10, rest length 4, length 6 and no relative speed the force is -20
		// along d; at length 3 it is +10 and pushes the ends apart.
		const Vector force = d * -(m_flSpringDamping * DotProduct(relative, d) + k * (length - spring.m_flRestLength));
		first.m_vecForce += force;
		if (!fixed)
			m_pPoints[spring.m_nSecond].m_vecForce = m_pPoints[spring.m_nSecond].m_vecForce - force;
	}

	for (int g = 0; g < m_GravityPoints.Count(); g++)
	{
		ClothPoint &point = m_pPoints[m_GravityPoints[g]];
		point.m_vecForce.z -= m_flGravityConstant * point.m_flMass;
	}

	for (int i = 0; i < count; i++)
	{
		ClothPoint &point = m_pPoints[i];
		if (point.m_nCollisionPlane >= 0)
		{
			const Vector &normal = m_pCollisionPlanes[point.m_nCollisionPlane].normal;
			const float into = DotProduct(point.m_vecForce, normal);
			// Only the part pressing into the plane is removed, so the point can still slide along
			// it or leave it. Drag is added afterwards and is not filtered.
			if (into < 0.0f)
				point.m_vecForce = point.m_vecForce - normal * into;
		}
		point.m_vecForce = point.m_vecForce - point.m_vecVelocity * m_flViscousDrag;
	}

	for (int i = 0; i < count; i++)
	{
		ClothPoint &point = m_pPoints[i];
		// Position moves with the velocity from before this step, and only then does the force
		// change the velocity. Swapping the two lines would change the integration method and how
		// the springs settle.
		point.m_vecPosition += point.m_vecVelocity * dt;
		point.m_vecVelocity += point.m_vecForce * (dt / point.m_flMass);
		const float speedSquared = DotProduct(point.m_vecVelocity, point.m_vecVelocity);
		if (speedSquared > kMaxSpeedSquared)
			point.m_vecVelocity = point.m_vecVelocity * (kMaxSpeed / std::sqrt(speedSquared));
	}

	for (int i = 0; i < count; i++)
	{
		ClothPoint &point = m_pPoints[i];
		if (point.m_nCollisionPlane < 0)
			continue;
		// Pulls the point back along its ray from the origin, using the fraction chosen before the
		// move: 0.8 takes a point 10 units out to 8. The velocity into the plane is then dropped,
		// or the next step would carry the point inwards again.
		point.m_vecPosition = m_vecOrigin + (point.m_vecPosition - m_vecOrigin) * point.m_flCollisionFraction;
		const Vector &normal = m_pCollisionPlanes[point.m_nCollisionPlane].normal;
		const float into = DotProduct(point.m_vecVelocity, normal);
		if (into < 0.0f)
			point.m_vecVelocity = point.m_vecVelocity - normal * into;
	}
}

bool CClothSheet::TracePlane(int point, float offset, CTraceResult &trace)
{
	const Vector &target = m_pControlPoints[point];
	memset(&trace, 0, sizeof(trace));
	// Without a hull trace function this stays 1, which reads as nothing hit and leaves the plane
	// invalid.
	trace.m_flFraction = 1.0f;
	if (m_pTraceHull)
		m_pTraceHull(m_vecOrigin, target, m_vecBoxMins, m_vecBoxMaxs, COLLISION_CONTENTS, m_nCollisionGroup, trace);
	Plane &plane = m_pCollisionPlanes[point];
	if (trace.m_bStartSolid || trace.m_bAllSolid)
	{
		// No usable surface comes from a trace that starts in solid, so a plane facing back to the
		// origin is made up. With the origin at 0, the target at x = 10 and offset 6, the normal
		// is -x and dist is -6, which puts the plane at x = 6.
		Vector normal = m_vecOrigin - target;
		VectorNormalize(normal);
		memset(&plane, 0, sizeof(plane));
		plane.normal = normal;
		plane.dist = DotProduct(normal, m_vecOrigin) - offset;
		plane.type = 3;
		PlaneSignBits(plane);
		m_pPlaneValid[point] = 1;
		return false;
	}
	if (trace.m_flFraction < 1.0f)
	{
		plane = trace.m_Plane;
		// Raising dist shifts the plane along its normal, away from the surface that was hit.
		plane.dist += offset;
		m_pPlaneValid[point] = 1;
		return true;
	}
	m_pPlaneValid[point] = 0;
	return false;
}

void CClothSheet::DetectCollisionPlacing(int point)
{
	if (point < 0 || point >= PointCount() || point >= m_nControlPointCount)
		return;
	CTraceResult trace;
	const bool stoppedShort = TracePlane(point, PLANE_OFFSET, trace);
	// A valid plane without a hit means the trace started in solid; the point then stays where it
	// is. A clear path instead puts it right on its control point.
	if (m_pPlaneValid[point] && !stoppedShort)
		return;
	Vector &position = m_pPoints[point].m_vecPosition;
	const Vector &target = m_pControlPoints[point];
	if (!stoppedShort)
	{
		position = target;
		return;
	}
	// On the way to the control point where the pushed-out plane is met, no
	// farther than the whole units to it.
	Vector direction = target - m_vecOrigin;
	const float length = direction.Length();
	if (length <= 0.0f)
	{
		position = m_vecOrigin;
		return;
	}
	direction = direction * (1.0f / length);
	float distance = RayPlaneFractionPoints(m_vecOrigin, target - m_vecOrigin, m_pCollisionPlanes[point]) * length;
	const float whole = std::floor(length);
	// Written as a negated comparison so that a NaN distance also falls back to the whole length.
	// For a length of 10.7, a distance of 8.2 is kept and 10.4 becomes 10.
	if (!(distance <= whole))
		distance = whole;
	position = m_vecOrigin + direction * distance;
}

void CClothSheet::DetectCollisionOffset(int point, float offset)
{
	if (point < 0 || point >= PointCount() || point >= m_nControlPointCount)
		return;
	CTraceResult trace;
	TracePlane(point, offset, trace);
}

void CClothSheet::FinalClamp()
{
	ChooseCollisionPlanes(false);
	for (int i = 0; i < PointCount(); i++)
	{
		ClothPoint &point = m_pPoints[i];
		if (point.m_nCollisionPlane < 0)
			continue;
		const Plane &plane = m_pCollisionPlanes[point.m_nCollisionPlane];
		const float m = std::fabs(DotProduct(plane.normal, point.m_vecPosition) - plane.dist);
		if (m < PLANE_OFFSET)
			point.m_vecPosition = point.m_vecPosition - plane.normal * m;
	}
}

// ---------------------------------------------------------------------------

CIncrementalClothSheet::CIncrementalClothSheet(ClothTraceLineFunc traceLine, ClothTraceHullFunc traceHull)
	: CClothSheet(traceLine, traceHull), m_flTimeStep(0.0f), m_flSubSteps(0.0f), m_nTotalSteps(0),
	  m_nRemainingSteps(0), m_nCollisionsPerCall(0), m_nCurrentCollisionPoint(-1), m_bInitialPass(false)
{
}

void CIncrementalClothSheet::BeginSimulation(float timeStep, int steps, int subSteps, int collisionsPerCall)
{
	m_flTimeStep = timeStep;
	m_flSubSteps = static_cast<float>(subSteps);
	m_nTotalSteps = m_nRemainingSteps = steps;
	m_nCurrentCollisionPoint = 0;
	m_bInitialPass = true;
	// At least one test a call, or a pass would never reach its end and no step would follow.
	m_nCollisionsPerCall = collisionsPerCall > 0 ? collisionsPerCall : 1;
}

bool CIncrementalClothSheet::Think()
{
	if (m_nRemainingSteps <= 0)
		return false;
	if (m_nCurrentCollisionPoint >= 0)
	{
		// The planes are pushed out less on every pass: 6 units on the first
		// pass after the placing one, 0 before the last step.
		const float offset = m_nTotalSteps > 1 ? static_cast<float>(m_nRemainingSteps - 1) /
				static_cast<float>(m_nTotalSteps - 1) * PLANE_OFFSET
											   : 0.0f;
		// With 4 steps the placing pass uses the full 6 units, and the passes after it use 4, 2
		// and 0. A pass over 20 points at 8 tests a call takes three calls, the last testing 4
		// points, and the fourth call makes the step.
		for (int n = 0; n < m_nCollisionsPerCall; n++)
		{
			if (m_bInitialPass)
				DetectCollisionPlacing(m_nCurrentCollisionPoint);
			else
				DetectCollisionOffset(m_nCurrentCollisionPoint, offset);
			if (++m_nCurrentCollisionPoint >= PointCount())
			{
				m_nCurrentCollisionPoint = -1;
				m_bInitialPass = false;
				break;
			}
		}
		return false;
	}
	Simulate(m_flTimeStep, static_cast<int>(m_flSubSteps));
	m_nRemainingSteps--;
	// Starts the next detection pass, so each step works with planes traced just before it.
	m_nCurrentCollisionPoint = 0;
	if (m_nRemainingSteps == 0)
		FinalClamp();
	return true;
}
