#include "game_shared/animation/bonesetup.h"

#include "game_shared/animation/studiomodelheader.h"

namespace
{
// s clamped to [0, 1]; a value that is not a number gives 0.
float ClampFraction(float s)
{
	if (!(s >= 0.0f))
		return 0.0f;
	return s > 1.0f ? 1.0f : s;
}
} // namespace

void SequenceBlendCoordinate(StudioModelHeader *model, const float *poseParameters,
	const StudioSequenceDesc &sequenceDesc, int sequence, int axis, float &fraction, int &column)
{
	fraction = 0.0f;
	column = 0;
	const int pose = model->PoseIndexForSequence(sequence, sequenceDesc.m_nParamIndex[axis]);
	if (pose == -1)
		return;
	const StudioPoseParamDesc parameter = model->PoseParameterAt(pose);
	const float value = poseParameters[pose];
	const int columns = sequenceDesc.m_nGroupSize[axis];

	if (sequenceDesc.m_nPoseKeyOffset != 0)
	{
		// The pose-parameter value in units placed between the columns' keys.
		const float units = parameter.m_flStart + value * (parameter.m_flEnd - parameter.m_flStart);
		float s;
		int i = 0;
		for (;;)
		{
			const float key = sequenceDesc.PoseKey(axis, i);
			s = (units - key) / (sequenceDesc.PoseKey(axis, i + 1) - key);
			if (i >= columns - 2 || s <= 1.0f)
				break;
			i++;
		}
		fraction = ClampFraction(s);
		column = i;
		return;
	}

	const float width = parameter.m_flEnd - parameter.m_flStart;
	const float a = (sequenceDesc.m_flParamStart[axis] - parameter.m_flStart) / width;
	const float b = (sequenceDesc.m_flParamEnd[axis] - parameter.m_flStart) / width;
	float s = ClampFraction((value - a) / (b - a));
	int i = 0;
	if (columns > 2)
	{
		i = static_cast<int>((columns - 1) * s);
		if (i + 1 == columns)
			i = columns - 2;
		s = (columns - 1) * s - i;
	}
	fraction = s;
	column = i;
}
