/*
 * Implements waypoints and track nodes that movers follow. Corners keep their next target as a
 * name that is looked up when needed, while track nodes turn names into handles once, at level
 * start, each node also making itself the previous node of those it points to. NextTrack and
 * PreviousTrack choose between the main link and the alternate branch from the current spawn
 * flags, and the walking, searching and facing routines step through them, so a switched branch
 * takes effect on the next step.
 */
#include "server/mapents/pathtrack.h"

#include <cstdio>
#include <typeinfo>

#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(path_corner, CPathCorner);
REGISTER_ENTITY_FACTORY(path_corner_crash, CPathCornerCrash);
REGISTER_ENTITY_FACTORY(path_track, CPathTrack);

namespace
{
// The number of the current walk, and whether one is under way.
int g_nWalkCount = 0;
bool g_bWalking = false;

// The debug colour of path links.
constexpr int kLinkRed = 255;
constexpr int kLinkGreen = 100;
constexpr int kLinkBlue = 100;
constexpr float kCornerBoxHalf = 10.0f;
constexpr float kTrackHalfSize = 8.0f;

void ToggleSpawnFlag(CBaseEntity *entity, int flag)
{
	if (entity->m_spawnflags & flag)
		entity->AndSpawnFlags(~flag);
	else
		entity->OrSpawnFlags(flag);
}

void ReportBadSequence(CPathTrack *start)
{
	Warning("Bad sequence of path_tracks from %s\n", CBaseEntity::GetDebugLabel(start));
}
} // namespace

// ---------------------------------------------------------------------------
// path_corner

BEGIN_DATADESC(CPathCorner)
	DEFINE_KEYFIELD(m_flWait, FIELD_FLOAT, "wait"),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetNextPathCorner", InputSetNextPathCorner),
	DEFINE_INPUTFUNC(FIELD_VOID, "InPass", InputInPass),
	DEFINE_OUTPUT(m_OnPass, "OnPass"),
END_DATADESC()

void CPathCorner::InputSetNextPathCorner(inputdata_t &data)
{
	// Only the name is stored. A func_train copies a corner's target as it sets out for that
	// corner, so a change made after that counts from its next visit.
	m_target = data.value.String();
}

void CPathCorner::InputInPass(inputdata_t &data)
{
	m_OnPass.FireWithoutValue(data.pActivator, data.pCaller);
}

void CPathCorner::DrawDebugShapes()
{
	if (m_debugOverlays & (OVERLAY_BBOX_BIT | OVERLAY_ABSBOX_BIT))
	{
		const Vector half(kCornerBoxHalf, kCornerBoxHalf, kCornerBoxHalf);
		DebugDraw::Box(CurrentAbsOrigin(), half * -1.0f, half, kLinkRed, kLinkGreen, kLinkBlue, 0, 0.0f);
		if (CBaseEntity *target = FindMyTarget())
			DebugDraw::Line(CurrentAbsOrigin(), target->CurrentAbsOrigin(), kLinkRed, kLinkGreen, kLinkBlue, true, 0.0f);
	}
	BaseClass::DrawDebugShapes();
}

int CPathCorner::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[256];
		if (m_target)
			snprintf(text, sizeof(text), "Target: %s", static_cast<const char *>(m_target));
		else
			snprintf(text, sizeof(text), "Target:   -  ");
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

// ---------------------------------------------------------------------------
// path_track

BEGIN_DATADESC(CPathTrack)
	DEFINE_FIELD(m_pnext, FIELD_EHANDLE),
	DEFINE_FIELD(m_pprevious, FIELD_EHANDLE),
	DEFINE_FIELD(m_paltpath, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius"),
	DEFINE_FIELD(m_length, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_altName, FIELD_STRING, "altpath"),
	DEFINE_KEYFIELD(m_eOrientationType, FIELD_INTEGER, "orientationtype"),
	DEFINE_INPUTFUNC(FIELD_VOID, "InPass", InputInPass),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableAlternatePath", InputEnableAlternatePath),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableAlternatePath", InputDisableAlternatePath),
	DEFINE_INPUTFUNC(FIELD_VOID, "ToggleAlternatePath", InputToggleAlternatePath),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnablePath", InputEnablePath),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisablePath", InputDisablePath),
	DEFINE_INPUTFUNC(FIELD_VOID, "TogglePath", InputTogglePath),
	DEFINE_OUTPUT(m_OnPass, "OnPass"),
END_DATADESC()

CPathTrack::CPathTrack() {}

CPathTrack *CPathTrack::FromEntity(CBaseEntity *entity)
{
	// Must come first: typeid on a dereferenced null pointer throws.
	if (!entity)
		return nullptr;
	if (typeid(*entity) == typeid(CPathTrack))
		return static_cast<CPathTrack *>(entity);
	return dynamic_cast<CPathTrack *>(entity);
}

