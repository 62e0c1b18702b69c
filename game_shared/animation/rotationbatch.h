// Rotations of a pose's bones gathered to be blended or slerped four at a
// time (QuaternionBlend4, QuaternionSlerp4): each bone gets exactly what the
// one-lane function gives, with the arithmetic of four bones side by side.
#pragma once

#include "engine/studio.h"
#include "tier1/quaternion.h"

class RotationBatch
{
public:
	using Kernel = void (*)(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
		Quaternion *out);

	// Bone `bone` becomes kernel(from, to, t) (aligned or raw) when the batch runs.
	void Add(int bone, const Quaternion &from, const Quaternion &to, float t, bool align)
	{
		m_Bones[m_nCount] = bone;
		m_From[m_nCount] = from;
		m_To[m_nCount] = to;
		m_T[m_nCount] = t;
		m_Align[m_nCount] = align;
		m_nCount++;
	}

	// Writes every gathered bone's result into rotations and empties the batch.
	void Run(Kernel kernel, Quaternion *rotations)
	{
		const int count = m_nCount;
		if (count == 0)
			return;
		// The last group fills up with copies of its last entry.
		while (m_nCount % 4 != 0)
			Add(m_Bones[count - 1], m_From[count - 1], m_To[count - 1], m_T[count - 1], m_Align[count - 1]);
		for (int i = 0; i < m_nCount; i += 4)
			kernel(m_From + i, m_To + i, m_T + i, m_Align + i, m_From + i);
		for (int i = 0; i < count; i++)
			rotations[m_Bones[i]] = m_From[i];
		m_nCount = 0;
	}

private:
	static constexpr int kCapacity = MAXSTUDIOBONES + 3;
	int m_nCount = 0;
	int m_Bones[kCapacity];
	Quaternion m_From[kCapacity];
	Quaternion m_To[kCapacity];
	float m_T[kCapacity];
	bool m_Align[kCapacity];
};
