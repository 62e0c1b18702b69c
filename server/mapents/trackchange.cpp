/*
 * Moves a platform with a piece of track between two path chains and hands a standing train from
 * one to the other. ReceiveUse stores EvaluateTrain's verdict in m_code, GoUp or GoDown starts the
 * move and has CarryTrain take along a train that follows, and HitTop or HitBottom ends in Arrive,
 * which puts that train on the new chain. m_code has to stay unchanged from the use to the
 * arrival, since these stages read it. The automatic kind reuses the steps but takes its direction
 * from m_targetState.
 */
#include "server/mapents/trackchange.h"

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/functracktrain.h"
#include "server/mapents/pathtrack.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(func_trackchange, CFuncTrackChange);
REGISTER_ENTITY_FACTORY(func_trackautochange, CFuncTrackAuto);
REGISTER_ENTITY_FACTORY(func_traincontrols, CFuncTrainControls);

namespace
{
constexpr float kFindDelay = 2.0f;
// A standing train farther than its length plus this is left behind.
constexpr float kSafeMargin = 150.0f;
const char kBlockingSound[] = "FuncTrackChange.Blocking";

// The flag works inverted: a set bit closes the node. Null is accepted because callers pass tracks
// and neighbours that may not exist.
void EnableNode(CPathTrack *node, bool enabled)
{
	if (!node)
		return;
	if (enabled)
		node->AndSpawnFlags(~SF_PATH_DISABLED);
	else
		node->OrSpawnFlags(SF_PATH_DISABLED);
}
} // namespace

// ---------------------------------------------------------------------------
// func_trackchange

BEGIN_DATADESC(CFuncTrackChange)
	DEFINE_GLOBAL_FIELD(m_trackTop, FIELD_EHANDLE),
	DEFINE_GLOBAL_FIELD(m_trackBottom, FIELD_EHANDLE),
	DEFINE_GLOBAL_FIELD(m_train, FIELD_EHANDLE),
	DEFINE_GLOBAL_KEYFIELD(m_trackTopName, FIELD_STRING, "toptrack"),
	DEFINE_GLOBAL_KEYFIELD(m_trackBottomName, FIELD_STRING, "bottomtrack"),
	DEFINE_GLOBAL_KEYFIELD(m_trainName, FIELD_STRING, "train"),
	DEFINE_FIELD(m_code, FIELD_INTEGER),
	DEFINE_FIELD(m_targetState, FIELD_INTEGER),
	DEFINE_FIELD(m_use, FIELD_INTEGER),
	DEFINE_FUNCTION(Find),
END_DATADESC()

CFuncTrackChange::CFuncTrackChange()
{
	m_trackTop = nullptr;
	m_trackBottom = nullptr;
	m_train = nullptr;
}

CPathTrack *CFuncTrackChange::TopTrack() const
{
	return dynamic_cast<CPathTrack *>(m_trackTop.Get());
}

CPathTrack *CFuncTrackChange::BottomTrack() const
{
	return dynamic_cast<CPathTrack *>(m_trackBottom.Get());
}

CFuncTrackTrain *CFuncTrackChange::Train() const
{
	return dynamic_cast<CFuncTrackTrain *>(m_train.Get());
}

CPathTrack *CFuncTrackChange::TrackHere() const
{
	if (m_toggle_state == TS_AT_TOP)
		return TopTrack();
	if (m_toggle_state == TS_AT_BOTTOM)
		return BottomTrack();
	return nullptr;
}

