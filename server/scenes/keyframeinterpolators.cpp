/*
 * Interpolates positions and rotations between keys, and reshapes time through a choice of curves.
 * The linear and Catmull-Rom interpolators are shared objects without keys of their own: their
 * positions, like the rotations, go into one table for the whole module, so a caller must set its
 * keys and interpolate before another user writes the same slots. A rope is allocated per request
 * and keeps its own two ends. It simulates a hanging chain when a position is asked for after a
 * change, then reads points off the settled nodes.
 */
#include "server/scenes/keyframeinterpolators.h"

#include <cmath>
#include <cstdlib>

#include "tier1/splines.h"
#include "tier1/strtools.h"

namespace
{
struct InterpolationKey
{
	Vector m_vecPosition;
	Quaternion m_qRotation;
};

const int KEYFRAME_KEY_COUNT = KEYFRAME_KEY_HIGHEST - KEYFRAME_KEY_LOWEST + 1;

// The shared key table, indexed by key - KEYFRAME_KEY_LOWEST.
InterpolationKey InterpolationKeys[KEYFRAME_KEY_COUNT];

inline bool ValidKey(int key)
{
	return key >= KEYFRAME_KEY_LOWEST && key <= KEYFRAME_KEY_HIGHEST;
}

// Does no check itself: callers test ValidKey first or pass fixed keys. The offset is needed
// because keys can be negative, as the spline's -1 is.
inline InterpolationKey &Key(int key)
{
	return InterpolationKeys[key - KEYFRAME_KEY_LOWEST];
}

const float ROPE_GRAVITY = -1500.0f;
const float ROPE_SETTLE_TIME = 5.0f;
const float ROPE_SLACK_BASE = 100.0f;
// So far from real positions that the first SetKeyPosition counts as a change.
const float ROPE_KEY_UNSET = 1e24f;

CPositionInterpolator_Linear g_LinearInterpolator;
CPositionInterpolator_CatmullRom g_CatmullRomInterpolator;

struct TimeModifier
{
	const char *name;
	double (*curve)(double t);
};

double TimeLinear(double t)
{
	return t;
}

// Starts and ends slowly: 0 gives 0, 0.25 about 0.146, 0.5 gives 0.5 and 1 gives 1.
double TimeCosine(double t)
{
	return 0.5 + 0.5 * cos((t + 1.0) * 3.14159265358979323846);
}

double TimeSquared(double t)
{
	return t * t;
}

const TimeModifier g_TimeModifiers[] = {
	{"Linear", TimeLinear},
	{"Accel/Deaccel (cosine)", TimeCosine},
	{"Accel (time*time)", TimeSquared},
};
const int TIME_MODIFIER_COUNT = sizeof(g_TimeModifiers) / sizeof(g_TimeModifiers[0]);
}  // namespace

// ---------------------------------------------------------------------------
// Linear

void CPositionInterpolator_Linear::Release()
{
}

void CPositionInterpolator_Linear::GetDetails(const char *&name, int &lowestKey, int &highestKey)
{
	name = "Linear";
	lowestKey = 0;
	highestKey = 1;
}

void CPositionInterpolator_Linear::SetKeyPosition(int key, const Vector &position)
{
	if (ValidKey(key))
		Key(key).m_vecPosition = position;
}

void CPositionInterpolator_Linear::InterpolatePosition(float t, Vector &position)
{
	const Vector &from = Key(0).m_vecPosition;
	const Vector &to = Key(1).m_vecPosition;
	position = from + (to - from) * t;
}

bool CPositionInterpolator_Linear::ProcessKey(const char *name, const char *value)
{
	return false;
}

// ---------------------------------------------------------------------------
// Catmull-Rom

void CPositionInterpolator_CatmullRom::Release()
{
}

void CPositionInterpolator_CatmullRom::GetDetails(const char *&name, int &lowestKey, int &highestKey)
{
	name = "Catmull-Rom Spline";
	lowestKey = -1;
	highestKey = 2;
}

void CPositionInterpolator_CatmullRom::SetKeyPosition(int key, const Vector &position)
{
	if (ValidKey(key))
		Key(key).m_vecPosition = position;
}

void CPositionInterpolator_CatmullRom::InterpolatePosition(float t, Vector &position)
{
	// The curve runs from key 0 to key 1; keys -1 and 2 only shape its slope there, yet all four
	// must be set.
	CatmullRomSpline(Key(-1).m_vecPosition, Key(0).m_vecPosition, Key(1).m_vecPosition, Key(2).m_vecPosition, t,
					 position);
}

bool CPositionInterpolator_CatmullRom::ProcessKey(const char *name, const char *value)
{
	return false;
}

// ---------------------------------------------------------------------------
// Rope

void CRopeDelegate::ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index, Vector &acceleration)
{
	acceleration.Init(0.0f, 0.0f, ROPE_GRAVITY);
}

// Puts both ends back on the rope's keys, so that the simulation moves only the nodes between
// them.
void CRopeDelegate::SatisfyConstraints(SimplePhysicsNode *nodes, int count)
{
	if (count < 2)
		return;
	nodes[0].m_vecPos = m_pRope->StartPosition();
	nodes[count - 1].m_vecPos = m_pRope->EndPosition();
}

CPositionInterpolator_Rope::CPositionInterpolator_Rope()
	: m_Delegate(this),
	  m_vecStart(ROPE_KEY_UNSET, ROPE_KEY_UNSET, ROPE_KEY_UNSET),
	  m_vecEnd(ROPE_KEY_UNSET, ROPE_KEY_UNSET, ROPE_KEY_UNSET),
	  m_flSlack(0.0f),
	  m_bChange(false),
	  m_nSegments(5)
{
}

