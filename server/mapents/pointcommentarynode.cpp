/*
 * Plays one piece of commentary as a small state machine driven by think functions. Starting marks
 * the node active, sends the map's commands to the client and, if a view target or position was
 * found, starts a view think beside the slower spin think. Stopping either resets at once or, when
 * a carrier entity holds the view, first glides it back through a second view think. Both ways
 * meet in ResetAfterPlayback, which hands the view back, fires the stop output and clears the
 * system's active node.
 */
#include "server/mapents/pointcommentarynode.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/checktransmitinfo.h"
#include "engine/iengineserver.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/commentarysystem.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"

REGISTER_ENTITY_FACTORY(point_commentary_node, CPointCommentaryNode);

namespace
{
// The view thinks run in this named context and SpinThink in the unnamed one, so the two schedules
// do not overwrite each other.
constexpr const char *kViewThinkContext = "CommentaryUpdateViewThink";
constexpr const char *kDefaultModel = "models/extras/info_speech.mdl";
constexpr float kSpinInterval = 0.1f;
// Length in seconds of the glide out, and the upper limit for the glide back.
constexpr float kViewBlendTime = 2.0f;
// The carrier of the player's view while a node moves it: a plain point
// entity, since it needs nothing but a position and angles.
constexpr const char *kViewMoverClass = "info_target";

// Commands of the host itself that a map's node may not run on a client.
const char *const kRefusedCommands[] = {"quit", "exec", "bind", "screenshot"};

// Compares the first word only, whole and without regard to case: "QUIT now" is refused, "quitter"
// is not.
bool IsRefusedCommand(const std::string &command)
{
	size_t start = command.find_first_not_of(" \t\r");
	if (start == std::string::npos)
		return false;
	// The word also ends at a quote, so exec"file" still yields exec.
	size_t end = command.find_first_of(" \t\r\"", start);
	const std::string word = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
	for (const char *refused : kRefusedCommands)
	{
		if (strcasecmp(word.c_str(), refused) == 0)
			return true;
	}
	return false;
}

bool IsBlank(const std::string &command)
{
	return command.find_first_not_of(" \t\r") == std::string::npos;
}
} // namespace

// Walks the text once, collecting characters until a separator and then handling what was
// collected. For example, say "a;b";quit;echo x gives three commands, of which quit is refused, so
// the answer is 2. Null text answers 0, and without a player nothing is sent or counted.
int CommentaryNode_SendCommands(CBasePlayer *player, const char *commands)
{
	if (!commands)
		return 0;
	int sent = 0;
	std::string command;
	bool quoted = false;
	for (const char *c = commands;; ++c)
	{
		// The terminating zero counts as a separator, so the last command needs none after it. A
		// newline separates even inside quotes, a semicolon does not.
		const bool end = *c == '\0' || *c == '\n' || (*c == ';' && !quoted);
		if (!end)
		{
			if (*c == '"')
				quoted = !quoted;
			command += *c;
			continue;
		}
		// An unclosed quote ends with its line; otherwise it would hide the semicolons of the
		// lines that follow.
		if (*c == '\n')
			quoted = false;
		// Empty parts, as between the semicolons of "a;;b", are dropped without a warning.
		if (!IsBlank(command))
		{
			if (IsRefusedCommand(command))
			{
				// Only this one command is dropped; the loop goes on with the rest.
				Warning("Commentary: refused the host command \"%s\" of a commentary node.\n", command.c_str());
			}
			else if (player && engine && player->GetEdict())
			{
				command += '\n';
				engine->ClientCommand(player->GetEdict(), command.c_str());
				++sent;
			}
		}
		command.clear();
		if (*c == '\0')
			break;
	}
	return sent;
}

#define COMMENTARY_OFFSET(field) static_cast<int>(offsetof(CPointCommentaryNode, field))

