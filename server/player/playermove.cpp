/*
 * Runs one user command on the server and keeps track of which runner object does so.
 * ExecuteCommand sets the clock from the player's tick base, runs due thinks, fills the shared
 * move record, lets the vehicle or the game movement change it, writes it back to the player, and
 * then delivers touches and advances the tick base. The move record, the command player and the
 * prediction seed are global, so one command must finish before another starts. CreatePredicted
 * relies on that state to label entities made during a command.
 */
#include "server/player/playermove.h"

#include "engine/icvar.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/movement/imovehelper.h"
#include "game_shared/entity/predictableid.h"
#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/bullets.h"
#include "server/core/level/mapentities.h"
#include "server/core/gameinterface.h"
#include "server/game/gamerules.h"
#include "server/physics/iservervehicle.h"
#include "server/player/baseplayer.h"
#include "game_shared/movement/gamemovement.h"
#include "tier1/appsystems.h"
#include "tier1/matrix3x4.h"

namespace
{
CPlayerMove s_BaseRunner;
// The library's runner (the game's once it installs one) and the one in
// use, which a test may replace for a while.
CPlayerMove *s_pLibraryRunner = &s_BaseRunner;
CPlayerMove *s_pRunner = &s_BaseRunner;
CMoveRecord s_MoveRecord;

// Paused commands keep their movement only for a noclip player with cheats
// and "sv_noclipduringpause" on.
bool NoclipDuringPause(CBasePlayer *player)
{
	if (player->m_MoveType != MOVETYPE_NOCLIP || !g_pSvCheats || g_pSvCheats->GetInt() == 0)
		return false;
	ConVar *var = g_pCVar ? g_pCVar->FindVar("sv_noclipduringpause") : nullptr;
	return var && var->GetInt() != 0;
}
} // namespace

CPlayerMove *PlayerMove()
{
	return s_pRunner;
}

void SetPlayerMove(CPlayerMove *runner)
{
	// Null returns to the library's runner, which may be the game's and not the base one.
	s_pRunner = runner ? runner : s_pLibraryRunner;
}

void InstallLibraryPlayerMove(CPlayerMove *runner)
{
	s_pLibraryRunner = runner ? runner : &s_BaseRunner;
	// Installing also ends a replacement made through SetPlayerMove, since both pointers now name
	// the same runner.
	s_pRunner = s_pLibraryRunner;
}

CPlayerMove *BasePlayerMove()
{
	return &s_BaseRunner;
}

CMoveRecord *ServerMoveRecord()
{
	return &s_MoveRecord;
}

bool PausedMovementSurvives(CBasePlayer *player)
{
	return NoclipDuringPause(player);
}

void CPlayerMove::BeginCommand(CBasePlayer *player, CUserCmd *command)
{
	// Entities the command creates are numbered from 0 again.
	CPredictableEntityId::ResetInstanceCounters();
	// The command, the seed and the command player are set together here and cleared together at
	// the end of ExecuteCommand.
	player->m_pCurrentCommand = command;
	SetPredictionSeedFromCommand(command);
	SetCommandPlayer(player);
}

