// Path nodes that mappers chain by name.
//
// "path_corner" and "path_corner_crash" (CPathCorner, CPathCornerCrash):
// waypoints with a wait (their action delay), a next target that can be
// changed at run time, and "OnPass".
//
// "path_track" (CPathTrack): a doubly linked track node (next from "target",
// previous set by the node before it) with an optional alternate branch
// ("altpath", switched on by run-time flag 0x8000; with spawn flag 0x4 it
// replaces the previous node instead of the next), a disabled flag (0x1), a
// radius and an orientation mode; and the routines movers use to walk a
// distance along a track, find the nearest node and face along the track.
// Walks that could go round for ever (a loop of nodes at one point, a chain
// that never returns) stop after kMaxPathSteps steps with the warning
// "Bad sequence of path_tracks from %s\n".
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

// path_track spawn flags.
#define SF_PATH_DISABLED 0x00001
#define SF_PATH_ALTREVERSE 0x00004
// Run-time flag: the alternate branch is switched on.
#define SF_PATH_ALTERNATE 0x08000

// path_track orientation type: a mover takes the node's own angles.
#define TrackOrientation_FacePathAngles 2

// The most steps a walk along a track takes.
constexpr int kMaxPathSteps = 9999;

class CPathCorner : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPathCorner"; }
	void SpawnEntity() override {}
	void DrawDebugShapes() override;
	int DrawDebugText() override;
	float GetActionDelay() override { return m_flWait; }

	void InputSetNextPathCorner(inputdata_t &data);
	void InputInPass(inputdata_t &data);

	float m_flWait = 0.0f;
	CBaseEntityOutput m_OnPass;
};

class CPathCornerCrash : public CPathCorner
{
public:
	typedef CPathCorner BaseClass;

	const char *GetDeclaredClassName() override { return "CPathCornerCrash"; }
};

class CPathTrack : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CPathTrack();

	// The entity as a node, or null when it is none (links from a saved game
	// may name anything). A train asks this of every link it walks: a node
	// is told by its exact class first, the full cast left for the rest.
	static CPathTrack *FromEntity(CBaseEntity *entity);

	const char *GetDeclaredClassName() override { return "CPathTrack"; }
	// Not solid, a 16-unit box, unlinked.
	void SpawnEntity() override;
	// Links to the next and alternate nodes.
	void ActivateOnLevelStart() override;
	void DrawDebugShapes() override;

	void LinkNeighbours();
	// Takes the candidate as previous node unless it is named as this node's
	// alternate.
	void AcceptPrevious(CPathTrack *candidate);

	CPathTrack *NextTrack();
	CPathTrack *PreviousTrack();
	CPathTrack *TrackInDirection(bool forward);
	static CPathTrack *UsableTrack(CPathTrack *track, bool testDisabled);
	bool IsDisabled() const { return (m_spawnflags & SF_PATH_DISABLED) != 0; }

	// Walks the signed distance from the position along the track (forward
	// for 0 or more), moving the position; the node the walk ends at, or
	// none when it runs off the track. nextOut (when given) gets the node
	// after it.
	CPathTrack *WalkAlong(Vector &position, float distance, bool testDisabled, CPathTrack **nextOut = nullptr);
	// The position past the "to" node by the distance, along from -> to.
	static void ExtendBeyond(CPathTrack *from, CPathTrack *to, Vector &position, float distance);
	// The node of the chain nearest the position in x and y; none for a
	// chain longer than kMaxPathSteps.
	CPathTrack *NearestOnChain(const Vector &position);
	QAngle FacingAngles(bool forward);

	// Walk marks for searches that must visit a node once.
	static void StartWalkMarking();
	static void EndWalkMarking();
	void MarkWalked();
	bool WasWalked() const;

	void InputInPass(inputdata_t &data);
	void InputEnableAlternatePath(inputdata_t &data);
	void InputDisableAlternatePath(inputdata_t &data);
	void InputToggleAlternatePath(inputdata_t &data);
	void InputEnablePath(inputdata_t &data);
	void InputDisablePath(inputdata_t &data);
	void InputTogglePath(inputdata_t &data);

	CHandle<CBaseEntity> m_pnext;
	CHandle<CBaseEntity> m_pprevious;
	CHandle<CBaseEntity> m_paltpath;
	float m_flRadius = 0.0f;
	float m_length = 0.0f;
	string_t m_altName = nullptr;
	int m_nWalkMark = -1;
	int32 m_eOrientationType = 1;
	CBaseEntityOutput m_OnPass;

private:
	CPathTrack *Node(const CHandle<CBaseEntity> &handle) const;
};
