/*
 * Manages the named, fractional time tags attached to a choreography event and uses two parallel
 * lists of them to warp gesture time. Each tag owns a copy of its name and stores its position as
 * a fraction of its owner event's duration, so times are worked out from the owner on request.
 * Timing and absolute tags are sorted by fraction when added, while relative tags stay in
 * insertion order. The mapping code pairs playback and shifted tags by index, so both lists need
 * equal counts and matching name order.
 */
#include "game_shared/choreography/eventtags.h"

#include <algorithm>
#include <utility>

#include "game_shared/choreography/choreoevent.h"
#include "tier1/splines.h"
#include "tier1/strtools.h"
#include "tier1/vector.h"

namespace
{
// Null becomes an empty string, so a tag's name can be compared without a null check. The caller
// owns the copy and releases it with delete[].
char *DuplicateName(const char *name)
{
	return V_DuplicateN(name ? name : "", -1);
}

bool ValidTagType(int type)
{
	return type >= 0 && type < NUM_ABS_TAG_TYPES;
}

// Ascending fraction: for each position, every later tag with a smaller
// fraction is exchanged into it (the whole tag moves).
template <class Tag>
void SortTags(CUtlVector<Tag> &tags)
{
	const int count = tags.Count();
	for (int p = 0; p < count; ++p)
	{
		for (int q = p + 1; q < count; ++q)
		{
			if (tags[q].Fraction() < tags[p].Fraction())
			{
				Tag swap(tags[p]);
				tags[p] = tags[q];
				tags[q] = swap;
			}
		}
	}
}

// The same after appending one tag to a list that was in order: the exchange
// sort then only ever exchanges the last slot's tag into each position whose
// tag is larger, which takes one pass instead of a pass per position. A list
// out of order (fractions changed since) or holding a NaN gets the full sort.
template <class Tag>
void SortAfterAppend(CUtlVector<Tag> &tags)
{
	// Appending 0.4 to 0.2, 0.5, 0.8 swaps it with 0.5, then swaps the displaced 0.5 with 0.8,
	// giving 0.2, 0.4, 0.5, 0.8.
	const int last = tags.Count() - 1;
	for (int i = 0; i <= last; ++i)
	{
		const float fraction = tags[i].Fraction();
		// The self-comparison is true only for NaN. The last slot is left out of the order test
		// because the new tag may belong anywhere.
		if (fraction != fraction || (i > 0 && i < last && fraction < tags[i - 1].Fraction()))
		{
			SortTags(tags);
			return;
		}
	}
	for (int i = 0; i < last; ++i)
	{
		if (tags[last].Fraction() < tags[i].Fraction())
		{
			Tag swap(tags[i]);
			tags[i] = tags[last];
			tags[last] = swap;
		}
	}
}

// Ignores case and returns the first match. The pointer refers into the list's own storage, so
// don't keep it across an add, a removal or a sort.
template <class Tag>
Tag *FindTag(CUtlVector<Tag> &tags, const char *name)
{
	if (!name)
		return nullptr;
	for (Tag &tag : tags)
	{
		if (!V_CompareNoCase(tag.Name(), name))
			return &tag;
	}
	return nullptr;
}

template <class Tag>
void RemoveTag(CUtlVector<Tag> &tags, const char *name)
{
	if (!name)
		return;
	for (int i = 0; i < tags.Count(); ++i)
	{
		if (!V_CompareNoCase(tags[i].Name(), name))
		{
			// Only the first match goes. Remove closes the gap by shifting later tags down, which
			// keeps the list sorted.
			tags.Remove(i);
			return;
		}
	}
}
} // namespace

const char *AbsTagTypeName(int type)
{
	switch (type)
	{
	case PLAYBACK:
		return "playback_time";
	case SHIFTED:
		return "shifted_time";
	default:
		return "AbsTagType(unknown)";
	}
}

// Returns -1 for null or unknown names, a value ValidTagType rejects, so the result can go
// straight to the tag methods below.
int AbsTagTypeFromName(const char *name)
{
	if (!name)
		return -1;
	if (!V_CompareNoCase(name, "playback_time"))
		return PLAYBACK;
	if (!V_CompareNoCase(name, "shifted_time"))
		return SHIFTED;
	return -1;
}

// ---------------------------------------------------------------------------
// Tag records

CEventRelativeTag::CEventRelativeTag(CChoreoEvent *owner, const char *name, float fraction)
	: m_pName(DuplicateName(name)), m_flFraction(fraction), m_pOwner(owner)
{
}