void CPlayerMove::ExecuteCommand(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper)
{
	BeginCommand(player, command);

	// Time is the player's own: tick base 200 at 0.015 seconds a tick gives 3.0. The globals are
	// not put back here, so a caller that needs the old values must save them, as
	// CPlayerInfo::RunPlayerMove does.
	gpGlobals->m_flCurTime = static_cast<float>(player->m_nTickBase) * gpGlobals->m_flIntervalPerTick;
	// A paused command still runs, but with a frame time of zero.
	gpGlobals->m_flFrameTime =
		(player->IsGamePaused() && !NoclipDuringPause(player)) ? 0.0f : gpGlobals->m_flIntervalPerTick;

	GameSystems_BeforePlayerCommand(player, command);

	if (command->weaponselect != 0)
		player->SelectCommandWeapon(command->weaponselect, command->weaponsubtype);

	// In a seat whose passenger has no weapons the impulse is not taken.
	IServerVehicle *vehicle = player->VehicleInterface();
	// A zero impulse is not stored, so one still waiting from an earlier command isn't erased.
	if (command->impulse != 0 && (!vehicle || player->UsesStandardWeaponsInVehicle()))
		player->m_nImpulse = command->impulse;

	player->LatchButtons(command->buttons);
	ApplyGroundVelocity(player, gpGlobals->m_flIntervalPerTick);

	CMoveRecord *record = ServerMoveRecord();
	// The old angles must be saved before the view is overwritten below.
	record->m_angOldAngles = player->pl.v_angle;
	// With FIXANGLE_NONE the command sets the view; a relative fix adds its change, so yaw 90 with
	// a change of 15 gives 105. In any other mode the angles already on the player stand and the
	// command's are ignored.
	if (player->pl.fixangle == FIXANGLE_NONE)
		player->pl.v_angle = command->viewangles;
	else if (player->pl.fixangle == FIXANGLE_RELATIVE)
		player->pl.v_angle = QAngle(command->viewangles.x + player->pl.anglechange.x,
			command->viewangles.y + player->pl.anglechange.y, command->viewangles.z + player->pl.anglechange.z);

	if (PhysicsRunDueThinks(player, THINK_RUN_ALL))
	{
		if (g_pGameRules)
			g_pGameRules->OnPlayerThink(player);
		player->BeforeMovementThink();
	}

	const int nextThink = player->NextThinkTickOf();
	// Zero or less means no think is scheduled. At tick base 200 a think set for 200 runs now and
	// one for 201 waits.
	if (nextThink > 0 && nextThink <= player->m_nTickBase)
	{
		// The schedule is cleared before the think runs, because the think may set its own next
		// time, which clearing afterwards would erase.
		player->ScheduleThink(-1.0f);
		player->RunThink();
	}

	// Filled after the thinks, so that a position or velocity they changed goes into the movement.
	FillMoveRecord(player, command, helper, record);
	const bool wasObserving = (player->m_afPhysicsFlags & PFLAG_OBSERVER) != 0;
	// Kept to measure the lift of a death during the step: if the player goes from z 96 to 160
	// while the record ends at z 100, the difference of 64 moves the record to 164.
	const Vector originBefore = player->CurrentAbsOrigin();
	// A seated player moves with its vehicle: the vehicle's step replaces
	// the player's own movement.
	if (vehicle)
		vehicle->RunMove(player, record);
	else
		GameMovement()->MovePlayer(player, record);
	// A death during the step (a fall's damage) set the player up as an
	// observer, lifted to its eye; the record still holds the feet where
	// the step left them, and copying it back as it is would undo the lift
	// and leave the observer in the floor. The lift goes onto the record.
	if (!wasObserving && (player->m_afPhysicsFlags & PFLAG_OBSERVER))
		record->m_vecAbsOrigin += player->CurrentAbsOrigin() - originBefore;
	// The result goes back to the player before the touches run, so triggers are tested at the
	// place where the step ended.
	ApplyMoveRecord(player, command, record);
	if (helper)
		helper->RunTouches();
	player->PostThink();

	// The command belongs to the caller and may be a local variable, as in
	// CPlayerInfo::RunPlayerMove, so the pointer must not outlast this call.
	player->m_pCurrentCommand = nullptr;
	SetPredictionSeedFromCommand(nullptr);
	SetCommandPlayer(nullptr);
	player->NoteNetworkVarChanged(&player->m_nTickBase);
	// Advanced last, since the clock and the think test above use this command's tick; the next
	// command then runs one tick later.
	++player->m_nTickBase;
}

void CPlayerMove::FillMoveRecord(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record)
{
	(void)helper;
	record->m_nRunFlags = MOVE_RECORD_FIRST_RUN;
	record->m_hPlayer = player->GetEntityHandle();
	record->m_nImpulse = command->impulse;
	record->m_angViewAngles = command->viewangles;
	// With a parent, the command's angles are relative to it. Angles can't simply be added in
	// general, so both rotations are combined as matrices; for a parent turned to yaw 90 and a
	// view yaw of 30 the result is 120.
	if (player->MoveParentEntity())
	{
		Matrix3x4 parentToWorld;
		player->GetParentToWorldTransform(parentToWorld);
		Matrix3x4 rotation;
		AnglesToMatrix3x4(command->viewangles, rotation);
		Matrix3x4 world;
		ConcatMatrix3x4(parentToWorld, rotation, world);
		Matrix3x4ToAngles(world, record->m_angAbsViewAngles);
	}
	else
	{
		record->m_angAbsViewAngles = command->viewangles;
	}
	record->m_nButtons = command->buttons;
	// These are the buttons that ApplyMoveRecord stored after the previous command, so the
	// movement can tell a fresh press from a held button.
	record->m_nOldButtons = player->m_Local.m_nOldButtons;
	const bool atControls = (player->m_fFlags & FL_ATCONTROLS) != 0;
	// A player at controls doesn't walk, but its buttons are still passed on.
	record->m_flForwardMove = atControls ? 0.0f : command->forwardmove;
	record->m_flSideMove = atControls ? 0.0f : command->sidemove;
	record->m_flUpMove = atControls ? 0.0f : command->upmove;
	record->m_flPlayerMaxSpeed = player->m_flMaxspeed;
	record->m_vecVelocity = player->CurrentAbsVelocity();
	// Taken from the player's view, which includes an angle fix, whereas m_angViewAngles holds the
	// command's raw angles.
	record->m_angAngles = player->pl.v_angle;
	record->m_vecAbsOrigin = player->CurrentAbsOrigin();
	CBaseEntity *constraint = player->m_hConstraintEntity.Get();
	// The centre follows the constraint entity while it exists; otherwise the stored point is
	// used.
	record->m_vecConstraintCenter = constraint ? constraint->CurrentAbsOrigin() : player->m_vecConstraintCenter;
	record->m_flConstraintRadius = player->m_flConstraintRadius;
	record->m_flConstraintWidth = player->m_flConstraintWidth;
	record->m_flConstraintSpeedFactor = player->m_flConstraintSpeedFactor;
}

