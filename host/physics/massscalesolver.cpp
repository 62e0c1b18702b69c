/*
 * Solves joints that give their two bodies different weights, by rewriting the solver rows Bullet
 * has built for them. A joint is tagged first; convertJoints then lets Bullet set up the rows,
 * rescales those of tagged joints and notes their scales by row number. When at least one row was
 * scaled it also puts SolveRow in place of Bullet's generic row function. SolveRow has no object
 * of its own, so it reaches the solver through a file-wide pointer and finds a row's scales from
 * the row's address in the joint pool.
 */
#include "host/physics/massscalesolver.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace
{
// Bullet's user type of a joint whose user pointer holds its two scales.
const int kMassScaledType = 0x4D53;

// The solver whose rows are being solved (the simulation runs on one
// thread, one world at a time).
CMassScaleSolver *g_pSolving = nullptr;

// Null for a joint without the tag. The type is tested before the pointer is read, since the
// pointer means two floats only under this tag.
const float *ScalesOf(const btTypedConstraint *constraint)
{
	if (constraint->getUserConstraintType() != kMassScaledType)
		return nullptr;
	return static_cast<const float *>(const_cast<btTypedConstraint *>(constraint)->getUserConstraintPtr());
}

// The part of a row's effective-mass sum one side gives.
btScalar SideSum(const btRigidBody &body, const btVector3 &normal, const btVector3 &relposCrossNormal)
{
	return (normal * body.getInvMass()).dot(normal) +
		   (body.getInvInertiaTensorWorld() * relposCrossNormal).dot(relposCrossNormal);
}
} // namespace

void MarkMassScaledConstraint(btTypedConstraint *constraint, const float *scales)
{
	if (scales[0] == 1.0f && scales[1] == 1.0f)
	{
		// Takes back only this file's own tag, so a user type set by other code survives. The old
		// pointer may stay, because ScalesOf does not read it without the tag.
		if (constraint->getUserConstraintType() == kMassScaledType)
			constraint->setUserConstraintType(-1);
		return;
	}
	constraint->setUserConstraintType(kMassScaledType);
	constraint->setUserConstraintPtr(const_cast<float *>(scales));
}

CMassScaleSolver::CMassScaleSolver() : m_pBulletRowSolver(m_resolveSingleConstraintRowGeneric)
{
}

void CMassScaleSolver::convertJoints(btTypedConstraint **constraints, int numConstraints,
	const btContactSolverInfo &infoGlobal)
{
	btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, infoGlobal);
	// Bullet's setup has just sized the pool, so this must follow it. Rows not touched below keep
	// 1, 1, which SolveRow reads as unscaled.
	m_RowScales.assign(static_cast<size_t>(m_tmpSolverNonContactConstraintPool.size()), btVector3(1.0f, 1.0f, 0.0f));
	bool scaled = false;
	int row = 0;
	for (int i = 0; i < numConstraints && i < m_tmpConstraintSizesPool.size(); ++i)
	{
		const int rows = m_tmpConstraintSizesPool[i].m_numConstraintRows;
		const float *scales = ScalesOf(constraints[i]);
		for (int j = 0; scales && j < rows && row + j < m_tmpSolverNonContactConstraintPool.size(); ++j)
		{
			// The row as if the sides weighed scale times their mass: each
			// side's share of the effective mass and its turn shrink by its
			// scale; the impulse aims (rhs) and softness (cfm) were made
			// with the effective mass and follow it.
			btSolverConstraint &c = m_tmpSolverNonContactConstraintPool[row + j];
			const btTypedConstraint &joint = *constraints[i];
			const btScalar sumA = SideSum(joint.getRigidBodyA(), c.m_contactNormal1, c.m_relpos1CrossNormal);
			const btScalar sumB = SideSum(joint.getRigidBodyB(), c.m_contactNormal2, c.m_relpos2CrossNormal);
			// With 0.5 from both sides and scales 2 and 1 the sum falls from 1 to 0.75, so the
			// effective mass rises from 1 to 1.33 and the ratio scales the aims by 1.33.
			const btScalar sum = sumA / scales[0] + sumB / scales[1];
			const btScalar jacobian = std::fabs(sum) > SIMD_EPSILON ? btScalar(1.0) / sum : btScalar(0.0);
			if (c.m_jacDiagABInv != btScalar(0.0))
			{
				const btScalar ratio = jacobian / c.m_jacDiagABInv;
				c.m_rhs *= ratio;
				c.m_rhsPenetration *= ratio;
				c.m_cfm *= ratio;
			}
			c.m_jacDiagABInv = jacobian;
			c.m_angularComponentA /= scales[0];
			c.m_angularComponentB /= scales[1];
			m_RowScales[static_cast<size_t>(row + j)] = btVector3(scales[0], scales[1], 0.0f);
			scaled = true;
		}
		// Counted for unscaled joints too: rows lie one after another in joint order, and a
		// skipped count would shift later joints onto wrong rows.
		row += rows;
	}
	g_pSolving = this;
	m_resolveSingleConstraintRowGeneric = scaled ? &CMassScaleSolver::SolveRow : m_pBulletRowSolver;
}

