// Interpolated variables: the short history of a value that moves smoothly
// (an entity's origin and angles), recorded at each network update and read
// back every frame a fixed delay in the past, blended between the two
// samples around that moment (a three-sample spline when an older one
// exists), extrapolated for a bounded time when the history runs out.
#pragma once

#include <cstring>
#include <type_traits>

#include "tier0/dbg.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

// Type flags of a history.
#define LATCH_ANIMATION_VAR 0x1
#define LATCH_SIMULATION_VAR 0x2
#define EXCLUDE_AUTO_LATCH 0x4
#define EXCLUDE_AUTO_INTERPOLATE 0x8
#define INTERPOLATE_LINEAR_ONLY 0x10

// The interface of one history.
class IInterpolatedVar
{
public:
	virtual ~IInterpolatedVar() = default;
	virtual void BindValue(void *value, int typeFlags) = 0;
	virtual void SetDelay(float seconds) = 0;
	// Records the current value at the change time; answers whether it
	// differs from the newest sample.
	virtual bool RecordSample(float changeTime) = 0;
	// Drops all samples and seeds the history from the current value.
	virtual void ClearHistory() = 0;
	// Writes the value for (current time - delay); answers whether the value
	// will not change any more.
	virtual bool InterpolateAt(float currentTime) = 0;
	virtual int GetKindFlags() const = 0;
	// Copies the last networked value into the watched value; answers the
	// number of bytes copied.
	virtual int RestoreNetworkedValue() = 0;
	virtual void CopyHistoryFrom(IInterpolatedVar *source) = 0;
	virtual const char *GetLabel() const = 0;
	virtual void SetLabel(const char *label) = 0;
};

// Library-wide interpolation state: whether extrapolation is allowed (only
// inside a scope) and the scope's time stamp, and the latest network time
// (set at the start of each network update).
struct InterpolationContext
{
	static bool s_bAllowExtrapolation;
	static float s_flLastTimeStamp;
	static float s_flLatestNetworkTime;
	// The current time (the engine's) and the extrapolation limit; read from
	// the client's globals and "cl_extrapolate_amount".
	static float CurrentTime();
	static float ExtrapolationAmount();
};

// Saves both scope values, forbids extrapolation, restores on leaving.
class CInterpolationScope
{
public:
	CInterpolationScope()
		: m_bOldAllowExtrapolation(InterpolationContext::s_bAllowExtrapolation),
		  m_flOldTimeStamp(InterpolationContext::s_flLastTimeStamp)
	{
		InterpolationContext::s_bAllowExtrapolation = false;
	}
	~CInterpolationScope()
	{
		InterpolationContext::s_bAllowExtrapolation = m_bOldAllowExtrapolation;
		InterpolationContext::s_flLastTimeStamp = m_flOldTimeStamp;
	}
	CInterpolationScope(const CInterpolationScope &) = delete;
	CInterpolationScope &operator=(const CInterpolationScope &) = delete;

	void EnableExtrapolation(bool allow) { InterpolationContext::s_bAllowExtrapolation = allow; }
	void SetTimeStamp(float stamp) { InterpolationContext::s_flLastTimeStamp = stamp; }

private:
	bool m_bOldAllowExtrapolation;
	float m_flOldTimeStamp;
};

struct C_AnimationLayer;

// Element operations per type: vectors and floats blend linearly, angles
// spherically (or per component when the element loops).
namespace InterpolatedElement
{
Vector Blend(const Vector &a, const Vector &b, float f, bool looping);
QAngle Blend(const QAngle &a, const QAngle &b, float f, bool looping);
float Blend(float a, float b, float f, bool looping);
Vector Extend(const Vector &older, const Vector &newer, float k);
QAngle Extend(const QAngle &older, const QAngle &newer, float k);
float Extend(float older, float newer, float k);
Vector Hermite(const Vector &p0, const Vector &p1, const Vector &p2, float f);
QAngle Hermite(const QAngle &p0, const QAngle &p1, const QAngle &p2, float f);
float Hermite(float p0, float p1, float p2, float f);
// The spline of a history element; only animation layers read the looping
// flag (their cycle wraps).
template <class T>
T Hermite(const T &p0, const T &p1, const T &p2, float f, bool looping)
{
	return Hermite(p0, p1, p2, f);
}
// Animation layers (client/animation/baseanimatingoverlay.cpp): never
// extrapolated, clamped after every step.
C_AnimationLayer Blend(const C_AnimationLayer &a, const C_AnimationLayer &b, float f, bool looping);
C_AnimationLayer Extend(const C_AnimationLayer &older, const C_AnimationLayer &newer, float k);
C_AnimationLayer Hermite(const C_AnimationLayer &p0, const C_AnimationLayer &p1, const C_AnimationLayer &p2, float f,
	bool looping);
} // namespace InterpolatedElement