CPathTrack *CPathTrack::Node(const CHandle<CBaseEntity> &handle) const
{
	return FromEntity(handle.Get());
}

void CPathTrack::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	const Vector half(kTrackHalfSize, kTrackHalfSize, kTrackHalfSize);
	SetCollisionBounds(half * -1.0f, half);
	// Linking waits for ActivateOnLevelStart, since the named neighbours may not exist yet while
	// this node spawns.
	m_pnext = nullptr;
	m_pprevious = nullptr;
}

void CPathTrack::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// A node without a name links to nothing, even if it has a target.
	if (m_iName)
		LinkNeighbours();
}

void CPathTrack::LinkNeighbours()
{
	if (m_target)
	{
		CBaseEntity *next = gEntList.FindEntityNamed(nullptr, m_target);
		if (next == this)
		{
			Warning("ERROR: path_track (%s) refers to itself as a target!\n", GetDebugLabel(this));
		}
		else if (!next)
		{
			Warning("Dead end link: %s\n", static_cast<const char *>(m_target));
		}
		else
		{
			// A target of another entity type leaves the next link empty, without a warning.
			CPathTrack *track = dynamic_cast<CPathTrack *>(next);
			m_pnext = track;
			if (track)
				track->AcceptPrevious(this);
		}
	}
	if (m_altName)
	{
		if (CPathTrack *alternate = dynamic_cast<CPathTrack *>(gEntList.FindEntityNamed(nullptr, m_altName)))
		{
			m_paltpath = alternate;
			// The branch node points back here too, so a mover reversing out of the branch returns
			// to this junction.
			alternate->AcceptPrevious(this);
		}
	}
}

void CPathTrack::AcceptPrevious(CPathTrack *candidate)
{
	// A node named as the alternate is already reachable through m_paltpath and must not displace
	// the main link. If A and B both target this node and "altpath" names B, the previous node
	// stays A whichever links first. Without that, the last to link wins.
	if (candidate && m_altName && !V_CompareNoCase(candidate->GetEntityName(), m_altName))
		return;
	m_pprevious = candidate;
}

CPathTrack *CPathTrack::NextTrack()
{
	// A removed alternate makes the handle null, and the walk falls back to the main link.
	if ((m_spawnflags & SF_PATH_ALTERNATE) && !(m_spawnflags & SF_PATH_ALTREVERSE) && m_paltpath.Get())
		return Node(m_paltpath);
	return Node(m_pnext);
}

CPathTrack *CPathTrack::PreviousTrack()
{
	if ((m_spawnflags & SF_PATH_ALTERNATE) && (m_spawnflags & SF_PATH_ALTREVERSE) && m_paltpath.Get())
		return Node(m_paltpath);
	return Node(m_pprevious);
}

CPathTrack *CPathTrack::TrackInDirection(bool forward)
{
	return forward ? NextTrack() : PreviousTrack();
}

CPathTrack *CPathTrack::UsableTrack(CPathTrack *track, bool testDisabled)
{
	if (!track || (testDisabled && track->IsDisabled()))
		return nullptr;
	return track;
}

void CPathTrack::ExtendBeyond(CPathTrack *from, CPathTrack *to, Vector &position, float distance)
{
	if (!from || !to)
		return;
	// From (0, 0, 0) to (100, 0, 0) with distance 30 the position becomes (130, 0, 0).
	Vector direction = to->GetLocalOrigin() - from->GetLocalOrigin();
	VectorNormalize(direction);
	position = to->GetLocalOrigin() + direction * distance;
}

// Consumes the distance leg by leg. With nodes at x 0, 100 and 200, a walk of 120 from x 50 on the
// first node uses 50 to reach 100, then 70 of the next leg, ending at x 170. It returns the node
// at 100 and gives the one at 200 as next. A distance of 0 skips the loop and returns this node.
CPathTrack *CPathTrack::WalkAlong(Vector &position, float distance, bool testDisabled, CPathTrack **nextOut)
{
	CPathTrack *current = this;
	const bool forward = distance >= 0.0f;
	const float whole = forward ? distance : -distance;
	float remaining = whole;
	int steps = 0;
	while (remaining > 0.0f)
	{
		// Nodes at one point never shorten the walk: a loop of them would
		// go round for ever.
		if (++steps > kMaxPathSteps)
		{
			ReportBadSequence(this);
			break;
		}
		CPathTrack *next = UsableTrack(current->TrackInDirection(forward), testDisabled);
		if (!next)
		{
			// Past the last node the position carries on along the final leg, but only when
			// disabled nodes are not tested; otherwise it stays at the last node reached.
			if (!testDisabled)
				ExtendBeyond(current->TrackInDirection(!forward), current, position, remaining);
			return nullptr;
		}
		const Vector delta = next->GetLocalOrigin() - position;
		const float length = delta.Length();
		// The next node is right here and ends the track. If nothing has been covered yet the walk
		// had nowhere to go and yields null; otherwise that end node is the result.
		if (length == 0.0f && !UsableTrack(next->TrackInDirection(forward), testDisabled))
		{
			if (nextOut)
				*nextOut = nullptr;
			return remaining == whole ? nullptr : next;
		}
		// A leg exactly as long as the remainder is not cut short: the walk lands on the node and
		// returns it.
		if (length > remaining)
		{
			position = position + delta * (remaining / length);
			break;
		}
		remaining -= length;
		position = next->GetLocalOrigin();
		current = next;
	}
	if (nextOut)
		*nextOut = current->TrackInDirection(forward);
	return current;
}

