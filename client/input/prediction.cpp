/*
 * Runs the local player's commands that the server has not yet acknowledged, so the client shows
 * their effect at once. Update saves the engine globals and calls RunPrediction, which restores
 * entity state, lets ChooseStartCommand pick the first command and then simulates the rest,
 * storing a snapshot per command. The packet callbacks compare those snapshots with the server's
 * data; the acknowledged count and error flag they leave decide how much the next Update can
 * reuse. Numbered slots count from 0 at the first command after the acknowledged one, and slot -1
 * is the server's state.
 */
#include "client/input/prediction.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "client/animation/baseanimating.h"
#include "client/core/calljournal.h"
#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/predictablelist.h"
#include "client/hud/pdumppanel.h"
#include "client/input/input.h"
#include "client/input/predictioncopy.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/player/iclientvehicle.h"
#include "engine/contents.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/movement/igamemovement.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/entity/predictableid.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/predictionsystem.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

extern ConVar cl_predict;
// FCVAR_USERINFO sends the value to the server, so it knows the client's choice here and for lag
// compensation below.
ConVar cl_predictweapons("cl_predictweapons", "1", FCVAR_USERINFO,
	"Perform client side prediction of weapon effects.");
ConVar cl_lagcompensation("cl_lagcompensation", "1", FCVAR_USERINFO,
	"Perform server side lag compensation of weapon firing events.");
ConVar cl_idealpitchscale("cl_idealpitchscale", "0.8", FCVAR_ARCHIVE);
ConVar cl_predictionlist("cl_predictionlist", "0", FCVAR_CHEAT, "Show which entities are predicting\n");
ConVar cl_pdump("cl_pdump", "-1", FCVAR_CHEAT, "Dump info about this entity to screen.");
ConVar cl_pclass("cl_pclass", "", FCVAR_CHEAT, "Dump entity by prediction classname.");
ConVar cl_pred_optimize("cl_pred_optimize", "2", 0,
	"Optimize for not copying data if didn't receive a network update (1), and also for not repredicting if there "
	"were no errors (2).");

IGameMovement *g_pGameMovement = nullptr;

namespace
{
// The one movement record, reused for every command.
CMoveRecord s_MoveRecord;

// A flag of m_fFlags: an entity prediction does not simulate.
const int kNoPredictedSimulationFlag = 0x40000;
// Absolute origin, velocity and angular velocity are stale.
const int kDirtyAbsoluteState = 0x3800;
// Longer origin errors are teleports; shorter ones are none.
const float kTeleportDistance = 64.0f;
const float kNoErrorDistance = 0.5f;
// Console lines of the error display, taken in turn.
const int kFirstErrorLine = 20;
const int kErrorLineCount = 20;
// The prediction list's lines: 0 to 19.
const int kPredictionListLines = 20;

bool PredictOn()
{
	return cl_predict.GetInt() != 0;
}

C_BasePlayer *LocalPlayer()
{
	return C_BasePlayer::LocalPlayer();
}

// The whole subtree is marked, because a child's absolute position and velocity are derived from
// its parent's.
void SetStateDirty(C_BaseEntity *entity)
{
	entity->m_iEFlags |= kDirtyAbsoluteState;
	for (C_BaseEntity *child = entity->GetFirstChildEntity(); child; child = child->GetNextSiblingEntity())
		SetStateDirty(child);
}

// The count is read again on each pass, but the index always advances. A callback that takes an
// entity off the list would make the walk skip its successor, so loops that may remove entities
// are written out by hand in this class.
template <typename Fn> void ForEachPredictable(Fn fn)
{
	CPredictableList *list = PredictableList();
	for (int i = 0; i < list->GetPredictableCount(); ++i)
	{
		if (C_BaseEntity *entity = list->GetPredictable(i))
			fn(entity);
	}
}

// The predictable list also holds entities the client created itself. Those have no active
// prediction and are passed over here, so snapshots are saved and restored only for the others.
template <typename Fn> void ForEachPredicted(Fn fn)
{
	ForEachPredictable([&](C_BaseEntity *entity) {
		if (entity->IsPredictionActive())
			fn(entity);
	});
}
} // namespace

CPrediction::CPrediction()
	: m_hLastGround(-1), m_bInPrediction(false), m_bFirstTimePredicted(false), m_bOldCLPredictValue(false),
	  m_nPreviousStartFrame(-1), m_nCommandsPredicted(0), m_nServerCommandsAcknowledged(0),
	  m_bPreviousAckHadErrors(0), m_nIncomingPacketNumber(0), m_flIdealPitch(0.0f)
{
}

void CPrediction::InitPrediction()
{
	// Recording the setting now keeps the first AfterNetworkData from taking it for a change and
	// reinitializing everything.
	m_bOldCLPredictValue = PredictOn();
}