CEventRelativeTag::CEventRelativeTag(const CEventRelativeTag &other)
	: m_pName(DuplicateName(other.m_pName)), m_flFraction(other.m_flFraction), m_pOwner(other.m_pOwner)
{
}

CEventRelativeTag &CEventRelativeTag::operator=(const CEventRelativeTag &other)
{
	if (this != &other)
	{
		// The new name is copied before the old one is freed. The sorts rely on this deep copy,
		// since they exchange tags by assignment and each must keep its own buffer.
		char *name = DuplicateName(other.m_pName);
		delete[] m_pName;
		m_pName = name;
		m_flFraction = other.m_flFraction;
		m_pOwner = other.m_pOwner;
	}
	return *this;
}

CEventRelativeTag::~CEventRelativeTag()
{
	delete[] m_pName;
}

float CEventRelativeTag::StartTime() const
{
	if (!m_pOwner)
		return 0.0f;
	return m_pOwner->StartTime() + m_flFraction * m_pOwner->Duration();
}

// New tags are not linear, so the mapping curves through them until they are marked otherwise.
CEventAbsoluteTag::CEventAbsoluteTag(CChoreoEvent *owner, const char *name, float fraction)
	: m_pName(DuplicateName(name)), m_flFraction(fraction), m_bLinear(false), m_bSyncIn(false), m_bSyncOut(false),
	  m_pOwner(owner)
{
}

CEventAbsoluteTag::CEventAbsoluteTag(const CEventAbsoluteTag &other)
	: m_pName(DuplicateName(other.m_pName)), m_flFraction(other.m_flFraction), m_bLinear(other.m_bLinear),
	  m_bSyncIn(other.m_bSyncIn), m_bSyncOut(other.m_bSyncOut), m_pOwner(other.m_pOwner)
{
}

CEventAbsoluteTag &CEventAbsoluteTag::operator=(const CEventAbsoluteTag &other)
{
	if (this != &other)
	{
		char *name = DuplicateName(other.m_pName);
		delete[] m_pName;
		m_pName = name;
		m_flFraction = other.m_flFraction;
		m_bLinear = other.m_bLinear;
		m_bSyncIn = other.m_bSyncIn;
		m_bSyncOut = other.m_bSyncOut;
		m_pOwner = other.m_pOwner;
	}
	return *this;
}

CEventAbsoluteTag::~CEventAbsoluteTag()
{
	delete[] m_pName;
}

float CEventAbsoluteTag::OffsetTime() const
{
	return m_pOwner ? m_flFraction * m_pOwner->Duration() : 0.0f;
}

// The inverse of OffsetTime. Without an owner or with a zero duration the fraction is left as it
// was. The result is not clamped, and the owner's list is not sorted again.
void CEventAbsoluteTag::SetOffsetTime(float offset)
{
	if (!m_pOwner)
		return;
	const float duration = m_pOwner->Duration();
	if (duration != 0.0f)
		m_flFraction = offset / duration;
}

float CEventAbsoluteTag::AbsoluteTime() const
{
	return m_pOwner ? m_pOwner->StartTime() + m_flFraction * m_pOwner->Duration() : 0.0f;
}

void CEventAbsoluteTag::SetAbsoluteTime(float time)
{
	if (!m_pOwner)
		return;
	const float duration = m_pOwner->Duration();
	if (duration != 0.0f)
		m_flFraction = (time - m_pOwner->StartTime()) / duration;
}

// ---------------------------------------------------------------------------
// The event's tag lists

void CChoreoEvent::AddRelativeTag(const char *name, float fraction)
{
	m_RelativeTags.AddToTail(CEventRelativeTag(this, name, fraction));
}

CEventRelativeTag *CChoreoEvent::FindRelativeTag(const char *name)
{
	return FindTag(m_RelativeTags, name);
}

void CChoreoEvent::RemoveRelativeTag(const char *name)
{
	RemoveTag(m_RelativeTags, name);
}

void CChoreoEvent::AddTimingTag(const char *name, float fraction, bool locked)
{
	m_TimingTags.AddToTail(CFlexTimingTag(this, name, fraction, locked));
	SortAfterAppend(m_TimingTags);
}

CFlexTimingTag *CChoreoEvent::FindTimingTag(const char *name)
{
	return FindTag(m_TimingTags, name);
}

void CChoreoEvent::RemoveTimingTag(const char *name)
{
	RemoveTag(m_TimingTags, name);
}