void CFuncTrackChange::SpawnEntity()
{
	SetupPlat();
	if (m_spawnflags & SF_TRACK_DONT_MOVE)
		m_vecPosition2.z = m_vecPosition1.z;
	SetupRotation();
	if (m_spawnflags & SF_TRACK_STARTBOTTOM)
	{
		UTIL_SetEntityOrigin(this, m_vecPosition2, false);
		m_toggle_state = TS_AT_BOTTOM;
		AssignLocalAngles(m_start);
		m_targetState = TS_AT_TOP;
	}
	else
	{
		UTIL_SetEntityOrigin(this, m_vecPosition1, false);
		m_toggle_state = TS_AT_TOP;
		AssignLocalAngles(m_end);
		m_targetState = TS_AT_BOTTOM;
	}
	m_use = 1;
	// The tracks and the train are looked up by name two seconds after spawning, because they may
	// spawn later than this entity. Until then the three handles are empty.
	SetThinkContext(static_cast<BASEPTR>(&CFuncTrackChange::Find), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kFindDelay);
	PrecacheAssets();
	BuildPhysicsObject();
}

void CFuncTrackChange::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	PrecacheScriptSound(kBlockingSound);
}

void CFuncTrackChange::Find()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	// The handles are filled only after all three lookups succeed. A missing name, or a first
	// match of another class, leaves them empty, and the lookup is not repeated.
	CPathTrack *top = dynamic_cast<CPathTrack *>(gEntList.FindEntityNamed(nullptr, m_trackTopName));
	if (!top)
	{
		Msg("Can't find top track for track change! %s\n", m_trackTopName ? m_trackTopName : "");
		return;
	}
	CPathTrack *bottom = dynamic_cast<CPathTrack *>(gEntList.FindEntityNamed(nullptr, m_trackBottomName));
	if (!bottom)
	{
		Msg("Can't find bottom track for track change! %s\n", m_trackBottomName ? m_trackBottomName : "");
		return;
	}
	CFuncTrackTrain *train = dynamic_cast<CFuncTrackTrain *>(gEntList.FindEntityNamed(nullptr, m_trainName));
	if (!train)
	{
		Msg("Can't find train for track change! %s\n", m_trainName ? m_trainName : "");
		return;
	}
	m_train = train;
	// Each track becomes the node of its chain nearest the changer (a chain
	// too long to search keeps the named node).
	const Vector centre = GetWorldCentre();
	CPathTrack *nearestTop = top->NearestOnChain(centre);
	CPathTrack *nearestBottom = bottom->NearestOnChain(centre);
	m_trackTop = nearestTop ? nearestTop : top;
	m_trackBottom = nearestBottom ? nearestBottom : bottom;
	UpdateAutoTargets(m_toggle_state);
}

// Only a train whose current node is the given track or a direct neighbour matters. A standing one
// with a length of 200 follows at distance 199, blocks from 200 to 350 and is left behind beyond
// 350; a moving one blocks at any distance.
int CFuncTrackChange::EvaluateTrain(CPathTrack *node)
{
	CFuncTrackTrain *train = Train();
	if (!node || !train)
		return TRAIN_SAFE;
	CPathTrack *current = train->CurrentPath();
	if (current != node && current != node->PreviousTrack() && current != node->NextTrack())
		return TRAIN_SAFE;
	if (train->m_flSpeed != 0.0f)
		return TRAIN_BLOCKING;
	const float distance = LengthXY(GetLocalOrigin() - train->GetLocalOrigin());
	if (distance < train->m_length)
		return TRAIN_FOLLOWING;
	if (distance > train->m_length + kSafeMargin)
		return TRAIN_SAFE;
	return TRAIN_BLOCKING;
}

// During a move the state is neither end, so both tracks are disabled and neither leads onto a
// platform that is under way.
void CFuncTrackChange::UpdateAutoTargets(int state)
{
	EnableNode(TopTrack(), state == TS_AT_TOP);
	EnableNode(BottomTrack(), state == TS_AT_BOTTOM);
}

void CFuncTrackChange::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	// A use during a move is dropped; it would otherwise overwrite the m_code that Arrive still
	// needs.
	if (m_toggle_state != TS_AT_TOP && m_toggle_state != TS_AT_BOTTOM)
		return;
	m_code = EvaluateTrain(TrackHere());
	if (m_code == TRAIN_BLOCKING)
	{
		EmitSound(kBlockingSound);
		return;
	}
	m_use = 0;
	if (m_toggle_state == TS_AT_TOP)
		GoDown();
	else
		GoUp();
}