// What a history keeps whatever its element type: the ring of samples (the
// change times here, the values as bytes in the derived history's storage),
// the type flags, delay and label, and recording a sample. The samples live
// in a ring of slots, each a change time and the element count's values side
// by side: recording a sample (several per frame for a predicted entity)
// neither allocates nor moves the older ones. Sample i, newest first, is in
// slot m_iNewestSlot + i, wrapped. Recording is one piece of code for every
// element type: a predicted command latches a dozen histories of four types
// one after the other.
class CInterpolatedVarRing : public IInterpolatedVar
{
public:
	bool RecordSample(float changeTime) final
	{
		if (!m_pValueBytes)
			return false;
		bool changed = true;
		if (m_nSamples > 0)
			changed = !SameBytes(SampleBytes(0), m_pValueBytes, m_nValueBytes);
		// Samples not clearly older than the new one are replaced by it.
		while (m_nSamples > 0 && changeTime <= TimeOf(0) + 0.0001f)
			RemoveNewest();
		InsertNewestBytes(changeTime, m_pValueBytes);
		CopyBytes(m_pLastNetworkedBytes, m_pValueBytes, m_nValueBytes);
		m_flLastNetworkedTime = InterpolationContext::s_flLatestNetworkTime;
		// Beyond the newest three, samples older than the delay plus 2 s go.
		// The times never rise from the newest sample to the oldest unless
		// one is not a number, so the first sample from the oldest end that
		// is newer than the bound ends the search.
		const float bound = InterpolationContext::CurrentTime() - m_flDelay - 2.0f;
		for (int i = m_nSamples - 1; i >= 3; i--)
		{
			const float time = TimeOf(i);
			if (time <= bound)
				RemoveSample(i);
			else if (m_bTimesOrdered && time > bound)
				break;
		}
		return changed;
	}
	void SetDelay(float seconds) override { m_flDelay = seconds; }
	float GetDelay() const { return m_flDelay; }
	int GetKindFlags() const override { return m_fType; }
	const char *GetLabel() const override { return m_pLabel; }
	void SetLabel(const char *label) override { m_pLabel = label; }
	int GetElementCount() const { return m_nElements; }
	int GetSampleCount() const { return m_nSamples; }

protected:
	explicit CInterpolatedVarRing(const char *label) : m_pLabel(label) {}

	// Gives the ring the capacity (more slots than samples), the samples
	// in slots 0 .. count - 1; the derived history moves the values.
	virtual void GrowRing(int capacity) = 0;

	// Byte compares and copies of values; the usual sizes (a float, a
	// vector) are done inline.
	static bool SameBytes(const void *a, const void *b, int bytes)
	{
		if (bytes == 4)
			return std::memcmp(a, b, 4) == 0;
		if (bytes == 12)
			return std::memcmp(a, b, 12) == 0;
		// A history of no elements (a model without pose parameters) has
		// nothing to compare.
		return bytes == 0 || std::memcmp(a, b, static_cast<size_t>(bytes)) == 0;
	}
	static void CopyBytes(void *to, const void *from, int bytes)
	{
		if (bytes == 4)
			std::memcpy(to, from, 4);
		else if (bytes == 12)
			std::memcpy(to, from, 12);
		else if (bytes > 0)
			std::memcpy(to, from, static_cast<size_t>(bytes));
	}

	int SlotOf(int i) const
	{
		const int slot = m_iNewestSlot + i;
		const int capacity = m_SampleTimes.Count();
		return slot >= capacity ? slot - capacity : slot;
	}
	float TimeOf(int i) const { return m_SampleTimes[SlotOf(i)]; }
	unsigned char *SampleBytes(int i) const { return m_pSampleBytes + SlotOf(i) * m_nValueBytes; }