// The rope deletes itself, being allocated per request; the shared interpolators have nothing to
// free.
void CPositionInterpolator_Rope::Release()
{
	delete this;
}

void CPositionInterpolator_Rope::GetDetails(const char *&name, int &lowestKey, int &highestKey)
{
	name = "Rope";
	lowestKey = 0;
	highestKey = 1;
}

void CPositionInterpolator_Rope::SetKeyPosition(int key, const Vector &position)
{
	Vector *target;
	if (key == 0)
		target = &m_vecStart;
	else if (key == 1)
		target = &m_vecEnd;
	else
		return;
	if (*target != position)
	{
		*target = position;
		m_bChange = true;
	}
}

bool CPositionInterpolator_Rope::ProcessKey(const char *name, const char *value)
{
	if (!name)
		return false;
	if (!value)
		value = "";
	if (!V_CompareNoCase(name, "Slack"))
	{
		// 100 means no slack: "140" adds 40 units to the rope's length and "80" takes 20 away.
		m_flSlack = static_cast<float>(strtod(value, nullptr)) - ROPE_SLACK_BASE;
		m_bChange = true;
		return true;
	}
	if (!V_CompareNoCase(name, "Type"))
	{
		// m_nSegments counts nodes, so type 0 gives 10 nodes joined by 9 springs. Text without a
		// number reads as 0.
		const long type = strtol(value, nullptr, 10);
		if (type == 0)
			m_nSegments = 10;
		else if (type == 1)
			m_nSegments = 4;
		else
			m_nSegments = 2;
		m_bChange = true;
		return true;
	}
	return false;
}

// Each node starts at rest at the start key; the end constraint then draws the last node to its
// place while five seconds are simulated in one go.
void CPositionInterpolator_Rope::Settle()
{
	m_RopePhysics.ResizeChain(m_nSegments);
	SimplePhysicsNode *nodes = m_RopePhysics.GetNodes();
	for (int i = 0; i < m_nSegments; ++i)
	{
		nodes[i].m_vecPos = m_vecStart;
		nodes[i].m_vecPrevPos = m_vecStart;
	}
	m_RopePhysics.ResetClock();
	// With ends 300 units apart, a slack of 40 and 5 nodes, each of the 4 springs is 85 units
	// long.
	const float springLength = ((m_vecEnd - m_vecStart).Length() + m_flSlack) / static_cast<float>(m_nSegments - 1);
	m_RopePhysics.Prepare(springLength, &m_Delegate);
	m_RopePhysics.Advance(ROPE_SETTLE_TIME);
	m_bChange = false;
}

void CPositionInterpolator_Rope::InterpolatePosition(float t, Vector &position)
{
	if (m_bChange)
		Settle();

	// t outside [0, 1] (or not a number) is held at the ends of the rope.
	if (!(t > 0.0f))
		t = 0.0f;
	else if (t > 1.0f)
		t = 1.0f;

	const SimplePhysicsNode *nodes = m_RopePhysics.GetNodes();
	const int last = m_nSegments - 1;
	// With 5 nodes and t = 0.6, along is 2.4: the point lies 0.4 of the way from node 2 to node 3.
	const float along = static_cast<float>(last) * t;
	const int node = static_cast<int>(along);
	// At t = 1 there is no node after this one to blend with.
	if (node >= last)
	{
		position = nodes[last].m_vecSmoothPos;
		return;
	}
	const Vector &from = nodes[node].m_vecSmoothPos;
	const Vector &to = nodes[node + 1].m_vecSmoothPos;
	position = from + (to - from) * (along - static_cast<float>(node));
}

// ---------------------------------------------------------------------------
// Module functions

int GetPositionInterpolatorCount()
{
	return 3;
}

// Indices 0 and below give the shared linear object and 1 the shared spline, while 2 and above
// allocate a new rope each time, which the caller must end with Release.
IPositionInterpolator *GetPositionInterpolator(int index)
{
	if (index <= 0)
		return &g_LinearInterpolator;
	if (index == 1)
		return &g_CatmullRomInterpolator;
	return new CPositionInterpolator_Rope;
}

bool SetKeyRotation(int index, const Quaternion &rotation)
{
	if (!ValidKey(index))
		return false;
	Key(index).m_qRotation = rotation;
	return true;
}

int GetRotationInterpolatorCount()
{
	return 1;
}

bool GetRotationInterpolatorDetails(int index, const char **name, int *lowestKey, int *highestKey)
{
	if (index != 0)
		return false;
	if (name)
		*name = "Linear";
	if (lowestKey)
		*lowestKey = 0;
	if (highestKey)
		*highestKey = 1;
	return true;
}

bool InterpolateRotation(float t, int index, Quaternion &rotation)
{
	if (t < 0.0f || t > 1.0f)
		return false;
	if (index < 0 || index >= GetRotationInterpolatorCount())
		return false;
	QuaternionSlerp(Key(0).m_qRotation, Key(1).m_qRotation, t, rotation);
	return true;
}

int GetTimeModifierCount()
{
	return TIME_MODIFIER_COUNT;
}

bool GetTimeModifierDetails(int index, const char **name)
{
	if (index < 0 || index >= TIME_MODIFIER_COUNT)
		return false;
	if (name)
		*name = g_TimeModifiers[index].name;
	return true;
}

// t is not limited to 0 to 1; an index out of range leaves value untouched.
bool CalculateTimeModifier(float t, int index, float &value)
{
	if (index < 0 || index >= TIME_MODIFIER_COUNT)
		return false;
	value = static_cast<float>(g_TimeModifiers[index].curve(t));
	return true;
}