// Both node numbers travel as 8 unsigned bits, so they hold 0 to 255. The pooled strings need the
// proxy to go out as text.
BEGIN_SEND_TABLE(DT_PointCommentaryNode)
	MakeSendPropTable("baseclass", 0, &DT_BaseAnimating),
	MakeSendPropInteger("m_bActive", COMMENTARY_OFFSET(m_bActive), 1, 1, SPROP_UNSIGNED),
	MakeSendPropString("m_iszCommentaryFile", COMMENTARY_OFFSET(m_iszCommentaryFile), 0, 0, SendProxyPooledStringToText),
	MakeSendPropString("m_iszCommentaryFileNoHDR", COMMENTARY_OFFSET(m_iszCommentaryFileNoHDR), 0, 0,
		SendProxyPooledStringToText),
	MakeSendPropFloat("m_flStartTime", COMMENTARY_OFFSET(m_flStartTime), 4, -1, SPROP_NOSCALE),
	MakeSendPropString("m_iszSpeakers", COMMENTARY_OFFSET(m_iszSpeakers), 0, 0, SendProxyPooledStringToText),
	MakeSendPropInteger("m_iNodeNumber", COMMENTARY_OFFSET(m_iNodeNumber), 4, 8, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iNodeNumberMax", COMMENTARY_OFFSET(m_iNodeNumberMax), 4, 8, SPROP_UNSIGNED),
	MakeSendPropEntityHandle("m_hViewPosition", COMMENTARY_OFFSET(m_hViewPosition)),
END_SEND_TABLE(DT_PointCommentaryNode)

IMPLEMENT_SERVER_CLASS_RECORD(CPointCommentaryNode, DT_PointCommentaryNode)

CServerClassRecord *CPointCommentaryNode::GetNetworkClass()
{
	return &g_CPointCommentaryNode_ServerClass;
}

// Think methods are listed with DEFINE_FUNCTION so that a saved game can name the one that was
// pending; a new think method needs an entry here too.
BEGIN_DATADESC(CPointCommentaryNode)
	DEFINE_KEYFIELD(m_iszPreCommands, FIELD_STRING, "precommands"),
	DEFINE_KEYFIELD(m_iszPostCommands, FIELD_STRING, "postcommands"),
	DEFINE_KEYFIELD(m_iszCommentaryFile, FIELD_STRING, "commentaryfile"),
	DEFINE_KEYFIELD(m_iszCommentaryFileNoHDR, FIELD_STRING, "commentaryfile_nohdr"),
	DEFINE_KEYFIELD(m_iszViewTarget, FIELD_STRING, "viewtarget"),
	DEFINE_FIELD(m_hViewTarget, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_iszViewPosition, FIELD_STRING, "viewposition"),
	DEFINE_FIELD(m_hViewPosition, FIELD_EHANDLE),
	DEFINE_FIELD(m_hViewPositionMover, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_bPreventMovement, FIELD_BOOLEAN, "prevent_movement"),
	DEFINE_FIELD(m_bUnderCrosshair, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bUnstoppable, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flFinishedTime, FIELD_TIME),
	DEFINE_FIELD(m_vecFinishOrigin, FIELD_VECTOR),
	DEFINE_FIELD(m_vecOriginalAngles, FIELD_VECTOR),
	DEFINE_FIELD(m_vecFinishAngles, FIELD_VECTOR),
	DEFINE_FIELD(m_bActive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flStartTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_iszSpeakers, FIELD_STRING, "speakers"),
	DEFINE_FIELD(m_iNodeNumber, FIELD_INTEGER),
	DEFINE_FIELD(m_iNodeNumberMax, FIELD_INTEGER),
	DEFINE_FIELD(m_bPreventChangesWhileMoving, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "start_disabled"),
	DEFINE_OUTPUT(m_pOnCommentaryStarted, "OnCommentaryStarted"),
	DEFINE_OUTPUT(m_pOnCommentaryStopped, "OnCommentaryStopped"),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartCommentary", InputStartCommentary),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartUnstoppableCommentary", InputStartUnstoppableCommentary),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_FUNCTION(SpinThink),
	DEFINE_FUNCTION(UpdateViewThink),
	DEFINE_FUNCTION(UpdateViewPostThink),
END_DATADESC()