btScalar CMassScaleSolver::SolveRow(btSolverBody &bodyA, btSolverBody &bodyB, const btSolverConstraint &row)
{
	CMassScaleSolver *solver = g_pSolving;
	const btConstraintArray &pool = solver->m_tmpSolverNonContactConstraintPool;
	// Contact and friction rows (other arrays), and joints without scales:
	// Bullet's own.
	const uintptr_t at = reinterpret_cast<uintptr_t>(&row);
	// The row's place in the joint pool is worked out from its address, which gives -1 for a row
	// stored elsewhere.
	const uintptr_t begin = pool.size() > 0 ? reinterpret_cast<uintptr_t>(&pool[0]) : 0;
	const uintptr_t end = begin + sizeof(btSolverConstraint) * static_cast<uintptr_t>(pool.size());
	const ptrdiff_t index = at >= begin && at < end ? static_cast<ptrdiff_t>((at - begin) / sizeof(btSolverConstraint)) : -1;
	if (index < 0 ||
		(solver->m_RowScales[static_cast<size_t>(index)].x() == 1.0f &&
			solver->m_RowScales[static_cast<size_t>(index)].y() == 1.0f))
		return solver->m_pBulletRowSolver(bodyA, bodyB, row);

	const btVector3 &scales = solver->m_RowScales[static_cast<size_t>(index)];
	btScalar delta = row.m_rhs - btScalar(row.m_appliedImpulse) * row.m_cfm;
	const btScalar speedA = row.m_contactNormal1.dot(bodyA.internalGetDeltaLinearVelocity()) +
							row.m_relpos1CrossNormal.dot(bodyA.internalGetDeltaAngularVelocity());
	const btScalar speedB = row.m_contactNormal2.dot(bodyB.internalGetDeltaLinearVelocity()) +
							row.m_relpos2CrossNormal.dot(bodyB.internalGetDeltaAngularVelocity());
	delta -= (speedA + speedB) * row.m_jacDiagABInv;
	const btScalar total = btScalar(row.m_appliedImpulse) + delta;
	if (total < row.m_lowerLimit)
	{
		// Limits hold for the running total, not for one step: with 3 applied, a step of 4 and an
		// upper limit of 5, the step becomes 2.
		delta = row.m_lowerLimit - btScalar(row.m_appliedImpulse);
		row.m_appliedImpulse = row.m_lowerLimit;
	}
	else if (total > row.m_upperLimit)
	{
		delta = row.m_upperLimit - btScalar(row.m_appliedImpulse);
		row.m_appliedImpulse = row.m_upperLimit;
	}
	else
	{
		row.m_appliedImpulse = total;
	}
	// The linear share is divided by the scale here; the angular components were already divided
	// in convertJoints and must not be divided twice.
	bodyA.internalApplyImpulse(row.m_contactNormal1 * bodyA.internalGetInvMass() / scales.x(), row.m_angularComponentA,
		delta);
	bodyB.internalApplyImpulse(row.m_contactNormal2 * bodyB.internalGetInvMass() / scales.y(), row.m_angularComponentB,
		delta);
	return row.m_jacDiagABInv != btScalar(0.0) ? delta / row.m_jacDiagABInv : btScalar(0.0);
}