// An invalid type is ignored without notice, as no list exists for it.
void CChoreoEvent::AddAbsoluteTag(int type, const char *name, float fraction)
{
	if (!ValidTagType(type))
		return;
	m_AbsoluteTags[type].AddToTail(CEventAbsoluteTag(this, name, fraction));
	SortAfterAppend(m_AbsoluteTags[type]);
}

int CChoreoEvent::NumAbsoluteTags(int type) const
{
	return ValidTagType(type) ? m_AbsoluteTags[type].Count() : 0;
}

CEventAbsoluteTag *CChoreoEvent::FindAbsoluteTag(int type, const char *name)
{
	return ValidTagType(type) ? FindTag(m_AbsoluteTags[type], name) : nullptr;
}

void CChoreoEvent::RemoveAbsoluteTag(int type, const char *name)
{
	if (ValidTagType(type))
		RemoveTag(m_AbsoluteTags[type], name);
}

void CChoreoEvent::ClearAbsoluteTags(int type)
{
	if (ValidTagType(type))
		m_AbsoluteTags[type].RemoveAll();
}

// With several marked tags, the first in list order wins.
CEventAbsoluteTag *CChoreoEvent::FindSyncInTag(int type)
{
	if (!ValidTagType(type))
		return nullptr;
	for (CEventAbsoluteTag &tag : m_AbsoluteTags[type])
	{
		if (tag.IsSyncIn())
			return &tag;
	}
	return nullptr;
}