	void InsertNewestBytes(float time, const void *values)
	{
		const int capacity = m_SampleTimes.Count();
		if (m_nSamples == capacity)
			GrowRing(capacity < 4 ? 4 : capacity * 2);
		m_iNewestSlot = m_iNewestSlot == 0 ? m_SampleTimes.Count() - 1 : m_iNewestSlot - 1;
		++m_nSamples;
		m_SampleTimes[m_iNewestSlot] = time;
		if (time != time)
			m_bTimesOrdered = false;
		CopyBytes(SampleBytes(0), values, m_nValueBytes);
	}
	void RemoveNewest()
	{
		m_iNewestSlot = SlotOf(1);
		--m_nSamples;
	}
	// Removes sample i; the older ones move up by one.
	void RemoveSample(int i)
	{
		for (int k = i; k + 1 < m_nSamples; k++)
		{
			m_SampleTimes[SlotOf(k)] = TimeOf(k + 1);
			CopyBytes(SampleBytes(k), SampleBytes(k + 1), m_nValueBytes);
		}
		--m_nSamples;
	}

	// The derived history's storage as bytes, set by it whenever it moves:
	// the watched value (null until bound), the ring's values and the last
	// networked values, and the bytes of one sample's values.
	const void *m_pValueBytes = nullptr;
	unsigned char *m_pSampleBytes = nullptr;
	unsigned char *m_pLastNetworkedBytes = nullptr;
	int m_nValueBytes = 0;
	CUtlVector<float> m_SampleTimes; // one per slot of the ring
	int m_iNewestSlot = 0;
	int m_nSamples = 0;
	// No sample's time is not a number: the times never rise from the
	// newest sample to the oldest (recording replaces samples not clearly
	// older than the new one).
	bool m_bTimesOrdered = true;
	float m_flLastNetworkedTime = 0.0f;
	unsigned char m_fType = LATCH_ANIMATION_VAR;
	unsigned char m_nElements = 0;
	float m_flDelay = 0.0f;
	const char *m_pLabel;
};

// A history over elements of type T (Vector, QAngle or float).
template <class T>
class CInterpolatedVarArrayBase : public CInterpolatedVarRing
{
public:
	// The samples around a moment.
	struct SampleSearch
	{
		int m_nOldest = -1; // indices into the samples, newest first; -1 none
		int m_nOlder = -1;
		int m_nNewer = -1;
		float m_flFraction = 0.0f;
		bool m_bSpline = false;
	};

	CInterpolatedVarArrayBase(const char *label, int elementCount) : CInterpolatedVarRing(label), m_pValue(nullptr)
	{
		SetElementCount(elementCount);
	}
	CInterpolatedVarArrayBase(const CInterpolatedVarArrayBase &) = delete;
	CInterpolatedVarArrayBase &operator=(const CInterpolatedVarArrayBase &) = delete;

	void BindValue(void *value, int typeFlags) override
	{
		m_pValue = static_cast<T *>(value);
		m_pValueBytes = m_pValue;
		m_fType = static_cast<unsigned char>(typeFlags);
	}
	// Sample i, newest first.
	float GetSampleTime(int i) const { return TimeOf(i); }
	const T &GetSampleValue(int i, int element = 0) const { return ValuesOf(i)[element]; }
	T &SampleValueAt(int i, int element = 0) { return ValuesOf(i)[element]; }
	const T &GetLastNetworkedValue(int element = 0) const { return m_LastNetworked[element]; }
	void SetLooping(int element, bool looping) { m_Looping[element] = looping ? 1 : 0; }
	// Every sample's (and the last networked) value of one element, so that
	// interpolation yields it (the mouth follows the voice, not the network).
	void SetHistoryValuesForElement(int element, const T &value)
	{
		if (element < 0 || element >= m_nElements)
			return;
		for (int i = 0; i < m_nSamples; i++)
			ValuesOf(i)[element] = value;
		m_LastNetworked[element] = value;
	}

	// Frees and reallocates the last-networked values and looping flags,
	// both zeroed. Samples already recorded keep their leading elements;
	// elements they never had read as zero.
	void SetElementCount(int count)
	{
		const int old = m_nElements;
		m_nElements = static_cast<unsigned char>(count);
		if (m_nElements != old && !m_SampleTimes.IsEmpty())
			Relayout(m_SampleTimes.Count(), old);
		m_LastNetworked.SetCount(count);
		m_Looping.SetCount(count);
		for (int i = 0; i < count; i++)
		{
			m_LastNetworked[i] = T();
			m_Looping[i] = 0;
		}
		SetStorageViews();
	}

