// Rotations of a pose's bones gathered to be blended or slerped four at a
// time (QuaternionBlend4, QuaternionSlerp4 or QuaternionSlerpMany): each bone
// gets exactly what the one-lane function gives, with the arithmetic of four
// bones side by side.
#pragma once

#include "engine/studio.h"
#include "tier1/quaternion.h"
#include "tier1/quaternionruns.h"

class RotationBatch
{
public:
	using Kernel = void (*)(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
		Quaternion *out);
	// A kernel over a whole run (a multiple of 4 entries).
	using RunKernel = void (*)(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
		Quaternion *out, int count);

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
		PadToGroups();
		for (int i = 0; i < m_nCount; i += 4)
			kernel(m_From + i, m_To + i, m_T + i, m_Align + i, m_From + i);
		Scatter(count, rotations);
	}
	void Run(RunKernel kernel, Quaternion *rotations)
	{
		const int count = m_nCount;
		if (count == 0)
			return;
		PadToGroups();
		kernel(m_From, m_To, m_T, m_Align, m_From, m_nCount);
		Scatter(count, rotations);
	}

private:
	// The last group fills up with copies of its last entry.
	void PadToGroups()
	{
		const int last = m_nCount - 1;
		while (m_nCount % 4 != 0)
			Add(m_Bones[last], m_From[last], m_To[last], m_T[last], m_Align[last]);
	}
	void Scatter(int count, Quaternion *rotations)
	{
		for (int i = 0; i < count; i++)
			rotations[m_Bones[i]] = m_From[i];
		m_nCount = 0;
	}

	static constexpr int kCapacity = MAXSTUDIOBONES + 3;
	int m_nCount = 0;
	int m_Bones[kCapacity];
	Quaternion m_From[kCapacity];
	Quaternion m_To[kCapacity];
	float m_T[kCapacity];
	bool m_Align[kCapacity];
};

// Rotations of a pose blended or slerped in place, q[b] = kernel(p[b], q[b],
// t[b]) for the bones taken: each run of neighbouring bones goes to the
// kernel straight from the pose's arrays, four at a time, and only the last
// one to three bones of a run are gathered into a batch. Each bone gets the
// one-lane function's bits either way.
class PoseRuns
{
public:
	// For a pose of `bones` bones (at most MAXSTUDIOBONES), none taken yet.
	explicit PoseRuns(int bones) : m_nBones(bones)
	{
		for (int b = 0; b < bones; b++)
			m_Taken[b] = false;
	}

	// Bone `bone` takes part with its kernel arguments. Each bone on bytes
	// of its own: no count or run end is read back from memory at every bone.
	void Add(int bone, float t, bool align)
	{
		m_T[bone] = t;
		m_Align[bone] = align;
		m_Taken[bone] = true;
		m_bAny = true;
	}

	// Calls f(start, end) for each run [start, end) of taken bones, rising.
	template <class F>
	void ForEachRun(F f) const
	{
		for (int start = 0; start < m_nBones;)
		{
			if (!m_Taken[start])
			{
				start++;
				continue;
			}
			int end = start + 1;
			while (end < m_nBones && m_Taken[end])
				end++;
			f(start, end);
			start = end;
		}
	}

	void Run(RotationBatch::RunKernel kernel, const Quaternion *p, Quaternion *q)
	{
		// Delta mixes take no bone here: nothing to walk.
		if (!m_bAny)
			return;
		RotationBatch tail;
		ForEachRun([&](int start, int end) {
			int whole = (end - start) & ~3;
			// The kernel takes two groups of four at a time where it can: a
			// run with a tail and an odd number of whole groups leaves its
			// last whole group to the batch too, to pair with the tail.
			if (whole != end - start && (whole / 4) % 2 == 1)
				whole -= 4;
			if (whole > 0)
				kernel(p + start, q + start, m_T + start, m_Align + start, q + start, whole);
			for (int b = start + whole; b < end; b++)
				tail.Add(b, p[b], q[b], m_T[b], m_Align[b]);
		});
		tail.Run(kernel, q);
	}

private:
	int m_nBones;
	bool m_bAny = false;
	bool m_Taken[MAXSTUDIOBONES];
	float m_T[MAXSTUDIOBONES];
	bool m_Align[MAXSTUDIOBONES];
};