void CPlayerMove::ApplyMoveRecord(CBasePlayer *player, CUserCmd *command, CMoveRecord *record)
{
	(void)command;
	player->StoreNetworked(player->m_flMaxspeed, record->m_flPlayerMaxSpeed);
	player->SetAbsoluteOrigin(record->m_vecAbsOrigin);
	player->SetAbsoluteVelocity(record->m_vecVelocity);
	player->m_Local.m_nOldButtons = record->m_nButtons;

	float pitch = record->m_angAngles.x;
	// Pitch is brought to a signed angle before it is limited: 350 becomes -10 and stays, while
	// 100 is cut to 90. Without the first step 350 would be cut to 90, turning a slight look up
	// into a look straight down.
	if (pitch > 180.0f)
		pitch -= 360.0f;
	if (pitch < -90.0f)
		pitch = -90.0f;
	if (pitch > 90.0f)
		pitch = 90.0f;
	record->m_angAngles.x = pitch;
	StudioModelHeader *model = player->StudioHeader();
	if (model && player->FindPoseParameter(model, "body_pitch") >= 0)
		player->AssignPoseParameterByName(model, "body_pitch", pitch);
	player->AssignLocalAngles(record->m_angAngles);
}

void CPlayerMove::ApplyGroundVelocity(CBasePlayer *player, float frameTime)
{
	CBaseEntity *ground = player->GroundEntity();
	// Riding a conveyor sets the base velocity anew, or adds to it when something else has already
	// pushed the player and set the flag.
	if ((player->m_fFlags & FL_ONGROUND) && ground && (ground->m_fFlags & FL_CONVEYOR))
	{
		Vector velocity = ground->GetGroundVelocityForRiders();
		if (player->m_fFlags & FL_BASEVELOCITY)
			velocity += player->m_vecBaseVelocity;
		player->m_vecBaseVelocity = velocity;
		player->AddEntityFlags(FL_BASEVELOCITY);
	}
	// Without the flag nothing is pushing any more, so the remaining base velocity becomes the
	// player's own, once, and is then zeroed. At a frame time of 0.015 the factor is 1.0075, so
	// 100 becomes 100.75.
	if (!(player->m_fFlags & FL_BASEVELOCITY))
	{
		player->AddVelocityImpulse(player->m_vecBaseVelocity * (1.0f + frameTime * 0.5f));
		player->m_vecBaseVelocity = Vector(0, 0, 0);
	}
	// Dropped after each call, so a push must set the flag again for the next command or the
	// branch above turns it into ordinary velocity.
	player->RemoveEntityFlags(FL_BASEVELOCITY);
}

CBaseEntity *CBaseEntity::CreatePredicted(const char *classname, const char *module, int line, bool persist)
{
	CBasePlayer *player = CommandPlayer();
	CPredictableEntityId id;
	// Player entities start at index 1, so entity 1 gives player number 0. Outside a command both
	// the player and the command number are 0.
	id.Init(player ? player->EntityIndex() - 1 : 0,
		player && player->m_pCurrentCommand ? player->m_pCurrentCommand->command_number : 0, classname, module,
		line);
	CBaseEntity *entity = CreateEntityByName(classname);
	if (!entity)
		return nullptr;
	entity->m_PredictableID = id;
	entity->NoteNetworkVarChanged(&entity->m_PredictableID);
	return entity;
}
