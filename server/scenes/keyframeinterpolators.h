// Keyframe interpolation: one shared table of seven keys (indices -3 to 3,
// each a position and a rotation), the position interpolators that read it
// (linear, Catmull-Rom) or keep their own keys (a simulated rope), the
// rotation interpolator and the time modifiers, all obtained by index.
//
// The key table is one store for the whole library: the users set the keys
// they need and then interpolate, as one uninterrupted sequence.
#pragma once

#include "game_shared/physics/ropephysics.h"
#include "tier1/quaternion.h"
#include "tier1/vector.h"

// Key indices run from KEYFRAME_KEY_LOWEST to KEYFRAME_KEY_HIGHEST.
#define KEYFRAME_KEY_LOWEST -3
#define KEYFRAME_KEY_HIGHEST 3

class IPositionInterpolator
{
public:
	// Done with the interpolator (frees those created per request).
	virtual void Release() = 0;
	// Its name and the range of key indices it reads.
	virtual void GetDetails(const char *&name, int &lowestKey, int &highestKey) = 0;
	virtual void SetKeyPosition(int key, const Vector &position) = 0;
	// The position at t (0 at key 0, 1 at key 1).
	virtual void InterpolatePosition(float t, Vector &position) = 0;
	// A setting by name; false for names the interpolator does not know.
	virtual bool ProcessKey(const char *name, const char *value) = 0;

protected:
	~IPositionInterpolator() = default;
};

// Key 0 + t (key 1 - key 0), from the shared table.
class CPositionInterpolator_Linear final : public IPositionInterpolator
{
public:
	void Release() override;
	void GetDetails(const char *&name, int &lowestKey, int &highestKey) override;
	void SetKeyPosition(int key, const Vector &position) override;
	void InterpolatePosition(float t, Vector &position) override;
	bool ProcessKey(const char *name, const char *value) override;
};

// The Catmull-Rom spline through keys -1 to 2 of the shared table.
class CPositionInterpolator_CatmullRom final : public IPositionInterpolator
{
public:
	void Release() override;
	void GetDetails(const char *&name, int &lowestKey, int &highestKey) override;
	void SetKeyPosition(int key, const Vector &position) override;
	void InterpolatePosition(float t, Vector &position) override;
	bool ProcessKey(const char *name, const char *value) override;
};

class CPositionInterpolator_Rope;

// Gravity on every node and both ends of the rope held at its two keys.
class CRopeDelegate : public CSimplePhysics::IHelper
{
public:
	explicit CRopeDelegate(CPositionInterpolator_Rope *rope) : m_pRope(rope) {}

	void ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index, Vector &acceleration) override;
	void SatisfyConstraints(SimplePhysicsNode *nodes, int count) override;

private:
	CPositionInterpolator_Rope *m_pRope;
};

// A rope hung between its own two keys (0 and 1), settled by simulation
// whenever a key or setting changed. Settings: "Slack" (the value - 100 is
// added to the straight length) and "Type" (0: 10 nodes, 1: 4, else 2).
class CPositionInterpolator_Rope final : public IPositionInterpolator
{
public:
	CPositionInterpolator_Rope();

	void Release() override;
	void GetDetails(const char *&name, int &lowestKey, int &highestKey) override;
	void SetKeyPosition(int key, const Vector &position) override;
	void InterpolatePosition(float t, Vector &position) override;
	bool ProcessKey(const char *name, const char *value) override;

	const Vector &StartPosition() const { return m_vecStart; }
	const Vector &EndPosition() const { return m_vecEnd; }

private:
	~CPositionInterpolator_Rope() = default;
	// Lays the nodes at the start and lets the rope hang for five seconds.
	void Settle();

	CRopePhysics<10> m_RopePhysics;
	CRopeDelegate m_Delegate;
	Vector m_vecStart;
	Vector m_vecEnd;
	float m_flSlack;
	bool m_bChange;   // a key or setting changed since the rope last settled
	int m_nSegments;  // nodes in use
};

int GetPositionInterpolatorCount();
// Index clamped into 0-2: the shared linear and Catmull-Rom interpolators, or a
// new rope interpolator that the caller releases.
IPositionInterpolator *GetPositionInterpolator(int index);

// Stores a key's rotation; false for an index outside -3 to 3.
bool SetKeyRotation(int index, const Quaternion &rotation);

int GetRotationInterpolatorCount();
// Only index 0 exists: "Linear", keys 0 to 1. Each output is optional.
bool GetRotationInterpolatorDetails(int index, const char **name, int *lowestKey, int *highestKey);
// The rotation at t between keys 0 and 1 (spherical); false for t outside
// [0, 1] or an unknown index.
bool InterpolateRotation(float t, int index, Quaternion &rotation);

int GetTimeModifierCount();
// The modifier's name; false for an index outside 0-2. The output is optional.
bool GetTimeModifierDetails(int index, const char **name);
// The modifier's curve at t (t is not clamped): t, the cosine ease in and out,
// or t^2. False for an index outside 0-2.
bool CalculateTimeModifier(float t, int index, float &value);