void CPointCommentaryNode::PrecacheAssets()
{
	PrecacheModelFile(GetModelPath());
	// A missing commentary file only earns a warning and the node still spawns; the file without
	// HDR is optional and its absence is silent.
	if (m_iszCommentaryFile && *m_iszCommentaryFile)
		PrecacheScriptSound(m_iszCommentaryFile);
	else
		Warning("%s: %s has no commentary file.\n", GetNetworkClassName(), GetDebugLabel(this));
	if (m_iszCommentaryFileNoHDR && *m_iszCommentaryFileNoHDR)
		PrecacheScriptSound(m_iszCommentaryFileNoHDR);
}

void CPointCommentaryNode::SpawnEntity()
{
	// The default has to be in place before PrecacheAssets and AssignModel, which both read the
	// model path.
	if (!GetModelPath() || !*GetModelPath())
	{
		m_ModelName = MakePooledString(kDefaultModel);
		RefreshTransmitState();
	}
	PrecacheAssets();
	AssignModel(GetModelPath());
	UTIL_SetEntitySize(this, Vector(-16, -16, -16), Vector(16, 16, 16));
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	// The custom test flags route ray tests to RayTestCollision, where the node decides whether it
	// can be hit.
	CollisionProp()->AddSolidFlags(FSOLID_CUSTOMRAYTEST | FSOLID_CUSTOMBOXTEST);
	AddEffectFlags(EF_NOSHADOW);
	const int idle = FindSequenceByName("idle");
	if (idle >= 0)
		ResetSequence(idle);
	SetThinkContext(static_cast<BASEPTR>(&CPointCommentaryNode::SpinThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kSpinInterval);
	// Spawning zeroes the number, so AssignNodeNumber has to come after it to last.
	m_iNodeNumber = 0;
	m_iNodeNumberMax = 0;
	NoteNetworkVarChanged(&m_iNodeNumber);
	NoteNetworkVarChanged(&m_iNodeNumberMax);
	// Applies the "start_disabled" key, which up to here is only a stored value.
	ApplyDisabled(m_bDisabled);
}

// Names are looked up here rather than at spawn, when the named entities may not exist yet. A name
// that is not found leaves a null handle, and the node then plays as if the key had not been set.
void CPointCommentaryNode::ActivateOnLevelStart()
{
	m_iNodeNumberMax = CommentarySystem().NodeCount();
	NoteNetworkVarChanged(&m_iNodeNumberMax);
	if (m_iszViewTarget && *m_iszViewTarget)
	{
		m_hViewTarget = gEntList.FindEntityNamed(nullptr, m_iszViewTarget);
		if (!m_hViewTarget.Get())
			Warning("%s: %s could not find viewtarget %s.\n", GetNetworkClassName(), GetDebugLabel(this),
				m_iszViewTarget);
	}
	if (m_iszViewPosition && *m_iszViewPosition)
	{
		m_hViewPosition = gEntList.FindEntityNamed(nullptr, m_iszViewPosition);
		NoteNetworkVarChanged(&m_hViewPosition);
		if (!m_hViewPosition.Get())
			Warning("%s: %s could not find viewposition %s.\n", GetNetworkClassName(), GetDebugLabel(this),
				m_iszViewPosition);
	}
	BaseClass::ActivateOnLevelStart();
}

bool CPointCommentaryNode::RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	// A disabled node is never hit, so it cannot be picked under the crosshair even while the
	// search is on.
	if (!IsTracingCommentaryNodes() || m_bDisabled)
		return false;
	return BaseClass::RayTestCollision(ray, contentsMask, trace);
}

int CPointCommentaryNode::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

// Sends the view target, view position and carrier along with the node, since the client may need
// them although they lie outside what it can see.
void CPointCommentaryNode::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	// Without an edict the index is -1 and the bit test is skipped. A node already marked returns
	// before its linked entities are walked again.
	const int index = GetEdict() ? engine->IndexOfEdict(GetEdict()) : -1;
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);
	for (CBaseEntity *linked : {m_hViewTarget.Get(), m_hViewPosition.Get(), m_hViewPositionMover.Get()})
	{
		if (linked)
			linked->MarkForTransmit(info, always);
	}
}

void CPointCommentaryNode::AssignNodeNumber(int number)
{
	m_iNodeNumber = number;
	NoteNetworkVarChanged(&m_iNodeNumber);
}