// Follows NextTrack from this node until the chain ends or comes back here. A loop that does not
// include this node never comes back and is ended by the step limit. Height is ignored, and on a
// tie the node met first wins.
CPathTrack *CPathTrack::NearestOnChain(const Vector &position)
{
	CPathTrack *best = this;
	float bestDistance = LengthXY(position - GetLocalOrigin());
	int steps = 0;
	for (CPathTrack *node = NextTrack(); node && node != this; node = node->NextTrack())
	{
		if (++steps > kMaxPathSteps)
		{
			ReportBadSequence(this);
			return nullptr;
		}
		const float distance = LengthXY(position - node->GetLocalOrigin());
		if (distance < bestDistance)
		{
			best = node;
			bestDistance = distance;
		}
	}
	return best;
}

QAngle CPathTrack::FacingAngles(bool forward)
{
	if (m_eOrientationType == TrackOrientation_FacePathAngles)
		return GetLocalAngles();
	Vector direction;
	if (CPathTrack *ahead = TrackInDirection(forward))
		direction = ahead->GetLocalOrigin() - GetLocalOrigin();
	else if (CPathTrack *behind = TrackInDirection(!forward))
		direction = GetLocalOrigin() - behind->GetLocalOrigin();
	else
		return GetLocalAngles(); // a lone node faces its own way
	QAngle angles;
	DirectionToAngles(direction, angles);
	return angles;
}

void CPathTrack::StartWalkMarking()
{
	// Raising the number makes every older mark stale at once, with no need to visit the nodes.
	// All searches share the counter, so one must finish before another starts.
	++g_nWalkCount;
	g_bWalking = true;
}

void CPathTrack::EndWalkMarking()
{
	g_bWalking = false;
}

void CPathTrack::MarkWalked()
{
	m_nWalkMark = g_nWalkCount;
}

bool CPathTrack::WasWalked() const
{
	return m_nWalkMark == g_nWalkCount;
}

void CPathTrack::DrawDebugShapes()
{
	if ((m_debugOverlays & (OVERLAY_BBOX_BIT | OVERLAY_ABSBOX_BIT)) && m_pnext.Get())
		DebugDraw::Line(CurrentAbsOrigin(), m_pnext.Get()->CurrentAbsOrigin(), kLinkRed, kLinkGreen, kLinkBlue, true, 0.0f);
	BaseClass::DrawDebugShapes();
}

void CPathTrack::InputInPass(inputdata_t &data)
{
	// The output names this node as the caller, whereas a corner passes on the caller it was
	// given.
	m_OnPass.FireWithoutValue(data.pActivator, this);
}

void CPathTrack::InputEnableAlternatePath(inputdata_t &)
{
	// The switch is left alone while there is no alternate node to switch to.
	if (m_paltpath.Get())
		OrSpawnFlags(SF_PATH_ALTERNATE);
}

void CPathTrack::InputDisableAlternatePath(inputdata_t &)
{
	if (m_paltpath.Get())
		AndSpawnFlags(~SF_PATH_ALTERNATE);
}

void CPathTrack::InputToggleAlternatePath(inputdata_t &)
{
	if (m_paltpath.Get())
		ToggleSpawnFlag(this, SF_PATH_ALTERNATE);
}

void CPathTrack::InputEnablePath(inputdata_t &)
{
	AndSpawnFlags(~SF_PATH_DISABLED);
}

void CPathTrack::InputDisablePath(inputdata_t &)
{
	// NextTrack and PreviousTrack still return a disabled node; it blocks only walks that test for
	// it through UsableTrack.
	OrSpawnFlags(SF_PATH_DISABLED);
}

void CPathTrack::InputTogglePath(inputdata_t &)
{
	ToggleSpawnFlag(this, SF_PATH_DISABLED);
}
