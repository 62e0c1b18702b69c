// The host's constraint solver: Bullet's sequential-impulse solver, with the
// per-side mass scales of joints.
//
// A joint weighs each of its two objects by a mass scale (1: as they are):
// in that joint's solve an object of scale s counts as s times heavier, so
// the joint moves it 1/s as much and moves the other side the more. Other
// joints and contacts see the objects as they are. A joint takes part by
// MarkMassScaledConstraint, which points Bullet's joint at the two scales
// its owner keeps (they must live as long as the joint); a joint whose
// scales are both 1 is solved by Bullet alone.
#pragma once

#include <vector>

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

class btTypedConstraint;

// Marks the joint as weighed by the two scales (side 0 the reference
// object, side 1 the attached one), or clears the mark when both are 1.
void MarkMassScaledConstraint(btTypedConstraint *constraint, const float *scales);

class CMassScaleSolver final : public btSequentialImpulseConstraintSolver
{
public:
	CMassScaleSolver();

protected:
	void convertJoints(btTypedConstraint **constraints, int numConstraints,
		const btContactSolverInfo &infoGlobal) override;

private:
	static btScalar SolveRow(btSolverBody &bodyA, btSolverBody &bodyB, const btSolverConstraint &row);

	btSingleConstraintRowSolver m_pBulletRowSolver;
	// The scales of each joint row of this solve (1, 1 for unscaled joints).
	std::vector<btVector3> m_RowScales;
};