void CPointCommentaryNode::SpinThink()
{
	if (m_bActive || (m_bUnderCrosshair && m_nSkin == 0))
	{
		// A playing node spins three times as fast as one that is merely aimed at.
		m_flPlaybackRate = m_bActive ? 3.0f : 1.0f;
		AdvanceFrame();
		FireSequenceEvents(this);
	}
	ScheduleThink(gpGlobals->m_flCurTime + kSpinInterval);
}

void CPointCommentaryNode::SetAimedAt(bool aimedAt)
{
	m_bUnderCrosshair = aimedAt;
	// Restarts the animation clock, so that the time the model stood still does not count as time
	// played. A playing node is already animating and keeps its clock.
	if (aimedAt && !m_bActive)
		StoreAnimTime(gpGlobals->m_flCurTime);
}

void CPointCommentaryNode::ApplyDisabled(bool disabled)
{
	m_bDisabled = disabled;
	if (disabled)
		AddEffectFlags(EF_NODRAW);
	else
		AndEffects(~EF_NODRAW);
}

bool CPointCommentaryNode::ControlsView()
{
	return m_hViewTarget.Get() || m_hViewPosition.Get();
}

// A view position that was found blocks movement whatever the key says, because the view is then
// away from the player; otherwise "prevent_movement" decides.
bool CPointCommentaryNode::BlocksMovement()
{
	return m_hViewPosition.Get() ? true : m_bPreventMovement;
}

// Stops a playing node with the glide back, or starts an idle one and registers it as the active
// node. It does not look at m_bUnstoppable, so a caller that must respect it asks IsUnstoppable()
// first.
void CPointCommentaryNode::ToggleByPlayer()
{
	if (m_bActive)
	{
		EndPlayback(true);
		return;
	}
	BeginPlayback();
	CommentarySystem().SetActiveNode(this);
}

void CPointCommentaryNode::StopIfPlaying()
{
	if (m_bActive)
		EndPlayback(true);
}

// Ends without a glide. A node already gliding back is no longer active, so it is recognised by
// m_bPreventChangesWhileMoving and reset directly; its post commands were sent when the glide
// began.
void CPointCommentaryNode::AbortImmediately()
{
	if (m_bActive)
		EndPlayback(false);
	else if (m_bPreventChangesWhileMoving)
		ResetAfterPlayback();
}

void CPointCommentaryNode::BeginPlayback()
{
	CBasePlayer *player = UTIL_LocalPlayerOrHost();
	if (!player)
		return;
	m_bActive = true;
	NoteNetworkVarChanged(&m_bActive);
	StoreAnimTime(gpGlobals->m_flCurTime);
	m_flPrevAnimTime = gpGlobals->m_flCurTime;
	// Skin 1 marks a node that has been started; from then on SpinThink no longer spins it for
	// being aimed at.
	m_nSkin = 1;
	NoteNetworkVarChanged(&m_nSkin);
	m_pOnCommentaryStarted.FireWithoutValue(this, this);
	if (m_iszPreCommands && *m_iszPreCommands)
	{
		// The flag is raised before the commands go out, and the closing command is sent last so
		// that it reaches the client after them. Sending it in a call of its own keeps an unclosed
		// quote in the map's text from swallowing it.
		CommentarySystem().SetVariablesChanging(true);
		CommentaryNode_SendCommands(player, m_iszPreCommands);
		CommentaryNode_SendCommands(player, "commentary_cvarsnotchanging");
	}
	m_flStartTime = gpGlobals->m_flCurTime;
	NoteNetworkVarChanged(&m_flStartTime);
	if (m_hViewTarget.Get() || m_hViewPosition.Get())
	{
		// Kept as the angles that the glide back turns towards.
		m_vecOriginalAngles = player->GetEyeOrientation();
		SetThinkContext(static_cast<BASEPTR>(&CPointCommentaryNode::UpdateViewThink), gpGlobals->m_flCurTime,
			kViewThinkContext);
	}
}