// Entry point of a prediction pass. The remembered start frame tells whether the world has changed
// since the last call.
void CPrediction::Update(int startFrame, bool validFrame, int incomingAcknowledged, int outgoingCommand)
{
	// The old results are reused only when the start frame is the same, cl_pred_optimize is not 0
	// and prediction is on. With cl_pred_optimize at 0 every call restores the server's state and
	// predicts from there.
	const bool receivedNewWorldUpdate =
		!(startFrame == m_nPreviousStartFrame && cl_pred_optimize.GetInt() != 0 && PredictOn());
	m_nPreviousStartFrame = startFrame;
	if (!gpGlobals)
		return;
	// Simulation moves the current time and frame time to those of each command. The full copy is
	// put back afterwards so that the rest of the frame sees its own clock.
	const CEngineGlobals saved = *gpGlobals;
	RunPrediction(receivedNewWorldUpdate, validFrame, incomingAcknowledged, outgoingCommand);
	*gpGlobals = saved;
}

void CPrediction::RunPrediction(bool receivedNewWorldUpdate, bool validFrame, int incomingAcknowledged,
	int outgoingCommand)
{
	C_BasePlayer *player = LocalPlayer();
	if (!player)
		return;
	QAngle viewAngles(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetViewAngles(viewAngles);
	// The orientation follows the view even when the frame is not valid or prediction is off, so
	// turning stays immediate.
	player->SetLocalOrientation(viewAngles);
	if (!validFrame)
		return;
	if (!PredictOn())
	{
		player->SetLocalViewAngles(viewAngles);
		return;
	}

	AdvanceBoneCacheFrame();
	// Bone access is open only while the commands run. A return added between here and the closing
	// call would leave it open.
	C_BaseAnimating::SetBoneAccessRights(true, true);
	ReleaseStaleClientEntities(incomingAcknowledged);
	// This puts the server's state under the new run. ChooseStartCommand may still replace it with
	// a later predicted snapshot when there were no errors.
	if (receivedNewWorldUpdate)
		RestoreOriginalEntityState();
	RunPendingCommands(receivedNewWorldUpdate, player, incomingAcknowledged, outgoingCommand);
	C_BaseAnimating::SetBoneAccessRights(false, false);

	// The commands just run set angles of their own, so the engine's current view is applied again
	// before the ideal pitch is taken from it.
	player->SetLocalOrientation(viewAngles);
	ComputeIdealPitch(player, player->GetLocalPosition(), player->GetLocalOrientation(), player->m_vecViewOffset);
}

// Probes the floor ahead of a standing player and sets m_flIdealPitch when the floor rises or
// falls evenly, as stairs do. An uneven or unknown floor leaves the previous value; a flat one
// sets 0.
void CPrediction::ComputeIdealPitch(C_BasePlayer *player, const Vector &origin, const QAngle &angles,
	const Vector &viewOffset)
{
	const int kProbes = 6;
	if (!player || !(player->m_fFlags & FL_ONGROUND))
		return;
	Vector forward;
	AnglesToVectors(QAngle(angles.x, angles.y, angles.z), &forward, nullptr, nullptr);
	// The vector is flattened but not normalized, so the probes move closer as the view tilts: at
	// a pitch of 60 degrees they lie at half distance.
	forward.z = 0.0f;

	float heights[kProbes];
	for (int i = 0; i < kProbes; ++i)
	{
		// Six probes stand 36, 48, 60, 72, 84 and 96 units ahead, each traced from eye height down
		// 160 units.
		const float distance = 36.0f + 12.0f * i;
		const Vector top(origin.x + forward.x * distance, origin.y + forward.y * distance, origin.z + viewOffset.z);
		const Vector bottom(top.x, top.y, top.z - 160.0f);
		CTraceResult trace;
		UTIL_TraceLineIgnore(top, bottom, MASK_SOLID_BASE, player, COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
		// A start inside solid or no floor within reach gives no usable height, so the whole
		// measurement is given up.
		if (trace.m_bAllSolid || trace.m_flFraction == 1.0f)
			return;
		heights[i] = trace.m_vecEnd.z;
	}

	int direction = 0;
	int steps = 0;
	for (int i = 1; i < kProbes; ++i)
	{
		// Heights are compared in whole units, so a difference below one unit counts as level.
		const int step = static_cast<int>(heights[i] - heights[i - 1]);
		if (step == 0)
			continue;
		// The variable direction holds the size of the last step as well as its sign, so steps of
		// 8 and then 9 count as uneven.
		if (direction != 0 && step != direction)
			return;
		++steps;
		direction = step;
	}
	if (direction == 0)
	{
		m_flIdealPitch = 0.0f;
		return;
	}
	// A single step is not taken for a slope, and the earlier pitch stays.
	if (steps < 2)
		return;
	// Heights rising by 8 per probe, with the default scale of 0.8, give a pitch of -6.4, which
	// looks up; a descent gives a positive pitch.
	m_flIdealPitch = -direction * cl_idealpitchscale.GetFloat();
}

void CPrediction::RestoreOriginalEntityState()
{
	ForEachPredicted([](C_BaseEntity *entity) { entity->RestoreData("RestoreOriginalEntityState", -1, PC_EVERYTHING); });
}

void CPrediction::RestoreEntityToPredictedFrame(int slot)
{
	ForEachPredicted([slot](C_BaseEntity *entity) {
		entity->RestoreData("RestoreEntityToPredictedFrame", slot, PC_EVERYTHING);
	});
}

// Saves the state after one command under its slot. Entities are marked stale before the copy is
// made, so the save comes after the mark and not the other way round.
void CPrediction::StorePredictionResults(int slot)
{
	ForEachPredicted([slot](C_BaseEntity *entity) {
		SetStateDirty(entity);
		entity->SaveData("StorePredictionResults", slot, PC_EVERYTHING);
	});
}

// Renumbers the snapshots after the server has confirmed some commands, so that slot 0 again
// belongs to the first unconfirmed one. Counts outside 1 to predicted are ignored.
void CPrediction::DropAcknowledgedSnapshots(int acknowledged, int predicted)
{
	if (acknowledged <= 0 || acknowledged > predicted)
		return;
	ForEachPredicted([acknowledged](C_BaseEntity *entity) {
		if (!entity->HasPredictionSlots())
			return;
		void **slots = entity->m_pIntermediateData;
		// Only the pointers move. With 5 predicted and 2 acknowledged, slots 2, 3 and 4 become 0,
		// 1 and 2, and the two old buffers go to the end to be written again. The modulo keeps the
		// middle position inside the array.
		std::rotate(slots, slots + acknowledged % MULTIPLAYER_BACKUP, slots + MULTIPLAYER_BACKUP);
	});
}

// Returns how far past the acknowledged command the run begins, counted from 1, and leaves the
// entities in the state that precedes it. The counters are zeroed at the end because each new run
// and each new packet counts afresh.
int CPrediction::ChooseStartCommand(bool receivedNewWorldUpdate, int incomingAcknowledged, int outgoingCommand)
{
	int skip = 0;
	if (!receivedNewWorldUpdate)
	{
		// With 100 acknowledged and 105 outgoing, skip is 4. If 5 commands were predicted before,
		// slot 3 (the result of 104) is restored and 105 runs again.
		skip = std::max(0, outgoingCommand - (incomingAcknowledged + 1));
		if (skip < m_nCommandsPredicted)
			RestoreEntityToPredictedFrame(skip - 1);
		else
			skip = m_nCommandsPredicted;
	}
	else if (cl_pred_optimize.GetInt() >= 2 && !m_bPreviousAckHadErrors && m_nCommandsPredicted > 0 &&
			 m_nServerCommandsAcknowledged > 0 && m_nServerCommandsAcknowledged <= m_nCommandsPredicted)
	{
		// The newest snapshot has to be restored before the rotation renumbers it. With commands
		// 101 to 105 predicted and 2 of them acknowledged, slot 4 is restored, skip becomes 3 and
		// the run starts at 102 + 4 = 106.
		RestoreEntityToPredictedFrame(m_nCommandsPredicted - 1);
		DropAcknowledgedSnapshots(m_nServerCommandsAcknowledged, m_nCommandsPredicted);
		skip = m_nCommandsPredicted - m_nServerCommandsAcknowledged;
	}
	else
	{
		// Histories restart at the player's predicted time, one tick back.
		C_BasePlayer *player = LocalPlayer();
		const float savedTime = gpGlobals->m_flCurTime;
		// At tick base 100 and an interval of 0.015 the histories restart at 1.485, one tick
		// before the first command's 1.5.
		if (player)
			gpGlobals->m_flCurTime = player->m_nTickBase * gpGlobals->m_flIntervalPerTick - gpGlobals->m_flIntervalPerTick;
		ForEachPredictable([](C_BaseEntity *entity) { entity->ResetHistories(); });
		gpGlobals->m_flCurTime = savedTime;
	}
	m_nCommandsPredicted = 0;
	m_nServerCommandsAcknowledged = 0;
	m_bPreviousAckHadErrors = 0;
	return skip + 1;
}

// Runs the commands in sequence and keeps the bookkeeping of ChooseStartCommand consistent: the
// result of offset i goes to slot i - 1, and m_nCommandsPredicted ends as the last offset that
// ran.
bool CPrediction::RunPendingCommands(bool receivedNewWorldUpdate, C_BasePlayer *player, int incomingAcknowledged,
	int outgoingCommand)
{
	m_bInPrediction = true;
	// The ground (and what it rides on) stands where the server put it.
	for (C_BaseEntity *ground = player->GroundEntity(); ground && ground->GetEntityIndex() > 0;
		 ground = ground->GetMoveParentEntity())
		ground->ApplyNetworkedPlacement(false);

	int i = ChooseStartCommand(receivedNewWorldUpdate, incomingAcknowledged, outgoingCommand);
	// Offsets stop at MAX_PREDICTED_COMMANDS, however far the outgoing command is ahead.
	for (; incomingAcknowledged + i <= outgoingCommand && i < MAX_PREDICTED_COMMANDS + 1; ++i)
	{
		const int sequence = incomingAcknowledged + i;
		CUserCmd *command = input ? input->GetCommandBySequence(sequence) : nullptr;
		// Each command builds on the state left by the one before, so a gap ends the run instead
		// of being stepped over.
		if (!command)
			break;
		// Has to be read before hasbeenpredicted is set at the end of the pass. Events and
		// creation of entities depend on it during the simulation.
		m_bFirstTimePredicted = !command->hasbeenpredicted;
		// Taken before the simulation, because RunPlayerCommand advances the tick base.
		const float currentTime = player->m_nTickBase * gpGlobals->m_flIntervalPerTick;
		SimulatePredictables(sequence, currentTime, command, player);
		// The entities may have moved the clock, so it is set to this command's time again before
		// touches end and results are stored.
		gpGlobals->m_flCurTime = currentTime;
		gpGlobals->m_flFrameTime = gpGlobals->m_flIntervalPerTick;
		EndStaleTouches();
		StorePredictionResults(i - 1);
		m_nCommandsPredicted = i;
		// The tick base has already advanced here, so this is the tick after the newest command.
		if (sequence == outgoingCommand)
			player->m_nFinalPredictedTick = player->m_nTickBase;
		command->hasbeenpredicted = true;
	}
	m_bInPrediction = false;
	return true;
}

// Simulates all eligible predictables for one command. The player gets the command through its
// context, and the other entities share the same tick time.
void CPrediction::SimulatePredictables(int commandNumber, float currentTime, CUserCmd *command, C_BasePlayer *player)
{
	C_BasePlayer::CommandContext *context = player->GetCommandContext();
	context->needsprocessing = true;
	context->cmd = *command;
	context->command_number = commandNumber;

	// Effects of a command that runs again were already played the first time. The suppression is
	// lifted after the loop in every case.
	IPredictionSystem::SuppressEventsForAll(!m_bFirstTimePredicted);
	// Simulation ticks recorded by an earlier run are wiped before any entity simulates, since the
	// same ticks are now run again.
	ForEachPredictable([](C_BaseEntity *entity) { entity->m_nSimulationTick = -1; });

	CPredictableList *list = PredictableList();
	for (int i = 0; i < list->GetPredictableCount(); ++i)
	{
		// Set for each entity, because the one simulated before may have left another time behind.
		gpGlobals->m_flCurTime = currentTime;
		gpGlobals->m_flFrameTime = gpGlobals->m_flIntervalPerTick;
		C_BaseEntity *entity = list->GetPredictable(i);
		if (!entity || (entity->m_fFlags & kNoPredictedSimulationFlag) || entity->m_bIsPlayerSimulated)
			continue;
		// The entity is given the chance to note its old values before simulation changes them,
		// and only when the change event was queued.
		if (QueueDataChangedEvent(entity, DATA_UPDATE_DATATABLE_CHANGED, &entity->m_DataChangeEventRef))
			entity->BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
		// An entity the client made during prediction is not rewound to a snapshot like the
		// others, so it advances only when the command is new.
		if (entity->WasCreatedByPrediction() && !m_bFirstTimePredicted)
			continue;
		// The handle is taken while the entity surely exists. Afterwards the pointer is only
		// compared with what the handle resolves to, and is not followed unless they match.
		const CBaseHandle handle = entity->GetRefEHandle();
		entity->PhysicsSimulate();
		// A think may remove its own entity (a sprite faded out): it left the
		// list, and the next one now has its index.
		if (ResolveClientHandle(handle) != entity)
		{
			--i;
			continue;
		}
		entity->LatchHistories(LATCH_ANIMATION_VAR | LATCH_SIMULATION_VAR);
	}
	IPredictionSystem::SuppressEventsForAll(false);
}

void CPrediction::EndStaleTouches()
{
	ForEachPredictable([](C_BaseEntity *entity) {
		if (entity->CheckUntouchPending())
			entity->CheckForUntouch();
	});
}

// Runs one full tick of the player: command state, weapon and impulse, thinks, movement, then the
// think after movement. The current command, the random seed and the prediction player are set at
// the start and must be cleared at the end, so an early return in between would leak them.
void CPrediction::RunPlayerCommand(C_BasePlayer *player, CUserCmd *command, IMoveHelper *moveHelper)
{
	// Counting restarts with every command, so entities created in a repeated run are numbered
	// from the same start as in the first.
	CPredictableEntityId::ResetInstanceCounters();
	player->m_pCurrentCommand = command;
	SetPredictionSeedFromCommand(command);
	C_BaseEntity::SetPredictionPlayer(player, command->command_number);
	// Time follows the tick base and not the frame: at an interval of 0.015, tick 100 is 1.5 and
	// the next command runs at 1.515.
	gpGlobals->m_flCurTime = player->m_nTickBase * gpGlobals->m_flIntervalPerTick;
	gpGlobals->m_flFrameTime = gpGlobals->m_flIntervalPerTick;

	// A weapon switch the command asks for happens now, not when the server
	// answers. The classname lives in a buffer the search overwrites: it is
	// copied first.
	if (command->weaponselect != 0 && cl_entitylist)
	{
		C_BaseEntity *entity = cl_entitylist->GetEntityAtIndex(command->weaponselect);
		if (C_BaseCombatWeapon *weapon = entity ? entity->AsCombatWeapon() : nullptr)
		{
			char classname[64];
			V_CopyString(classname, weapon->GetClassname(), static_cast<int>(sizeof(classname)));
			player->SelectWeaponByName(classname, command->weaponsubtype);
		}
	}

	// In a vehicle the impulse is dropped unless the player may use normal weapons there. An
	// impulse of 0 leaves the player's value alone.
	if (command->impulse != 0 && (!ResolveClientHandle(player->m_hVehicle) || player->UsesStandardWeaponsInVehicle()))
		player->m_nImpulse = command->impulse;

	player->LatchButtons(command->buttons);
	ApplyBaseVelocity(player, gpGlobals->m_flIntervalPerTick);
	player->SetLocalViewAngles(command->viewangles);

	if (player->RunThinkFunctions(0))
		player->BeforeMovementThink();
	if (player->m_nNextThinkTick > 0 && player->m_nTickBase >= player->m_nNextThinkTick)
	{
		// Cleared before the think runs, so that the think can schedule its next tick; clearing it
		// afterwards would erase that.
		player->m_nNextThinkTick = -1;
		player->RunThink();
	}

	// The record carries the move both ways: it is filled from player and command, changed by
	// either the vehicle or the game movement, and copied back by FinishPlayerMove.
	SetupPlayerMove(player, command, moveHelper, &s_MoveRecord);
	if (IClientVehicle *vehicle = player->VehicleInterface())
		vehicle->RunMove(player, &s_MoveRecord);
	else if (g_pGameMovement)
		g_pGameMovement->MovePlayer(player, &s_MoveRecord);
	FinishPlayerMove(player, command, &s_MoveRecord);

	player->PostThink();

	player->m_pCurrentCommand = nullptr;
	SetPredictionSeedFromCommand(nullptr);
	C_BaseEntity::SetPredictionPlayer(nullptr);
	// Advanced last, since everything above derives its time from this tick.
	player->m_nTickBase++;
}

// Folds the pushed velocity, such as that of a conveyor, into the player's own and clears it so
// that it is not added twice. A base of 100 at a frame time of 0.015 adds 100.75.
void CPrediction::ApplyBaseVelocity(C_BasePlayer *player, float frameTime)
{
	const Vector base = player->m_vecBaseVelocity;
	if (base.x == 0.0f && base.y == 0.0f && base.z == 0.0f)
		return;
	player->SetAbsoluteVelocity(player->CurrentAbsVelocity() + base * (1.0f + frameTime * 0.5f));
	player->m_vecBaseVelocity = Vector(0.0f, 0.0f, 0.0f);
}

void CPrediction::SetupPlayerMove(C_BasePlayer *player, CUserCmd *command, IMoveHelper *moveHelper,
	CMoveRecord *record)
{
	record->m_nRunFlags = IsFirstPredictionOfCommand() ? MOVE_RECORD_FIRST_RUN : 0;
	record->m_hPlayer = player->GetRefEHandle();
	record->m_vecVelocity = player->CurrentAbsVelocity();
	record->m_vecAbsOrigin = player->m_vecNetworkOrigin;
	// The record is reused, so its angles still hold those of the move set up before. They must be
	// saved before the new view angles overwrite them.
	record->m_angOldAngles = record->m_angAngles;
	record->m_nOldButtons = player->m_Local.m_nOldButtons;
	record->m_flPlayerMaxSpeed = player->m_flMaxspeed;
	record->m_angAngles = command->viewangles;
	record->m_angViewAngles = command->viewangles;
	record->m_nImpulse = command->impulse;
	record->m_nButtons = command->buttons;

	record->m_angAbsViewAngles = command->viewangles;
	// On a parent the command's angles are relative to it. Multiplying the parent's matrix by the
	// view's gives the world angles; without a parent both are the same.
	if (C_BaseEntity *parent = player->GetMoveParentEntity())
	{
		Matrix3x4 view;
		AnglesToMatrix3x4(command->viewangles, view);
		Matrix3x4 world;
		ConcatMatrix3x4(parent->GetRenderToWorldMatrix(), view, world);
		Matrix3x4ToAngles(world, record->m_angAbsViewAngles);
	}

	// A player at controls sends no walking movement, but buttons, impulse and angles still go
	// through.
	const bool atControls = (player->m_fFlags & FL_ATCONTROLS) != 0;
	record->m_flForwardMove = atControls ? 0.0f : command->forwardmove;
	record->m_flSideMove = atControls ? 0.0f : command->sidemove;
	record->m_flUpMove = atControls ? 0.0f : command->upmove;
	if (IClientVehicle *vehicle = player->VehicleInterface())
		vehicle->PrepareMove(player, command, moveHelper, record);

	// A live constraint entity is followed to where it is now; without one the player's stored
	// centre applies.
	if (C_BaseEntity *constraint = ResolveClientHandle(player->m_hConstraintEntity))
		record->m_vecConstraintCenter = constraint->GetAbsoluteOrigin();
	else
		record->m_vecConstraintCenter = player->m_vecConstraintCenter;
	record->m_flConstraintRadius = player->m_flConstraintRadius;
	record->m_flConstraintWidth = player->m_flConstraintWidth;
	record->m_flConstraintSpeedFactor = player->m_flConstraintSpeedFactor;
}

void CPrediction::FinishPlayerMove(C_BasePlayer *player, CUserCmd *command, CMoveRecord *record)
{
	// Through the setter, so that the absolute velocity the next command
	// starts from follows.
	player->SetLocalVelocity(record->m_vecVelocity);
	// The network origin is what SetupPlayerMove reads for the next command, and the local
	// position set below is what the entity uses, so both are written.
	player->m_vecNetworkOrigin = record->m_vecAbsOrigin;
	// Next command these are the old buttons, against which the movement can tell a new press from
	// a held one.
	player->m_Local.m_nOldButtons = record->m_nButtons;
	player->m_flMaxspeed = record->m_flPlayerMaxSpeed;
	C_BaseEntity *ground = player->GroundEntity();
	m_hLastGround = ground ? ground->GetRefEHandle().ToInt() : -1;
	player->SetLocalPosition(record->m_vecAbsOrigin);
	if (IClientVehicle *vehicle = player->VehicleInterface())
		vehicle->FinishMove(player, command, record);
}

void CPrediction::BeforeEntityPacket(int commandsAcknowledged, int incomingPacket)
{
	// Stored even when prediction is off. ReleaseStaleClientEntities compares it with the packet
	// in which an entity's removal was noted.
	m_nIncomingPacketNumber = incomingPacket;
	if (!PredictOn())
	{
		// Switching prediction off takes effect here, at the next packet, not when the setting
		// changes.
		RemoveAllPredictables();
		return;
	}
	if (!LocalPlayer())
		return;
	ForEachPredicted([commandsAcknowledged](C_BaseEntity *entity) {
		entity->PreEntityPacketReceived(commandsAcknowledged);
	});
}

void CPrediction::AfterEntityPacket()
{
	CallJournal_RecordFrame("CPrediction::AfterEntityPacket");
	if (!PredictOn() || !LocalPlayer())
		return;
	ForEachPredicted([](C_BaseEntity *entity) { entity->PostEntityPacketReceived(); });
}

bool CPrediction::AfterNetworkData(int commandsAcknowledged)
{
	const bool errorCheck = commandsAcknowledged > 0;
	// Several packets may arrive between two runs, so the counts add up, 2 and then 1 giving 3,
	// until ChooseStartCommand uses and clears them.
	m_nServerCommandsAcknowledged += commandsAcknowledged;
	m_bPreviousAckHadErrors = 0;
	if (!LocalPlayer())
		return false;

	if (PredictOn())
	{
		const int acknowledged = m_nServerCommandsAcknowledged;
		bool errors = false;
		ForEachPredicted([&](C_BaseEntity *entity) {
			// The comparison has to run for every entity, so the loop does not stop at the first
			// error.
			if (entity->PostNetworkDataReceived(acknowledged))
				errors = true;
		});
		m_bPreviousAckHadErrors = errors ? 1 : 0;
		if (cl_predictionlist.GetInt() != 0)
			ShowPredictionList(cl_predictionlist.GetInt() >= 2);
		if (errorCheck)
			MeasureOriginError(acknowledged);
	}

	if (errorCheck)
		FillPredictionDump(m_nServerCommandsAcknowledged);

	const bool predictOn = PredictOn();
	// A change in either direction discards the counters and the start frame, so the next run
	// begins from the server's state. Entities are set up again only when prediction comes on.
	if (predictOn != m_bOldCLPredictValue)
	{
		if (!m_bOldCLPredictValue)
			ReinitPredictables();
		m_nCommandsPredicted = 0;
		m_nServerCommandsAcknowledged = 0;
		m_nPreviousStartFrame = -1;
	}
	m_bOldCLPredictValue = predictOn;
	return m_bOldCLPredictValue;
}

// The prediction dump panel, when there is one, shows the first predicted
// entity "cl_pdump" names by index (or, while it is -1, whose prediction
// class "cl_pclass" names), else the entity of index "cl_pdump"; with
// neither it is cleared.
void CPrediction::FillPredictionDump(int acknowledged)
{
	CPDumpPanel *panel = GetPredictionDumpPanel();
	if (!panel)
		return;
	const int wanted = cl_pdump.GetInt();
	const char *wantedClass = cl_pclass.GetString();
	auto isTarget = [&](C_BaseEntity *entity) {
		if (wanted != -1)
			return entity->GetEntityIndex() == wanted;
		if (!wantedClass[0])
			return false;
		DataDescMap *description = entity->GetPredictionDescription();
		return description && description->className && V_CompareNoCase(description->className, wantedClass) == 0;
	};
	bool dumped = false;
	if (PredictOn())
	{
		ForEachPredicted([&](C_BaseEntity *entity) {
			// The walk cannot be broken off, so the flag keeps later matches from replacing the
			// first.
			if (!dumped && isTarget(entity))
			{
				panel->DumpEntity(entity, acknowledged);
				dumped = true;
			}
		});
	}
	// Reached for an entity that is not predicted; the index is checked against the list before it
	// is looked up.
	if (!dumped && wanted >= 0 && cl_entitylist && wanted <= cl_entitylist->GetHighestUsedIndex())
	{
		if (C_BaseEntity *entity = cl_entitylist->GetEntityAtIndex(wanted))
		{
			panel->DumpEntity(entity, acknowledged);
			dumped = true;
		}
	}
	if (!dumped)
		panel->Clear();
}

namespace
{
// A line of the prediction list: the engine's fixed-width notify line in
// (0.8, 1, 1) for 2 seconds.
void PrintListLine(int line, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Text beyond 255 characters is cut. The engine pointer is used unchecked, so callers test it
// first, as ShowPredictionList does.
void PrintListLine(int line, const char *format, ...)
{
	char text[256];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	ConNPrintInfo info = {};
	info.index = line;
	info.timeToLive = 2.0f;
	info.color[0] = 0.8f;
	info.color[1] = 1.0f;
	info.color[2] = 1.0f;
	info.fixedWidthFont = true;
	// The finished text goes through "%s", so a percent sign in a class name is not read as a
	// format.
	engine->Con_NXPrintf(&info, "%s", text);
}
} // namespace

// "cl_predictionlist": one console line per predictable (its index, or its
// handle when it has none; its class; predicted or client created), with 2
// the class's and the snapshots' sizes and a totals line; the lines after
// them up to the last of the list's are cleared.
void CPrediction::ShowPredictionList(bool withSizes)
{
	if (!engine)
		return;
	CPredictableList *list = PredictableList();
	int line = 0;
	int classBytes = 0;
	int snapshotBytes = 0;
	char label[32];
	for (int i = 0; i < list->GetPredictableCount() && line < kPredictionListLines; ++i)
	{
		C_BaseEntity *entity = list->GetPredictable(i);
		if (!entity)
			continue;
		if (entity->GetEntityIndex() >= 0)
			snprintf(label, sizeof(label), "%i", entity->GetEntityIndex());
		else
			snprintf(label, sizeof(label), "handle %u", static_cast<unsigned>(entity->GetRefEHandle().ToInt()));
		const char *className = entity->GetDeclaredClassName();
		const char *kind = entity->IsPredictionActive() ? "predicted" : "client created";
		if (!withSizes)
		{
			PrintListLine(line++, "%15s %30s: %15s", label, className, kind);
			continue;
		}
		IClassMap *classMap = GetClientClassMap();
		// A negative size from the class map counts as 0, which keeps it out of the totals.
		const int classSize = std::max(0, classMap->GetSizeByMapName(classMap->LookupMapName(className)));
		// One snapshot more than MULTIPLAYER_BACKUP is counted, for the server state next to the
		// numbered slots.
		const int snapshotSize = ComputePackedSize(entity->GetPredictionDescription()) * (MULTIPLAYER_BACKUP + 1);
		classBytes += classSize;
		snapshotBytes += snapshotSize;
		PrintListLine(line++, "%15s %30s (%5i / %5i bytes): %15s", label, className, classSize, snapshotSize, kind);
	}
	// When the entities fill all 20 lines there is no room for the totals, and they are left out.
	if (withSizes && line < kPredictionListLines)
	{
		// Two texts of the byte-size helper's rotating buffers, taken in turn.
		const char *classText = V_FormatByteSize(static_cast<float>(classBytes), 2, true);
		const char *snapshotText = V_FormatByteSize(static_cast<float>(snapshotBytes), 2, true);
		PrintListLine(line++, "%15s %27s (%s / %s)  %14s", "totals:", "", classText, snapshotText, "");
	}
	while (line < kPredictionListLines)
		PrintListLine(line++, "%s", "");
}

void CPrediction::MeasureOriginError(int commandsAcknowledged)
{
	C_BasePlayer *player = LocalPlayer();
	if (!engine || !engine->IsInGame() || !PredictOn() || !player || !player->HasPredictionSlots())
		return;
	// Slots count from 0, so after 3 acknowledged commands the prediction to compare is in slot 2.
	const void *snapshot = player->GetPredictionSlot(commandsAcknowledged - 1);
	DataDescMap *description = player->GetPredictionDescription();
	const FieldDesc *field = FindPredictionField(description, "m_vecNetworkOrigin");
	if (!snapshot || !field)
		return;
	Vector predicted;
	// The snapshot is a packed copy, so the value is found by the field's packed offset and not by
	// its place in the class.
	std::memcpy(&predicted, static_cast<const char *>(snapshot) + field->secondOffset, sizeof(predicted));
	// The error is where the eyes were predicted against where the server
	// has them: an origin the server moved by as much as it took from the
	// view offset (a player that starts observing is moved up into its eyes)
	// left the view where it was, and is no error.
	Vector predictedOffset = player->m_vecViewOffset;
	if (const FieldDesc *offset = FindPredictionField(description, "m_vecViewOffset"))
		std::memcpy(&predictedOffset, static_cast<const char *>(snapshot) + offset->secondOffset,
			sizeof(predictedOffset));
	// A prediction at height 0 with offset 64 and a server origin at 64 with offset 0 put the eyes
	// at the same place, and the difference is 0.
	const Vector delta = (predicted + predictedOffset) - (player->m_vecNetworkOrigin + player->m_vecViewOffset);
	const float length = delta.Length();
	// A length of exactly 0.5 is ignored, while one of exactly 64 is still smoothed as an error.
	if (length > kTeleportDistance || length <= kNoErrorDistance)
		return;
	player->NotePredictionError(delta);
	if (cl_showerror.GetInt() > 0)
	{
		static int s_nLine = 0;
		ConNPrintInfo info = {};
		info.index = kFirstErrorLine + s_nLine;
		info.timeToLive = 2.0f;
		info.color[0] = 1.0f;
		info.color[1] = 0.95f;
		info.color[2] = 0.7f;
		info.fixedWidthFont = true;
		engine->Con_NXPrintf(&info, "pred error %6.3f units (%6.3f %6.3f %6.3f)", length, delta.x, delta.y, delta.z);
		s_nLine = (s_nLine + 1) % kErrorLineCount;
	}
}

void CPrediction::OnUncompressedPacket()
{
	// None of the stored predictions are built upon after this: with no commands counted and no
	// known start frame, the next Update predicts from the server's state.
	m_nCommandsPredicted = 0;
	m_nServerCommandsAcknowledged = 0;
	m_nPreviousStartFrame = -1;
}

// Removes entities the client created ahead of the server, once the server has either taken them
// over or passed their command without confirming them.
void CPrediction::ReleaseStaleClientEntities(int sequence)
{
	CPredictableList *list = PredictableList();
	// Walked from the end, because releasing an entity takes it off the list and would shift those
	// still to come.
	for (int i = list->GetPredictableCount() - 1; i >= 0; --i)
	{
		C_BaseEntity *entity = list->GetPredictable(i);
		if (!entity || entity->IsPredictionActive() || !entity->GetPredictionContext())
			continue;
		PredictionCreationRecord *record = entity->GetPredictionContext();
		if (entity->m_PredictableID.IsAcknowledged())
		{
			// The server's copy took over; it goes once that was seen in an
			// earlier packet than this one.
			if (!entity->IsRemovalPending() || entity->GetRemovalPacket() == m_nIncomingPacketNumber)
				continue;
			// The server's entity is told while the client's copy still exists, so it can take
			// over what it needs from it.
			if (C_BaseEntity *server = ResolveClientHandle(record->m_hServerEntity))
				server->OnPredictedEntityRemove(true, entity);
			entity->ReleaseObject();
			continue;
		}
		// With 100 acknowledged, an entity created by command 101 may still be confirmed and
		// stays; one from command 100 or earlier was not confirmed and goes.
		if (record->m_nCreationCommandNumber > sequence)
			continue;
		if (entity->IsMarkedForDeletion())
			continue;
		if (cl_showerror.GetInt() != 0)
		{
			Msg("Removing unack'ed predicted entity:  %s created %s(%i) id == %s : %p\n",
				entity->GetDeclaredClassName(), record->m_pszCreationModule ? record->m_pszCreationModule : "",
				record->m_nCreationLineNumber, entity->m_PredictableID.Describe(), static_cast<const void *>(entity));
		}
		entity->ReleaseObject();
	}
}

void CPrediction::RemoveAllPredictables()
{
	int predicted = 0;
	int created = 0;
	CPredictableList *list = PredictableList();
	// Backwards for the same reason as above: both kinds of release can shorten the list.
	for (int i = list->GetPredictableCount() - 1; i >= 0; --i)
	{
		C_BaseEntity *entity = list->GetPredictable(i);
		if (!entity)
			continue;
		if (entity->IsPredictionActive())
		{
			entity->ReleasePredictedEntity();
			++predicted;
		}
		else if (entity->WasCreatedByPrediction())
		{
			entity->ReleaseObject();
			++created;
		}
	}
	if (predicted || created)
		Msg("Shutdown %i predictable entities and %i client-created entities\n", predicted, created);
}

// Offers every indexed entity that is not yet predicted the chance to start. The number printed is
// the length of the whole list, not the number newly added.
void CPrediction::ReinitPredictables()
{
	if (cl_entitylist)
	{
		const int highest = cl_entitylist->GetHighestUsedIndex();
		for (int i = 0; i <= highest; ++i)
		{
			C_BaseEntity *entity = cl_entitylist->GetEntityAtIndex(i);
			if (entity && !entity->IsPredictionActive())
				entity->MaybeStartPrediction("ReinitPredictables");
		}
	}
	Msg("Reinitialized %i predictable entities\n", PredictableList()->GetPredictableCount());
}

int CPrediction::GetWaterLevel()
{
	C_BasePlayer *player = LocalPlayer();
	return player ? player->m_nWaterLevel : 0;
}

void CPrediction::GetViewPosition(Vector &origin)
{
	C_BasePlayer *player = LocalPlayer();
	origin = player ? player->GetLocalPosition() : Vector(0.0f, 0.0f, 0.0f);
}

void CPrediction::SetViewPosition(const Vector &origin)
{
	C_BasePlayer *player = LocalPlayer();
	if (!player)
		return;
	// Position and network origin must agree, or the next move would start from the old place.
	// Clearing the history stops interpolation from sliding between the two.
	player->SetLocalPosition(origin);
	player->m_vecNetworkOrigin = origin;
	player->m_iv_vecOrigin.ClearHistory();
}

void CPrediction::GetViewDirection(QAngle &angles)
{
	C_BasePlayer *player = LocalPlayer();
	angles = player ? player->GetLocalOrientation() : QAngle(0.0f, 0.0f, 0.0f);
}

void CPrediction::SetViewDirection(const QAngle &angles)
{
	C_BasePlayer *player = LocalPlayer();
	if (!player)
		return;
	// The same three steps as for the position, applied to the rotation.
	player->SetLocalOrientation(angles);
	player->m_angNetworkAngles = angles;
	player->m_iv_angRotation.ClearHistory();
}

void CPrediction::GetLocalViewDirection(QAngle &angles)
{
	C_BasePlayer *player = LocalPlayer();
	// This is the player's own view angle, which can differ from the entity's orientation returned
	// by GetViewDirection.
	angles = player ? player->pl.v_angle : QAngle(0.0f, 0.0f, 0.0f);
}

void CPrediction::SetLocalViewDirection(const QAngle &angles)
{
	if (C_BasePlayer *player = LocalPlayer())
		player->SetLocalViewAngles(angles);
}