	void ClearHistory() override
	{
		m_nSamples = 0;
		m_bTimesOrdered = true;
		if (!m_pValue)
			return;
		const float now = InterpolationContext::CurrentTime();
		for (int i = 0; i < 3; i++)
			InsertNewest(now, m_pValue);
		for (int i = 0; i < m_nElements; i++)
			m_LastNetworked[i] = m_pValue[i];
	}

	int RestoreNetworkedValue() override
	{
		if (!m_pValue)
			return 0;
		for (int i = 0; i < m_nElements; i++)
			m_pValue[i] = m_LastNetworked[i];
		return static_cast<int>(sizeof(T)) * m_nElements;
	}

	void CopyHistoryFrom(IInterpolatedVar *source) override
	{
		CInterpolatedVarArrayBase<T> *other = dynamic_cast<CInterpolatedVarArrayBase<T> *>(source);
		if (!other || other->m_nElements != m_nElements)
			return;
		for (int i = 0; i < m_nElements; i++)
		{
			m_LastNetworked[i] = other->m_LastNetworked[i];
			m_Looping[i] = other->m_Looping[i];
		}
		m_flLastNetworkedTime = other->m_flLastNetworkedTime;
		m_nSamples = 0;
		m_bTimesOrdered = true;
		for (int i = other->m_nSamples - 1; i >= 0; i--)
			InsertNewest(other->TimeOf(i), other->ValuesOf(i));
	}

	// Finds the samples around (current time - delay); settled, when given,
	// tells whether the value will not change any more.
	bool FindSamplesAround(float currentTime, SampleSearch &search, bool *settled) const
	{
		search = SampleSearch();
		if (settled)
			*settled = false;
		const float target = currentTime - m_flDelay;
		bool visited = false;
		for (int i = 0; i < m_nSamples; i++)
		{
			const float sampleTime = TimeOf(i);
			// A sample with time 0 ends the history.
			if (sampleTime == 0.0f)
				break;
			visited = true;
			search.m_nOlder = i;
			if (sampleTime > target)
			{
				search.m_nNewer = i;
				continue;
			}
			if (search.m_nNewer < 0)
			{
				// Past the newest sample.
				search.m_nNewer = i;
				if (settled)
					*settled = true;
				return true;
			}
			const float newerTime = TimeOf(search.m_nNewer);
			if (newerTime - sampleTime <= 0.0001f)
			{
				search.m_flFraction = 0.0f;
				return true;
			}
			float fraction = (target - sampleTime) / (newerTime - sampleTime);
			search.m_flFraction = fraction < 2.0f ? fraction : 2.0f;
			if (!(m_fType & INTERPOLATE_LINEAR_ONLY) && i + 1 < m_nSamples)
			{
				search.m_nOldest = i + 1;
				search.m_bSpline = sampleTime - TimeOf(i + 1) > 0.0001f;
			}
			if (settled && search.m_nNewer == 0)
			{
				const T *newer = ValuesOf(search.m_nNewer);
				bool same = SameValues(ValuesOf(i), newer);
				if (search.m_bSpline)
					same = same && SameValues(ValuesOf(search.m_nOldest), newer);
				*settled = same;
			}
			return true;
		}
		if (search.m_nNewer >= 0)
		{
			search.m_nOlder = search.m_nNewer;
			return true;
		}
		search.m_nNewer = search.m_nOlder;
		return visited;
	}

	bool InterpolateAt(float currentTime) override
	{
		if (!m_pValue)
			return false;
		SampleSearch search;
		bool settled = false;
		if (!FindSamplesAround(currentTime, search, &settled))
			return settled;
		const float target = currentTime - m_flDelay;
		if (search.m_bSpline)
			SplineSamples(search.m_nOldest, search.m_nOlder, search.m_nNewer, search.m_flFraction);
		else if (search.m_nOlder == search.m_nNewer)
		{
			const int next = search.m_nNewer + 1;
			if (InterpolationContext::s_bAllowExtrapolation && next < m_nSamples && TimeOf(next) != 0.0f &&
				m_flDelay > 0.000001f && InterpolationContext::s_flLastTimeStamp <= m_flLastNetworkedTime)
				ExtendSamples(next, search.m_nNewer, target, InterpolationContext::ExtrapolationAmount());
			else
				CopyValues(search.m_nNewer);
		}
		else
		{
			const T *older = ValuesOf(search.m_nOlder);
			const T *newer = ValuesOf(search.m_nNewer);
			for (int i = 0; i < m_nElements; i++)
				m_pValue[i] = InterpolatedElement::Blend(older[i], newer[i], search.m_flFraction, m_Looping[i] != 0);
		}
		DropSamplesBefore(target - 0.05f);
		return settled;
	}