// Runs again and again while the node is active, turning the view towards the target and moving
// the carrier towards the position. Until a carrier exists the player's own view is turned,
// afterwards the carrier is.
void CPointCommentaryNode::UpdateViewThink()
{
	CBasePlayer *player = UTIL_LocalPlayerOrHost();
	if (!m_bActive || !player)
		return;
	CBaseEntity *mover = m_hViewPositionMover.Get();
	if (CBaseEntity *target = m_hViewTarget.Get())
	{
		const QAngle current = mover ? mover->CurrentAbsAngles() : player->GetEyeOrientation();
		const Vector from = mover ? mover->CurrentAbsOrigin() : player->GetEyePoint();
		QAngle goal;
		DirectionToAngles(target->GetWorldCentre() - from, goal);
		// Wrapping the difference picks the short way round: from 170 to -170 degrees is a turn of
		// 20, not -340.
		const float dx = NormalizeAngle180(goal.x - current.x);
		const float dy = NormalizeAngle180(goal.y - current.y);
		// Covers half the remaining angle every 0.3 s whatever the frame rate: a frame of 0.3 s
		// gives 0.5, one of 0.15 s about 0.29, and two of those again make 0.5. Roll is left as it
		// is.
		const float f = 1.0f - powf(0.5f, gpGlobals->m_flFrameTime / 0.3f);
		const QAngle turned(NormalizeAngle180(current.x + dx * f), NormalizeAngle180(current.y + dy * f), current.z);
		if (mover)
			mover->SetAbsoluteAngles(turned);
		else
			player->ForceViewAngles(turned);
		ScheduleThink(gpGlobals->m_flCurTime, kViewThinkContext);
	}
	if (CBaseEntity *position = m_hViewPosition.Get())
	{
		if (CBaseCombatWeapon *weapon = player->ActiveWeapon())
			weapon->Holster();
		if (!mover)
		{
			mover = CreateEntityByName(kViewMoverClass);
			if (!mover)
				return;   // no carrier: the view stays with the player
			m_hViewPositionMover = mover;
			// The carrier takes over the player's angles before it becomes the view entity, so the
			// view does not jump at the switch.
			mover->SetAbsoluteAngles(player->GetEyeOrientation());
			player->AssignViewEntity(mover);
		}
		// Runs from 0 to 1 over two seconds: 0.5 s after the start it is 0.25, a quarter of the
		// way from the eye to the position. The eye is read anew each time, so the path follows
		// the player.
		float blend = (gpGlobals->m_flCurTime - m_flStartTime) / kViewBlendTime;
		blend = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
		const Vector eye = player->GetEyePoint();
		mover->SetAbsoluteOrigin(eye + (position->CurrentAbsOrigin() - eye) * blend);
		ScheduleThink(gpGlobals->m_flCurTime, kViewThinkContext);
	}
}

// Sends the post commands and then either starts the glide back or resets at once. The glide needs
// a carrier, so a node that only turned the view resets immediately even when blendOut is true.
void CPointCommentaryNode::EndPlayback(bool blendOut)
{
	CBasePlayer *player = UTIL_LocalPlayerOrHost();
	if (!player)
		return;
	if (m_iszPostCommands && *m_iszPostCommands)
	{
		CommentarySystem().SetVariablesChanging(true);
		CommentaryNode_SendCommands(player, m_iszPostCommands);
		CommentaryNode_SendCommands(player, "commentary_cvarsnotchanging");
	}
	m_flFinishedTime = gpGlobals->m_flCurTime;
	CBaseEntity *mover = m_hViewPositionMover.Get();
	if (blendOut && mover)
	{
		// The node counts as inactive during the glide, but "OnCommentaryStopped" fires only when
		// ResetAfterPlayback runs at its end.
		m_bActive = false;
		NoteNetworkVarChanged(&m_bActive);
		m_flPlaybackRate = 1.0f;
		// Fixed starting point of the glide; the carrier itself moves from here on.
		m_vecFinishOrigin = mover->CurrentAbsOrigin();
		m_vecFinishAngles = mover->CurrentAbsAngles();
		m_bPreventChangesWhileMoving = true;
		SetThinkContext(static_cast<BASEPTR>(&CPointCommentaryNode::UpdateViewPostThink), gpGlobals->m_flCurTime,
			kViewThinkContext);
		return;
	}
	ResetAfterPlayback();
}

