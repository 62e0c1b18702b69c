// The game's player: the client commands of its menus, team and squad
// joining, and the class and variant choice.
#include <cstdlib>

#include "engine/iengineserver.h"
#include "game_shared/game/zyrteams.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/game/team.h"
#include "server/game/zyrplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

int CZYRPlayer::IntegerArgument(bool warnWhenMissing)
{
	if (!engine || engine->Cmd_Argc() < 2)
	{
		if (warnWhenMissing)
			Warning("Bah\n");
		return 0;
	}
	return atoi(engine->Cmd_Argv(1));
}

bool CZYRPlayer::ClientCommand(const char *command)
{
	if (!command)
		return false;
	const int argc = engine ? engine->Cmd_Argc() : 0;

	if (!V_CompareNoCase(command, "jointeam"))
	{
		HandleJoinTeam(IntegerArgument(true));
		return true;
	}
	if (!V_CompareNoCase(command, "playerstate_reverse"))
	{
		if (m_iPlayerState == STATE_PICKINGCLASS)
		{
			ChangeTeam(TEAM_UNASSIGNED);
			if (m_pCurStateInfo && m_pCurStateInfo->pfnLeaveState)
				(this->*m_pCurStateInfo->pfnLeaveState)();
			EnterPlayerState(STATE_PICKINGTEAM);
		}
		else if (m_iPlayerState == STATE_PICKINGLOADOUT)
			SwitchPlayerState(STATE_PICKINGCLASS);
		return true;
	}
	if (!V_CompareNoCase(command, "playerready"))
	{
		ConfirmSelection();
		return true;
	}
	if (!V_CompareNoCase(command, "setclass"))
	{
		SelectClass(IntegerArgument(true), false);
		return true;
	}
	if (!V_CompareNoCase(command, "loadout"))
	{
		// Not checked here: the loadout lookups refuse an index out of range.
		m_iLoadout = IntegerArgument(true);
		return true;
	}
	if (!V_CompareNoCase(command, "velorquin"))
	{
		// The developer flag spares its player the friendly-fire feedback, a right a
		// client claims for itself: it is granted only where the server allows cheats.
		if (g_pSvCheats && g_pSvCheats->GetInt() != 0)
			m_bDeveloper = true;
		return true;
	}
	if (!V_CompareNoCase(command, "morlink"))
		return true;
	if (!V_CompareNoCase(command, "SetVariant"))
	{
		if (argc < 2)
			return false;
		SelectVariant(IntegerArgument(false));
		ConfirmSelection();
		return true;
	}
	if (!V_CompareNoCase(command, "joinstar"))
	{
		if (argc < 2)
			return false;
		JoinStar(IntegerArgument(false));
		return true;
	}
	return BaseClass::ClientCommand(command);
}

int CZYRPlayer::AutomaticTeamChoice()
{
	CTeam *second = TeamByIndex(TEAM_VODADI);
	CTeam *third = TeamByIndex(TEAM_DIZ);
	const int secondCount = second ? second->GetNumPlayers() : 0;
	const int thirdCount = third ? third->GetNumPlayers() : 0;
	if (secondCount != thirdCount)
		return secondCount < thirdCount ? TEAM_VODADI : TEAM_DIZ;
	const int secondScore = second ? second->GetScore() : 0;
	const int thirdScore = third ? third->GetScore() : 0;
	if (secondScore != thirdScore)
		return secondScore < thirdScore ? TEAM_VODADI : TEAM_DIZ;
	return TEAM_VODADI + (random_stream ? random_stream->RandomInt(0, 1) : 0);
}

