// Tags: named points inside a choreography event, placed as a fraction (0 to
// 1) of the event's duration. Relative tags mark the points of a speech event
// that other events tie themselves to; timing tags carry a locked flag; the
// absolute tags of a gesture come in two lists ("playback_time": where each
// tag falls during the event's playback, "shifted_time": where it lies in the
// gesture's own sequence), between which the event maps its playback.
//
// Tags are held by value in their event's lists; a copy is a full copy
// (name, fraction, flags, owner). The owner is not owned.
#pragma once

class CChoreoEvent;

// The two absolute-tag lists.
enum AbsTagType
{
	PLAYBACK = 0, // "playback_time"
	SHIFTED,      // "shifted_time"
	NUM_ABS_TAG_TYPES,
};

// "playback_time", "shifted_time", or "AbsTagType(unknown)" for other values.
const char *AbsTagTypeName(int type);
// 0 or 1 for those names (letter case ignored), -1 for any other text.
int AbsTagTypeFromName(const char *name);

class CEventRelativeTag
{
public:
	CEventRelativeTag(CChoreoEvent *owner, const char *name, float fraction);
	CEventRelativeTag(const CEventRelativeTag &other);
	CEventRelativeTag &operator=(const CEventRelativeTag &other);
	virtual ~CEventRelativeTag();

	virtual const char *ClassName() const { return "CEventRelativeTag"; }

	const char *Name() const { return m_pName; }
	float Fraction() const { return m_flFraction; }
	void SetFraction(float fraction) { m_flFraction = fraction; }
	CChoreoEvent *Owner() const { return m_pOwner; }
	void SetOwner(CChoreoEvent *owner) { m_pOwner = owner; }
	// The tag's time in the scene: owner start + fraction x owner duration
	// (0 for an owner without end time); 0 without an owner.
	float StartTime() const;

private:
	char *m_pName;
	float m_flFraction;
	CChoreoEvent *m_pOwner;
};

class CFlexTimingTag : public CEventRelativeTag
{
public:
	CFlexTimingTag(CChoreoEvent *owner, const char *name, float fraction, bool locked)
		: CEventRelativeTag(owner, name, fraction), m_bLocked(locked)
	{
	}

	const char *ClassName() const override { return "CFlexTimingTag"; }

	bool IsLocked() const { return m_bLocked; }
	void SetLocked(bool locked) { m_bLocked = locked; }

private:
	bool m_bLocked;
};

class CEventAbsoluteTag
{
public:
	CEventAbsoluteTag(CChoreoEvent *owner, const char *name, float fraction);
	CEventAbsoluteTag(const CEventAbsoluteTag &other);
	CEventAbsoluteTag &operator=(const CEventAbsoluteTag &other);
	~CEventAbsoluteTag();

	const char *Name() const { return m_pName; }
	float Fraction() const { return m_flFraction; }
	void SetFraction(float fraction) { m_flFraction = fraction; }
	CChoreoEvent *Owner() const { return m_pOwner; }
	void SetOwner(CChoreoEvent *owner) { m_pOwner = owner; }

	// Both tags bounding a segment linear: the mapping is a straight line there.
	bool IsLinear() const { return m_bLinear; }
	void SetLinear(bool linear) { m_bLinear = linear; }
	// The point a preceding gesture that syncs to this one hands over to.
	bool IsSyncIn() const { return m_bSyncIn; }
	void SetSyncIn(bool syncIn) { m_bSyncIn = syncIn; }
	// The point of a gesture that is made to land on the next one's sync-in tag.
	bool IsSyncOut() const { return m_bSyncOut; }
	void SetSyncOut(bool syncOut) { m_bSyncOut = syncOut; }

	// Times from the owner's duration D (0 for an owner without end time).
	// Without an owner the getters answer 0 and the setters do nothing; with
	// D = 0 the setters leave the fraction as it is (no time maps to it).
	float OffsetTime() const;          // fraction x D
	void SetOffsetTime(float offset);  // fraction = offset / D
	float AbsoluteTime() const;        // owner start + fraction x D
	void SetAbsoluteTime(float time);  // fraction = (time - owner start) / D

private:
	char *m_pName;
	float m_flFraction;
	bool m_bLinear : 1;
	bool m_bSyncIn : 1;
	bool m_bSyncOut : 1;
	CChoreoEvent *m_pOwner;
};