void CFuncTrackChange::GoUp()
{
	if (m_code == TRAIN_BLOCKING)
		return;
	UpdateAutoTargets(TS_GOING_UP);
	if (m_spawnflags & SF_TRACK_DONT_MOVE)
	{
		m_toggle_state = TS_GOING_UP;
		SetMoveDone(static_cast<BASEPTR>(&CFuncTrackChange::CallHitTop));
		RotateTo(m_end, m_flSpeed);
	}
	else
	{
		BaseClass::GoUp();
	}
	// The carry comes after the start because CarryTrain reads the velocity and finishing time of
	// the move under way. Without a current path the train belongs to no chain until Arrive gives
	// it a node.
	if (m_code == TRAIN_FOLLOWING && m_toggle_state == TS_GOING_UP)
	{
		CarryTrain(m_end);
		if (CFuncTrackTrain *train = Train())
			train->SetCurrentPath(nullptr);
	}
}

void CFuncTrackChange::GoDown()
{
	if (m_code == TRAIN_BLOCKING)
		return;
	UpdateAutoTargets(TS_GOING_DOWN);
	if (m_spawnflags & SF_TRACK_DONT_MOVE)
	{
		m_toggle_state = TS_GOING_DOWN;
		SetMoveDone(static_cast<BASEPTR>(&CFuncTrackChange::CallHitBottom));
		RotateTo(m_start, m_flSpeed);
	}
	else
	{
		BaseClass::GoDown();
	}
	if (m_code == TRAIN_FOLLOWING && m_toggle_state == TS_GOING_DOWN)
	{
		CarryTrain(m_start);
		if (CFuncTrackTrain *train = Train())
			train->SetCurrentPath(nullptr);
	}
}

// Gives the train the changer's velocity and spin, plus the straight-line speed that brings it to
// its turned place on time. A train 100 units out along x, turned by 90 degrees of yaw in 4
// seconds, goes from (100, 0) to (0, 100), which adds (-25, 25) units per second.
void CFuncTrackChange::CarryTrain(const QAngle &targetAngles)
{
	CFuncTrackTrain *train = Train();
	if (!train)
		return;
	const Vector changerVelocity = CurrentAbsVelocity();
	train->SetAbsoluteVelocity(changerVelocity);
	train->AssignAngularVelocity(m_vecAngVelocity);
	// What is left of the move on the changer's own clock. At zero or less there is nothing to
	// divide by, and the plain changer velocity stays.
	const float time = m_flMoveDoneTime - m_flLocalTime;
	train->ScheduleMoveDone(time);
	if (time <= 0.0f)
		return;
	// The train swings about the changer's origin through the turn to come.
	const Vector offset = train->GetLocalOrigin() - GetLocalOrigin();
	const QAngle &angles = GetLocalAngles();
	const QAngle turn(targetAngles.x - angles.x, targetAngles.y - angles.y, targetAngles.z - angles.z);
	Vector rotated;
	RotateVectorByAngles(offset, turn, rotated);
	train->SetAbsoluteVelocity(changerVelocity + (rotated - offset) * (1.0f / time));
}

void CFuncTrackChange::Arrive(CPathTrack *track)
{
	CFuncTrackTrain *train = Train();
	if (m_code == TRAIN_FOLLOWING && train && track)
	{
		train->SetCurrentPath(track->NearestOnChain(train->GetLocalOrigin()));
		// Carried at the changer's speed until now: it stands again.
		train->AssignLocalVelocity(Vector(0.0f, 0.0f, 0.0f));
		train->AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	}
	SetMoveDone(nullptr);
	ScheduleMoveDone(-1.0f);
	// Comes after the train has its node and stands still, because the automatic kind may start it
	// from here; clearing its velocity later would undo that.
	UpdateAutoTargets(m_toggle_state);
	m_use = 1;
}

