// CFlexAnimationTrack: one facial flex controller driven by a flex animation
// event. The track names its controller and holds a curve of ramp samples
// over the event's duration (times in seconds from the event's start, values
// 0..1) that maps onto the controller's range min..max. A combo track drives
// a pair of controllers (side 0 and side 1) with the amount curve (sample
// type 0) and a balance curve (sample type 1) that shares the amount
// between the sides.
//
// The event owns its tracks; a track refers to its owner without owning it.
// The controller indices stay -1 until the animated character looks them up.
// Without an owner, or with an owner without an end time, values fall back
// to the edge and zero-fraction defaults; nothing reports an error.
#pragma once

#include "game_shared/choreography/choreoramp.h"
#include "tier1/utlvector.h"

class CChoreoEvent;

class CFlexAnimationTrack
{
public:
	enum
	{
		SAMPLE_AMOUNT = 0,
		SAMPLE_BALANCE = 1,
		NUM_SAMPLE_TYPES = 2,
	};

	explicit CFlexAnimationTrack(CChoreoEvent *owner);
	// A copy of everything but the owner, which becomes none.
	explicit CFlexAnimationTrack(const CFlexAnimationTrack *other);
	virtual ~CFlexAnimationTrack();
	CFlexAnimationTrack(const CFlexAnimationTrack &) = delete;
	CFlexAnimationTrack &operator=(const CFlexAnimationTrack &) = delete;

	// "" for a track without a name.
	const char *FlexControllerName() const { return m_pControllerName ? m_pControllerName : ""; }
	void SetFlexControllerName(const char *name);

	bool IsTrackActive() const { return m_bActive; }
	void SetTrackActive(bool active) { m_bActive = active; }
	bool IsComboType() const { return m_bCombo; }
	void SetComboType(bool combo) { m_bCombo = combo; }
	// Set by the animated character for a controller the server evaluates.
	bool IsServerSide() const { return m_bServerSide; }
	void SetServerSide(bool serverSide) { m_bServerSide = serverSide; }

	// The controller's value at curve value 0 (min) and 1 (max) for the
	// amount curve; 0 and 1 for the balance curve.
	float Min(int sampleType = SAMPLE_AMOUNT) const { return sampleType == SAMPLE_AMOUNT ? m_flMin : 0.0f; }
	float Max(int sampleType = SAMPLE_AMOUNT) const { return sampleType == SAMPLE_AMOUNT ? m_flMax : 1.0f; }
	void SetMin(float value) { m_flMin = value; }
	void SetMax(float value) { m_flMax = value; }
	// The curve value at which the controller is 0: -min / (max - min), or 0
	// when min equals max.
	float ZeroValueFraction() const;

	CChoreoEvent *Owner() const { return m_pEvent; }
	void SetOwner(CChoreoEvent *owner) { m_pEvent = owner; }

	void SetFlexControllerIndex(int side, int index);
	// The index of the side for a combo track, the side-0 index otherwise.
	int FlexControllerIndex(int side) const;

	// Edges of the amount curve.
	void SetEdgeActive(bool left, bool active) { m_Edges[left ? 0 : 1].m_bActive = active ? 1 : 0; }
	bool IsEdgeActive(bool left) const { return m_Edges[left ? 0 : 1].m_bActive != 0; }
	void SetEdgeInfo(bool left, int curveType, float zeroValue);
	void EdgeInfo(bool left, int &curveType, float &zeroValue) const;
	// The stored value when the edge is active, else 0.
	int EdgeCurveType(bool left) const;
	float EdgeZeroValue(bool left) const;
	// 0.5 for the balance curve; else the edge's value when active, else the
	// zero fraction.
	float EdgeZeroValueFor(int sampleType, bool left) const;

	// Samples of a curve.
	int NumSamples(int sampleType = SAMPLE_AMOUNT) const;
	// None outside 0..count - 1.
	CRampSample *SampleAt(int index, int sampleType = SAMPLE_AMOUNT);
	// Appended with curve type 0.
	CRampSample *AddSample(float time, float value, int sampleType = SAMPLE_AMOUNT);
	void RemoveSample(int index, int sampleType = SAMPLE_AMOUNT);
	// Both curves.
	void ClearSamples();
	// The stored sample, or a synthetic one at time 0 (index < 0) or at the
	// owner's duration (index >= count) with the edge's or the default value.
	CRampSample BoundedSampleAt(int index, bool &synthetic, int sampleType = SAMPLE_AMOUNT) const;
	// Sorts that curve by time, then trims both curves.
	void Resort(int sampleType = SAMPLE_AMOUNT);
	// Drops samples before 0 or past the owner's duration (no tolerance).
	void Trim(int sampleType = SAMPLE_AMOUNT);

	// Values at scene time: the curve mapped onto the range (amount curve).
	float ValueAt(float time, int sampleType = SAMPLE_AMOUNT) const;
	float Value(float time) const { return ValueAt(time, SAMPLE_AMOUNT); }
	// 1 for a track that is not a combo; 0.5 outside the owner's time.
	float BalanceAt(float time) const;
	// The amount of one side of a combo track, shared by the balance.
	float ValueForSide(float time, int side) const;
	// The curve itself (0..1) at seconds from the event's start.
	float EvaluateRelative(float time, int sampleType = SAMPLE_AMOUNT) const;

private:
	char *m_pControllerName;
	float m_flMin;
	float m_flMax;
	CUtlVector<CRampSample> m_Samples[NUM_SAMPLE_TYPES];
	int m_nFlexControllerIndex[2];
	CRampEdgeInfo m_Edges[2]; // left, right
	CChoreoEvent *m_pEvent;
	bool m_bActive : 1;
	bool m_bCombo : 1;
	bool m_bServerSide : 1;
};