	// The rate of change between two samples (zero for the same sample or
	// samples less than 0.0001 s apart).
	void GetLinearRate(int olderIndex, int newerIndex, T *out) const
	{
		const T *older = ValuesOf(olderIndex);
		const T *newer = ValuesOf(newerIndex);
		const float span = TimeOf(newerIndex) - TimeOf(olderIndex);
		for (int i = 0; i < m_nElements; i++)
		{
			if (olderIndex == newerIndex || span < 0.0001f)
				out[i] = T();
			else
				out[i] = (newer[i] - older[i]) * (1.0f / span);
		}
	}

	// The rate of change at (current time - delay), vector and float
	// histories: along the spline's two spans blended by the fraction, the
	// last span's rate while extrapolating (fading out over the second
	// extrapolation limit), else the linear rate of the two samples around
	// the moment. False, leaving out as it is, with no samples.
	bool GetSmoothedRate(T *out, float currentTime) const
	{
		SampleSearch search;
		if (!FindSamplesAround(currentTime, search, nullptr))
			return false;
		const T *older = ValuesOf(search.m_nOlder);
		const T *newer = ValuesOf(search.m_nNewer);
		const float olderTime = TimeOf(search.m_nOlder);
		const float newerTime = TimeOf(search.m_nNewer);
		if (search.m_bSpline)
		{
			const T *oldest = ValuesOf(search.m_nOldest);
			const float d = newerTime - olderTime;
			const float e = olderTime - TimeOf(search.m_nOldest);
			const bool realign = (d - e > 0.0001f || e - d > 0.0001f) && e > 0.0001f;
			const float span0 = realign ? d : e;
			for (int i = 0; i < m_nElements; i++)
			{
				T p0 = oldest[i];
				if (realign)
					p0 = InterpolatedElement::Blend(oldest[i], older[i], 1.0f - d / e, false);
				const T v1 = (older[i] - p0) * (1.0f / span0);
				const T v2 = (newer[i] - older[i]) * (1.0f / d);
				out[i] = v1 + (v2 - v1) * search.m_flFraction;
			}
			return true;
		}
		const int next = search.m_nNewer + 1;
		const float target = currentTime - m_flDelay;
		if (search.m_nOlder == search.m_nNewer && InterpolationContext::s_bAllowExtrapolation && next < m_nSamples &&
			TimeOf(next) != 0.0f && m_flDelay > 0.000001f && target >= InterpolationContext::s_flLastTimeStamp)
		{
			GetLinearRate(next, search.m_nNewer, out);
			const float limit = InterpolationContext::ExtrapolationAmount();
			float f = target - newerTime;
			f = f < 0.0f ? 0.0f : (f > 2.0f * limit ? 2.0f * limit : f);
			if (f > limit && limit > 0.0f)
			{
				for (int i = 0; i < m_nElements; i++)
					out[i] = out[i] * (1.0f - (f - limit) / limit);
			}
			return true;
		}
		GetLinearRate(search.m_nOlder, search.m_nNewer, out);
		return true;
	}

	// The samples of a vector history, newest first, on the console: each
	// with its time, value and the speed from the sample listed before it,
	// between two lines of dashes.
	void PrintHistory() const
	{
		static const char kDashes[] = "--------------------------------------------------\n";
		Msg("%s", kDashes);
		for (int i = 0; i < m_nSamples && m_nElements > 0; i++)
		{
			const float time = TimeOf(i);
			const T &value = ValuesOf(i)[0];
			float speed = 0.0f;
			if (i > 0)
			{
				const float dt = time - TimeOf(i - 1);
				if (dt != 0.0f)
					speed = (value - ValuesOf(i - 1)[0]).Length() / dt;
			}
			Msg("%6.6f: (%.2f %.2f %.2f), vel: %.2f\n", time, value.x, value.y, value.z, speed);
		}
		Msg("%s", kDashes);
	}

private:
	static_assert(std::is_trivially_copyable_v<T>, "a history's values are copied and compared as bytes");

