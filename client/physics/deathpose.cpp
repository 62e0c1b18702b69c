/*
 * Sets up a model's bones for a requested time, then leaves it set up again for later use. The
 * model's own state is borrowed for the work: interpolation moves it, the death pose replaces its
 * sequence and cycle, and both are undone before the last setup.
 */
#include "client/physics/deathpose.h"

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "engine/edict.h"
#include "game_shared/animation/studiomodelheader.h"

bool SetupBonesWithDeathPose(C_BaseAnimating *model, Matrix3x4 *out, float time, int deathPose, int deathFrame)
{
	model->ExpireBoneCache();
	const Vector before = model->GetAbsoluteOrigin();
	model->MarkAllHistoriesChanged();
	model->InterpolateForTime(time);

	if (deathPose == -1)
	{
		model->SetupBones(out, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, time);
		model->ExpireBoneCache();
		return model->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, time);
	}

	const Vector interpolated = model->GetAbsoluteOrigin();
	Vector direction = interpolated - before;
	const float length = direction.Length();
	if (length > 0.0f)
		direction = direction * (1.0f / length);
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	// A move of 10 units with a frame time of 0.015 puts the pose 1.5 units ahead. A model that
	// did not move keeps a zero direction, so it stays at the interpolated origin.
	const Vector ahead = interpolated + direction * (length * length * frameTime);

	const int sequence = model->GetSequence();
	const float cycle = model->GetCycle();
	model->SetEffectFlags(model->GetEffectFlags() | EF_NOINTERP);
	model->AssignSequence(deathPose);
	model->AssignCycle(static_cast<float>(deathFrame) * (1.0f / 6.0f));

	model->SetAbsoluteOrigin(ahead);
	model->SetupBones(out, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, time);
	model->SetAbsoluteOrigin(interpolated);

	// The bones cached for the death pose must go first, or the setup below could reuse them.
	model->ExpireBoneCache();
	model->AssignSequence(sequence);
	model->AssignCycle(cycle);
	const float now = gpGlobals ? gpGlobals->m_flCurTime : time;
	model->InterpolateForTime(now);
	const bool done = model->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, now);
	model->SetEffectFlags(model->GetEffectFlags() & ~EF_NOINTERP);
	return done;
}