bool CZYRPlayer::HandleJoinTeam(int team)
{
	const int current = TeamNumber();
	if ((current == TEAM_VODADI || current == TEAM_DIZ) && m_lifeState != ZYR_LIFE_DEAD)
	{
		PrintCentre("-YOU CAN'T SWITCH TEAMS WHILE YOU ARE ALIVE-");
		return false;
	}

	if (team == TEAM_UNASSIGNED)
		team = AutomaticTeamChoice();
	else if (team == TEAM_SPECTATOR)
	{
		if (current == TEAM_SPECTATOR)
		{
			PrintCentre("#Already_Is_Spectator");
			return true;
		}
		// The server operator's "mp_allowspectators" 0 closes the spectator
		// team to the selection; the player stays as it is and is told why.
		if (mp_allowspectators.GetInt() == 0)
		{
			PrintCentre("-SPECTATORS ARE NOT ALLOWED ON THIS SERVER-");
			return false;
		}
		if (current != TEAM_UNASSIGNED && m_lifeState != ZYR_LIFE_DEAD)
		{
			KillSelf();
			AddFrags(1);
		}
		JoinStar(0);
		StripAllItems(true);
		ChangeTeam(TEAM_SPECTATOR);
		SetObserverModeTo(OBS_MODE_ROAMING);
		SwitchPlayerState(STATE_OBSERVERMODE);
		SpawnEntity();
		return true;
	}
	else if (team == TEAM_VODADI || team == TEAM_DIZ)
	{
		if (team == current)
			return false;
	}
	else
		return false;

	if (current == TEAM_SPECTATOR)
	{
		// Leaving the spectators: dead, invisible and still until the class
		// and loadout are chosen.
		JoinStar(0);
		StopObserving();
		CollisionProp()->AddSolidFlags(0x4);
		StoreMoveType(MOVETYPE_NOCLIP);
		SetEffectFlags(EF_NODRAW | EF_NOINTERP);
		StoreTakeDamageMode(0);
		SetLifeStateValue(ZYR_LIFE_DEAD);
		AssignLocalVelocity(Vector(0, 0, 0));
		m_Local.m_vecPunchAngle.Init();
		SpawnEntity();
	}

	if (m_iPlayerState == STATE_ACTIVE)
	{
		KillSelf();
		AddFrags(1);
		ChangeTeam(team);
		JoinStar(0);
		SwitchPlayerState(STATE_PLAYDEATH);
		return true;
	}

	ChangeTeam(team);
	JoinStar(0);
	if (IsPastSpawnWindow())
	{
		PrintCentre("-ROUND ALREADY IN PROGRESS-");
		SetLivesValue(0);
		SetLifeStateValue(ZYR_LIFE_DEAD);
		SetObserverModeTo(OBS_MODE_ROAMING);
		SwitchPlayerState(STATE_OBSERVERMODE);
		SpawnEntity();
	}
	else
		SwitchPlayerState(STATE_PICKINGCLASS);
	return true;
}

void CZYRPlayer::JoinStar(int star)
{
	if (star < 0 || star >= ZYR_STAR_COUNT)
		star = 0;
	if (star == m_iStar)
		return;
	if (star != 0)
	{
		int members = 0;
		if (CTeam *team = TeamEntity())
		{
			for (int index = 0; index < team->GetNumPlayers(); ++index)
			{
				CZYRPlayer *other = ToZYRPlayer(team->PlayerAt(index));
				if (other && other != this && other->m_iStar == star)
					++members;
			}
		}
		if (members >= ZYR_STAR_CAPACITY)
		{
			PrintCentre("SQUAD FULL");
			return;
		}
	}
	SetStarValue(star);
}

namespace
{
// Moves the first client's player 63 units along the world x axis, so that
// its client's prediction disagrees with the server and has to be corrected.
void CreatePredictionErrorCommand()
{
	CBaseEntity *player = UTIL_PlayerAtIndex(1);
	if (!player)
		return;
	Vector origin = player->CurrentAbsOrigin();
	origin.x += 63.0f;
	player->SetAbsoluteOrigin(origin);
}
} // namespace

ConCommand CreatePredictionError("CreatePredictionError", CreatePredictionErrorCommand, "Create a prediction error",
	FCVAR_CHEAT);