	bool SameValues(const T *a, const T *b) const
	{
		return SameBytes(a, b, static_cast<int>(sizeof(T)) * m_nElements);
	}
	void SetStorageViews()
	{
		m_pSampleBytes = reinterpret_cast<unsigned char *>(m_SampleValues.Base());
		m_pLastNetworkedBytes = reinterpret_cast<unsigned char *>(m_LastNetworked.Base());
		m_nValueBytes = static_cast<int>(sizeof(T)) * m_nElements;
	}
	void GrowRing(int capacity) override { Relayout(capacity, m_nElements); }
	const T *ValuesOf(int i) const { return m_SampleValues.Base() + SlotOf(i) * m_nElements; }
	T *ValuesOf(int i) { return m_SampleValues.Base() + SlotOf(i) * m_nElements; }

	// Gives the ring the capacity, its samples in slots 0 .. count - 1;
	// each keeps its first elements of oldElements (the rest zeroed).
	void Relayout(int capacity, int oldElements)
	{
		CUtlVector<float> times;
		CUtlVector<T> values;
		times.SetCount(capacity);
		values.SetCount(capacity * m_nElements);
		const int kept = oldElements < m_nElements ? oldElements : m_nElements;
		const int oldCapacity = m_SampleTimes.Count();
		for (int i = 0; i < m_nSamples; i++)
		{
			int slot = m_iNewestSlot + i;
			if (slot >= oldCapacity)
				slot -= oldCapacity;
			times[i] = m_SampleTimes[slot];
			const T *from = m_SampleValues.Base() + slot * oldElements;
			T *to = values.Base() + i * m_nElements;
			for (int k = 0; k < m_nElements; k++)
				to[k] = k < kept ? from[k] : T();
		}
		m_SampleTimes.Swap(times);
		m_SampleValues.Swap(values);
		m_iNewestSlot = 0;
		SetStorageViews();
	}
	void InsertNewest(float time, const T *values) { InsertNewestBytes(time, values); }
	void CopyValues(int sample)
	{
		const T *values = ValuesOf(sample);
		for (int i = 0; i < m_nElements; i++)
			m_pValue[i] = values[i];
	}
	void ExtendSamples(int olderIndex, int newerIndex, float target, float limit)
	{
		const float olderTime = TimeOf(olderIndex);
		const float newerTime = TimeOf(newerIndex);
		if (newerTime - olderTime < 0.001f || newerTime >= target)
		{
			CopyValues(newerIndex);
			return;
		}
		float t = target - newerTime;
		if (t > limit)
			t = limit;
		const float k = 1.0f + t / (newerTime - olderTime);
		const T *older = ValuesOf(olderIndex);
		const T *newer = ValuesOf(newerIndex);
		for (int i = 0; i < m_nElements; i++)
			m_pValue[i] = InterpolatedElement::Extend(older[i], newer[i], k);
	}
	void SplineSamples(int oldestIndex, int olderIndex, int newerIndex, float f)
	{
		const float d = TimeOf(newerIndex) - TimeOf(olderIndex);
		const float e = TimeOf(olderIndex) - TimeOf(oldestIndex);
		const bool realign = (d - e > 0.0001f || e - d > 0.0001f) && e > 0.0001f;
		const T *oldest = ValuesOf(oldestIndex);
		const T *older = ValuesOf(olderIndex);
		const T *newer = ValuesOf(newerIndex);
		for (int i = 0; i < m_nElements; i++)
		{
			T p0 = oldest[i];
			if (realign)
				p0 = InterpolatedElement::Blend(oldest[i], older[i], 1.0f - d / e, false);
			m_pValue[i] = InterpolatedElement::Hermite(p0, older[i], newer[i], f, m_Looping[i] != 0);
		}
	}
	// Keeps the first sample older than the bound and the two after it.
	void DropSamplesBefore(float bound)
	{
		for (int i = 0; i < m_nSamples; i++)
		{
			if (TimeOf(i) < bound)
			{
				if (m_nSamples > i + 3)
					m_nSamples = i + 3;
				return;
			}
		}
	}

	T *m_pValue;
	CUtlVector<T> m_SampleValues; // m_nElements per slot
	CUtlVector<T> m_LastNetworked;
	CUtlVector<unsigned char> m_Looping;
};

template <class T, int COUNT>
class CInterpolatedVarArray : public CInterpolatedVarArrayBase<T>
{
public:
	explicit CInterpolatedVarArray(const char *label = nullptr) : CInterpolatedVarArrayBase<T>(label, COUNT) {}
};

template <class T>
class CInterpolatedVar : public CInterpolatedVarArrayBase<T>
{
public:
	explicit CInterpolatedVar(const char *label = nullptr) : CInterpolatedVarArrayBase<T>(label, 1) {}
};