void CPointCommentaryNode::UpdateViewPostThink()
{
	CBasePlayer *player = UTIL_LocalPlayerOrHost();
	if (!player)
		return;
	CBaseEntity *mover = m_hViewPositionMover.Get();
	if (m_hViewPosition.Get() && mover)
	{
		// The way back takes as long as the way out did. Stopped after 0.8 s, the span is 0.8; 0.2
		// s later t is 0.25 and p 0.75, so the carrier stands at three quarters of the distance
		// from the eye. A span of 0 gives t = 1 at once and avoids the division.
		const float played = m_flFinishedTime - m_flStartTime;
		const float span = played < kViewBlendTime ? played : kViewBlendTime;
		float t = span > 0.0f ? (gpGlobals->m_flCurTime - m_flFinishedTime) / span : 1.0f;
		t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
		const float p = 1.0f - t;
		if (p > 0.0f)
		{
			const Vector eye = player->GetEyePoint();
			mover->SetAbsoluteOrigin(eye + (m_vecFinishOrigin - eye) * p);
			// Without a view target the carrier was never turned here, so there is nothing to turn
			// back.
			if (m_hViewTarget.Get())
			{
				Quaternion finish, original, blended;
				AnglesToQuaternion(m_vecFinishAngles, finish);
				AnglesToQuaternion(m_vecOriginalAngles, original);
				QuaternionSlerp(finish, original, 1.0f - p, blended);
				QAngle angles;
				QuaternionToAngles(blended, angles);
				mover->SetAbsoluteAngles(angles);
			}
			ScheduleThink(gpGlobals->m_flCurTime, kViewThinkContext);
			return;
		}
		// The player takes the carrier's last angles before the view is handed back, which keeps
		// the picture steady.
		player->ForceViewAngles(mover->CurrentAbsAngles());
	}
	ResetAfterPlayback();
	m_bPreventChangesWhileMoving = false;
}

// Common end of every stop. Without a player it returns early and leaves the state as it was.
void CPointCommentaryNode::ResetAfterPlayback()
{
	CBasePlayer *player = UTIL_LocalPlayerOrHost();
	if (!player)
		return;
	if (m_hViewPosition.Get())
	{
		if (CBaseCombatWeapon *weapon = player->ActiveWeapon())
			weapon->TakeOut();
	}
	CBaseEntity *mover = m_hViewPositionMover.Get();
	// The view is taken off the carrier before the carrier is removed. A view that something else
	// has since pointed at another entity is left alone.
	if (mover && player->ViewEntity() == mover)
		player->AssignViewEntity(nullptr);
	if (mover)
		UTIL_RemoveEntity(mover);
	m_hViewPositionMover = nullptr;
	m_bActive = false;
	NoteNetworkVarChanged(&m_bActive);
	m_flPlaybackRate = 1.0f;
	m_bUnstoppable = false;
	m_flFinishedTime = 0.0f;
	// Ends whichever view think was running; the spin think in the unnamed context goes on.
	SetThinkContext(nullptr, 0.0f, kViewThinkContext);
	ScheduleThink(-1.0f, kViewThinkContext);
	// Drops events this node still has queued, such as delayed ones from its start. This comes
	// before the stop output, whose own events would otherwise be cancelled with them.
	g_EntityEventQueue.CancelEventsFrom(this);
	m_pOnCommentaryStopped.FireWithoutValue(this, this);
	CommentarySystem().SetActiveNode(nullptr);
}

void CPointCommentaryNode::InputStartCommentary(inputdata_t &data)
{
	// Needed because ToggleByPlayer would stop a node that is already playing.
	if (m_bActive)
		return;
	CPointCommentaryNode *active = CommentarySystem().ActiveNode();
	if (active && active->IsActive())
		active->StopIfPlaying();
	ToggleByPlayer();
}

void CPointCommentaryNode::InputStartUnstoppableCommentary(inputdata_t &data)
{
	if (m_bActive)
		return;
	// Set only after the check above, so a node already playing normally does not turn unstoppable
	// halfway. ResetAfterPlayback clears it.
	m_bUnstoppable = true;
	InputStartCommentary(data);
}

void CPointCommentaryNode::InputEnable(inputdata_t &data)
{
	ApplyDisabled(false);
	RefreshTransmitState();
}

void CPointCommentaryNode::InputDisable(inputdata_t &data)
{
	ApplyDisabled(true);
}