CEventAbsoluteTag *CChoreoEvent::FindSyncOutTag(int type)
{
	if (!ValidTagType(type))
		return nullptr;
	for (CEventAbsoluteTag &tag : m_AbsoluteTags[type])
	{
		if (tag.IsSyncOut())
			return &tag;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// Gesture mapping

float CChoreoEvent::AbsoluteTagFractionBounded(int type, int index) const
{
	// Index -1 stands for the event's start and index count for its end, which lets the mapping
	// treat both ends as if they were tags.
	if (index < 0 || !ValidTagType(type))
		return 0.0f;
	if (index >= m_AbsoluteTags[type].Count())
		return 1.0f;
	return m_AbsoluteTags[type][index].Fraction();
}

// Maps a fraction on the "from" list onto the "to" list: a straight line
// between two linear tags, else the normalised Catmull-Rom curve through the
// neighbouring tag pairs (with (0, 0) before the first and (1, 1) after the
// last).
float CChoreoEvent::MapFraction(int fromType, int toType, float x)
{
	const CUtlVector<CEventAbsoluteTag> &from = m_AbsoluteTags[fromType];
	const int count = from.Count();
	// Tags are paired by index, so unequal or empty lists give no usable mapping and x comes back
	// unchanged.
	if (m_fType != GESTURE || count != m_AbsoluteTags[toType].Count() || count == 0)
		return x;
	if (x <= 0.0f)
		return 0.0f;

	// Finds the interval between tags i and i + 1 that holds x. If none does, as for x above 1
	// with tags within 0 to 1, i ends at count and both a and b become the closing (1, 1) point.
	int i = -1;
	float lo = 0.0f, hi = 0.0f;
	for (; i < count; ++i)
	{
		lo = AbsoluteTagFractionBounded(fromType, i);
		hi = AbsoluteTagFractionBounded(fromType, i + 1);
		if (lo <= x && x <= hi)
			break;
	}

	const int a = std::max(i, -1);
	const int b = std::min(i + 1, count);
	const int pre = std::max(i - 1, -2);
	const int next = std::min(i + 2, count + 1);
	// The event's two ends never count as linear, so the stretches before the first tag and after
	// the last always use the curve.
	const bool aLinear = a >= 0 && a < count && from[a].IsLinear();
	const bool bLinear = b >= 0 && b < count && from[b].IsLinear();

	if (aLinear && bLinear)
	{
		// With from tags at 0.2 and 0.6, to tags at 0.3 and 0.9 and x at 0.4, t is 0.5 and the
		// result is 0.6. Coincident from tags give t = 0, hence the first tag's value.
		const float span = AbsoluteTagFractionBounded(fromType, b) - AbsoluteTagFractionBounded(fromType, a);
		const float t = span > 0.0f ? (x - AbsoluteTagFractionBounded(fromType, a)) / span : 0.0f;
		return (1.0f - t) * AbsoluteTagFractionBounded(toType, a) + t * AbsoluteTagFractionBounded(toType, b);
	}

	// The from fraction is the x axis and the to fraction the y axis, so the curve's y is the
	// answer.
	auto point = [&](int k) {
		if (k <= -1)
			return Vector(0.0f, 0.0f, 0.0f);
		return Vector(AbsoluteTagFractionBounded(fromType, k), AbsoluteTagFractionBounded(toType, k), 0.0f);
	};
	const Vector pointA = point(a);
	const Vector pointB = point(b);
	Vector pointPre = point(pre);
	Vector pointNext = point(next);
	// Mirroring the far point through a linear tag makes the curve leave or enter that tag along
	// the straight line between A and B.
	if (aLinear)
		pointPre = pointA - (pointB - pointA);
	if (bLinear)
		pointNext = pointB + (pointB - pointA);

	float f = 0.0f;
	if (hi - lo > 0.0f)
		f = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
	Vector out;
	CatmullRomSplineNormalized(pointPre, pointA, pointB, pointNext, f, out);
	return out.y;
}

float CChoreoEvent::ShiftedFractionFromPlayback(float fraction)
{
	return MapFraction(PLAYBACK, SHIFTED, fraction);
}

// Swaps the axes and fits its own curve, so outside linear stretches it is not an exact inverse of
// ShiftedFractionFromPlayback.
float CChoreoEvent::PlaybackFractionFromShifted(float fraction)
{
	return MapFraction(SHIFTED, PLAYBACK, fraction);
}

// Keeps playback tags at the same absolute time when the event's bounds change. Call it before
// storing the new bounds, because it reads the old ones from the event.
void CChoreoEvent::RescalePlaybackTags(float newStart, float newEnd)
{
	if (m_fType != GESTURE || (newStart == m_flStartTime && newEnd == m_flEndTime))
		return;
	const float duration = Duration();
	const float newDuration = newEnd - newStart;
	const float offset = m_flStartTime - newStart;
	// A new duration of 0 has no fraction to map to: the tags stay.
	if (newDuration == 0.0f)
		return;
	// For an event from 2 to 6 with a tag at 0.5 (time 4), new bounds of 0 to 5 give (2 + 2) / 5 =
	// 0.8, still time 4. Tags outside the new bounds are pinned to the nearer end.
	for (CEventAbsoluteTag &tag : m_AbsoluteTags[PLAYBACK])
		tag.SetFraction(std::clamp((offset + tag.Fraction() * duration) / newDuration, 0.0f, 1.0f));
}

// Walks from the last tag back, pushing earlier tags down where they crowd a later one; it expects
// ascending order. Returns whether any tag moved.
bool CChoreoEvent::PreventPlaybackTagOverlap()
{
	float limit = 1.0f;
	float gap = 0.01f;
	bool moved = false;
	CUtlVector<CEventAbsoluteTag> &tags = m_AbsoluteTags[PLAYBACK];
	for (int k = tags.Count() - 1; k >= 0; --k)
	{
		CEventAbsoluteTag &tag = tags[k];
		if (limit < tag.Fraction())
		{
			tag.SetFraction(limit);
			// Near zero the gap shrinks so the remaining tags still fit: a limit of 0.02 at k = 3
			// gives 0.005, placing four crowded tags at 0.02, 0.015, 0.01 and 0.005.
			gap = std::min(limit / static_cast<float>(k + 1), 0.01f);
			moved = true;
		}
		else
		{
			limit = tag.Fraction();
		}
		limit -= gap;
		if (!(limit > 0.0f))
			limit = 0.0f;
	}
	return moved;
}

// Reorders playback tags to follow the shifted list's names. False means a mismatch was found,
// whether or not a swap resolved it.
bool CChoreoEvent::VerifyTagOrder()
{
	CUtlVector<CEventAbsoluteTag> &playback = m_AbsoluteTags[PLAYBACK];
	CUtlVector<CEventAbsoluteTag> &shifted = m_AbsoluteTags[SHIFTED];
	bool inOrder = true;
	for (int i = 0; i < playback.Count() && i < shifted.Count(); ++i)
	{
		if (!V_CompareNoCase(playback[i].Name(), shifted[i].Name()))
			continue;
		inOrder = false;
		// Only later slots are searched, as earlier ones are already settled. A name absent there
		// leaves the slot alone. The swap moves the whole tag, fraction included.
		for (int j = i + 1; j < playback.Count(); ++j)
		{
			if (!V_CompareNoCase(playback[j].Name(), shifted[i].Name()))
			{
				CEventAbsoluteTag swap(playback[i]);
				playback[i] = playback[j];
				playback[j] = swap;
				break;
			}
		}
	}
	return inOrder;
}