void CFuncTrackChange::HitTop()
{
	BaseClass::HitTop();
	Arrive(TopTrack());
}

void CFuncTrackChange::HitBottom()
{
	BaseClass::HitBottom();
	Arrive(BottomTrack());
}

// ---------------------------------------------------------------------------
// func_trackautochange

BEGIN_DATADESC(CFuncTrackAuto)
	DEFINE_INPUTFUNC(FIELD_VOID, "Trigger", TriggerTrackChange),
END_DATADESC()

void CFuncTrackAuto::UpdateAutoTargets(int)
{
	CPathTrack *top = TopTrack();
	CPathTrack *bottom = BottomTrack();
	if (!top || !bottom)
		return;
	// The argument is ignored and m_targetState decides. The nodes switched are those after the
	// platform's tracks, not the tracks themselves: with the target at the top, the node after the
	// top track opens and the one after the bottom track closes.
	CPathTrack *open = m_targetState == TS_AT_TOP ? top->NextTrack() : bottom->NextTrack();
	CPathTrack *closed = m_targetState == TS_AT_TOP ? bottom->NextTrack() : top->NextTrack();
	if (open)
	{
		EnableNode(open, true);
		CFuncTrackTrain *train = Train();
		if (m_code == TRAIN_FOLLOWING && train && train->m_flSpeed == 0.0f)
		{
			train->ChangeSpeed(open->m_flSpeed);
			// Rounds the speed to the throttle's steps.
			train->ReceiveUse(this, this, USE_SET, 0.0f);
		}
	}
	EnableNode(closed, false);
}

// The train's own use can start a move towards the target state; a use by anyone else merely flips
// that state and switches the branches.
void CFuncTrackAuto::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int useType, float)
{
	if (!m_use)
		return;
	CPathTrack *track = TrackHere();
	if (activator && activator->ClassnameMatches("func_tracktrain"))
	{
		m_code = EvaluateTrain(track);
		if (m_code == TRAIN_FOLLOWING && m_toggle_state != m_targetState)
		{
			m_use = 0;
			if (m_toggle_state == TS_AT_TOP)
				GoDown();
			else
				GoUp();
		}
		return;
	}
	CFuncTrackTrain *train = Train();
	CPathTrack *after = track ? track->NextTrack() : nullptr;
	// The target is not flipped while the train's current path is the node after this track, so
	// the flip cannot close that node under it.
	if (after && (!train || after != train->CurrentPath()) && ShouldToggle(useType, m_targetState != 0))
		m_targetState = m_targetState == TS_AT_TOP ? TS_AT_BOTTOM : TS_AT_TOP;
	UpdateAutoTargets(m_targetState);
}

void CFuncTrackAuto::TriggerTrackChange(inputdata_t &data)
{
	ReceiveUse(data.pActivator, data.pCaller, USE_TOGGLE, 0.0f);
}

// ---------------------------------------------------------------------------
// func_traincontrols

BEGIN_DATADESC(CFuncTrainControls)
	DEFINE_FUNCTION(Find),
END_DATADESC()

void CFuncTrainControls::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	AssignModel(m_ModelName);
	AddEffectFlags(EF_NODRAW);
	SetThinkContext(static_cast<BASEPTR>(&CFuncTrainControls::Find), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CFuncTrainControls::Find()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	CBaseEntity *target = nullptr;
	// Other entities may share the name, so the search goes on from each match until a track train
	// turns up or the list ends.
	do
	{
		target = gEntList.FindEntityNamed(target, m_target);
	} while (target && !target->ClassnameMatches("func_tracktrain"));
	CFuncTrackTrain *train = dynamic_cast<CFuncTrackTrain *>(target);
	if (!train)
	{
		Msg("No train %s\n", m_target ? static_cast<const char *>(m_target) : "");
		return;
	}
	train->SetControlBox(this);
}
