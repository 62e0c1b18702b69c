/*
 * Carries a player through a round with a state machine: a table gives each state its enter, leave
 * and think methods, and SwitchPlayerState leaves the old state before it enters the new one. From
 * the intro the path leads over team, class and loadout to observer mode, where a confirmed player
 * waits until MakeActive spawns him; death leads back to class selection or to observing. Class,
 * rank and loadout together decide the weapons, and class and variant the body. Questions to the
 * game's rules pass through small helpers that have an answer ready when no rules exist.
 */
#include "server/game/zyrplayer.h"

#include "engine/checktransmitinfo.h"
#include "engine/icollideable.h"
#include "engine/icvar.h"
#include "engine/imodelinfo.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientvisibility.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/game/team.h"
#include "server/game/teplayeranimevent.h"
#include "server/game/zyrgamerules.h"
#include "game_shared/player/zyrghost.h"
#include "game_shared/player/zyrplayeranimstate.h"
#include "game_shared/player/zyrweaponbase.h"
#include "server/player/precacheregistration.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(player, CZYRPlayer);
REGISTER_ENTITY_FACTORY(zyr_viewmodel, CZyrViewModel);

BEGIN_SEND_TABLE(DT_ZyrViewModel)
	MakeSendPropTable("baseclass", 0, &DT_PredictedViewModel),
END_SEND_TABLE(DT_ZyrViewModel)

IMPLEMENT_SERVER_CLASS_RECORD(CZyrViewModel, DT_ZyrViewModel)

CServerClassRecord *CZyrViewModel::GetNetworkClass()
{
	return &g_CZyrViewModel_ServerClass;
}

// The state table, indexed by state number.
struct CZYRPlayerStateTable
{
	static const CZYRPlayerStateInfo kStates[STATE_COUNT];
};

// StateInfo finds a row by the number stored in it, so each row must carry its own state. A null
// enter or leave method is simply skipped.
const CZYRPlayerStateInfo CZYRPlayerStateTable::kStates[STATE_COUNT] = {
	{STATE_ACTIVE, "STATE_ACTIVE", &CZYRPlayer::StateEnterActive, nullptr, nullptr},
	{STATE_INTRO, "STATE_INTRO", &CZYRPlayer::StateEnterIntro, nullptr, &CZYRPlayer::StateThinkIntro},
	{STATE_PICKINGTEAM, "STATE_PICKINGTEAM", &CZYRPlayer::StateEnterPickingTeam, &CZYRPlayer::StateLeaveNothing,
		nullptr},
	{STATE_PICKINGCLASS, "STATE_PICKINGCLASS", &CZYRPlayer::StateEnterPickingClass, nullptr, nullptr},
	{STATE_PICKINGLOADOUT, "STATE_PICKINGLOADOUT", &CZYRPlayer::StateEnterPickingLoadout,
		&CZYRPlayer::StateLeaveNothing, nullptr},
	{STATE_PLAYDEATH, "STATE_PLAYDEATH", &CZYRPlayer::StateEnterPlayDeath, nullptr, &CZYRPlayer::StateThinkPlayDeath},
	{STATE_DEAD, "STATE_DEAD", &CZYRPlayer::StateEnterDead, nullptr, &CZYRPlayer::StateThinkDead},
	{STATE_OBSERVERMODE, "STATE_OBSERVERMODE", &CZYRPlayer::StateEnterObserverMode, nullptr, nullptr},
};

namespace
{
const char *const kExtraPrecacheModels[] = {
	"models/player/vip.mdl",
	"models/player/vip_dead.mdl",
	"models/player/terror2.mdl",
};

const char *const kLatePrecacheModels[] = {
	"models/zk/vip_gib01.mdl",
	"models/zk/vip_gib02.mdl",
	"models/zk/vip_gib03.mdl",
};

const char *const kEffectMaterials[] = {
	"sprites/glow01.vmt",
	"dev/thermal.vmt",
	"dev/vm_thermal.vmt",
};

// The models every player may wear, die or fall apart into: the precache
// list, the VIP's, the fallback body, every dead-part and gib model of teams
// 2 and 3, classes 0 to 3, and the VIP's pieces.
void PrecachePlayerModels()
{
	for (int index = 0; index < ZYR_PLAYER_PRECACHE_MODEL_COUNT; ++index)
		CBaseEntity::PrecacheModelFile(PlayerPrecacheModel(index));
	for (const char *model : kExtraPrecacheModels)
		CBaseEntity::PrecacheModelFile(model);
	for (int team = TEAM_VODADI; team <= TEAM_DIZ; ++team)
	{
		for (int cls = 0; cls < 4; ++cls)
		{
			for (int variant = 0; variant < ZYR_VARIANT_COUNT; ++variant)
			{
				for (int part = 0; part < ZYR_BODYPART_COUNT; ++part)
				{
					const char *dead = GetDeadPartModel(team, cls, variant, part);
					// An empty name marks a combination that has no model; it must not reach the
					// precache.
					if (dead[0])
						CBaseEntity::PrecacheModelFile(dead);
					const char *gib = GetGibModel(team, cls, variant, part);
					if (gib[0])
						CBaseEntity::PrecacheModelFile(gib);
				}
			}
		}
	}
	for (const char *model : kLatePrecacheModels)
		CBaseEntity::PrecacheModelFile(model);
}

void PrecachePlayerEffectMaterials()
{
	// Sprite and material files are precached through the same call as models.
	for (const char *material : kEffectMaterials)
		CBaseEntity::PrecacheModelFile(material);
}

// Every level precaches the players' models and materials while it loads,
// before any client connects: a player's own precache, which runs when it
// first spawns, then finds them all in place.
void PrecachePlayerAssetsForLevel(const char *)
{
	PrecachePlayerModels();
	PrecachePlayerEffectMaterials();
}
PrecacheRegistration s_PlayerAssetsPrecache(PrecachePlayerAssetsForLevel, nullptr);

// The value of a console variable, or the fallback when it is not
// registered.
int ConVarInt(const char *name, int fallback)
{
	// Looked up by name at each call, so a changed value counts from the next call on. The
	// interface pointer is tested as well, which lets the fallback work before it is set.
	const ConVar *variable = g_pCVar ? g_pCVar->FindVar(name) : nullptr;
	return variable ? variable->GetInt() : fallback;
}
} // namespace

CZYRPlayer *ToZYRPlayer(CBaseEntity *entity)
{
	return dynamic_cast<CZYRPlayer *>(entity);
}

// ----------------------------------------------------------------------
// Construction.

CZYRPlayer::CZYRPlayer()
{
	// Owned by the player; the destructor gives it back through Release.
	m_PlayerAnimState = CreatePlayerAnimState(this, this, 0, 1);
	// Clients run the player's animation state themselves: the main sequence
	// is not sent (the table excludes it) and the client chooses it.
	TurnOnClientSideAnimation();
	m_angEyeAngles.Init();
	AssignViewOffset(Vector(0, 0, 64));

	// The constructor enters STATE_INTRO before it sets the final values.
	EnterPlayerState(STATE_INTRO);
	// StateEnterIntro has just made the player respawnable with one life. This line and the -1
	// lives below replace both, so they must stay after it; a spawn while still in the intro sets
	// them again.
	SetLifeStateValue(ZYR_LIFE_DEAD);

	m_iVariant = 0;
	m_iNextVariant = 0;
	m_iNextClass = 0;
	int startClass = ZYR_CLASS_RECON;
	if (IsFakeClientPlayer())
	{
		if (!m_bIsVIP)
			startClass = ConVarInt("bot_class", 0) + 1;
		m_iNextVariant = BotVariant();
	}
	if (startClass < ZYR_CLASS_RECON || startClass > ZYR_CLASS_VIP)
		startClass = ZYR_CLASS_RECON;
	// Not in STATE_PICKINGCLASS: the class waits for the next activation.
	m_iNextClass = startClass;

	m_iRank = 1;
	m_fSprintNRG = 100.0f;
	m_fThermopticNRG = 1.0f;
	m_iVision = 0;
	m_iReinforceTimer = 0;
	m_iLives = -1;
	m_iLoadout = 0;
	m_fTurnSpeed = 1.0f;
	m_bIsVIP = false;
	m_bDeveloper = false;
	// Kept per class so that SpawnEntity can take the eye height straight from the current class.
	for (int cls = 0; cls < ZYR_CLASS_COUNT; ++cls)
		m_ViewVectorsByClass[cls] = ZyrClassViewVectors(cls);
}

CZYRPlayer::~CZYRPlayer()
{
	if (m_PlayerAnimState)
		m_PlayerAnimState->Release();
	m_PlayerAnimState = nullptr;
	// Made with new in ChangeClass. It is still null for a player who never changed class, and
	// deleting null does nothing.
	delete m_pClassParams;
	m_pClassParams = nullptr;
}

CWeaponZYRBase *CZYRPlayer::ZYRAnim_GetActiveWeapon()
{
	return ToZYRWeapon(ActiveWeapon());
}

// ----------------------------------------------------------------------
// Networked field setters.

void CZYRPlayer::SetPlayerStateValue(int state)
{
	// The setters here share one pattern: an equal value is left alone, and a new one is reported
	// before it is written. An assignment that goes around them gives no such notice, and clients
	// could keep the old value.
	if (m_iPlayerState != state)
	{
		NoteNetworkVarChanged(&m_iPlayerState);
		m_iPlayerState = state;
	}
}

void CZYRPlayer::SetClassTypeValue(int classType)
{
	if (m_iClassType != classType)
	{
		NoteNetworkVarChanged(&m_iClassType);
		m_iClassType = classType;
	}
}

void CZYRPlayer::SetRankValue(int rank)
{
	if (m_iRank != rank)
	{
		NoteNetworkVarChanged(&m_iRank);
		m_iRank = rank;
	}
}

void CZYRPlayer::SetStarValue(int star)
{
	if (m_iStar != star)
	{
		NoteNetworkVarChanged(&m_iStar);
		m_iStar = star;
	}
}

void CZYRPlayer::SetLivesValue(int lives)
{
	if (m_iLives != lives)
	{
		NoteNetworkVarChanged(&m_iLives);
		m_iLives = lives;
	}
}

void CZYRPlayer::SetVIPValue(bool on)
{
	if (m_bIsVIP != on)
	{
		NoteNetworkVarChanged(&m_bIsVIP);
		m_bIsVIP = on;
	}
}

void CZYRPlayer::SetLifeStateValue(int lifeState)
{
	if (m_lifeState != lifeState)
	{
		// This field belongs to CBaseEntity and has its own change notice. The value is narrowed
		// to the field's 8 bits.
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = static_cast<uint8>(lifeState);
	}
}

// ----------------------------------------------------------------------
// Spawn and precache.

void CZYRPlayer::SpawnEntity()
{
	// A placeholder model: STATE_ACTIVE sets the real one.
	if (modelinfo && modelinfo->GetModelIndex("models/player/vip.mdl") >= 0)
		AssignModel("models/player/vip.mdl");
	// AndEffects keeps only the bits in its mask, so this clears the two flags that the intro and
	// dead states set to hide the player. The move type and solidity are restored for the same
	// reason.
	AndEffects(~(EF_NODRAW | EF_NOINTERP));
	StoreMoveType(MOVETYPE_WALK);
	CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);

	// The handle gives null if the old body has already gone, so nothing is removed twice.
	if (CBaseEntity *ragdoll = m_hRagdoll.Get())
		UTIL_RemoveEntity(ragdoll);
	m_hRagdoll = nullptr;

	BaseClass::SpawnEntity();
	// Speed, field of view and eye height follow the base spawn so that these are the values left
	// standing.
	StoreNetworked(m_flMaxspeed, 250.0f);
	SetFieldOfView(this, 75, 0.0f);
	// Keeps the array access in bounds while no valid class is set; the view of class 0 is used
	// then.
	const int cls = (m_iClassType >= 0 && m_iClassType < ZYR_CLASS_COUNT) ? m_iClassType : 0;
	AssignViewOffset(m_ViewVectorsByClass[cls].m_vView);

	// The state decides what a spawn means.
	if (m_bSpawnKeepsState)
		return;
	// Leaves and re-enters the current state. A spawn in STATE_ACTIVE therefore sets the model,
	// hands out the loadout and refills the energy again, and a spawn in the intro restarts its
	// clock.
	const CZYRPlayerStateInfo *state = m_pCurStateInfo;
	if (state && state->pfnLeaveState)
		(this->*state->pfnLeaveState)();
	EnterPlayerState(m_iPlayerState);
}

void CZYRPlayer::PrecacheAssets()
{
	PrecachePlayerModels();
	BaseClass::PrecacheAssets();
	PrecachePlayerEffectMaterials();
}

// ----------------------------------------------------------------------
// States.

const CZYRPlayerStateInfo *CZYRPlayer::StateInfo(int state)
{
	for (const CZYRPlayerStateInfo &info : CZYRPlayerStateTable::kStates)
	{
		if (info.m_iPlayerState == state)
			return &info;
	}
	// EnterPlayerState still stores an unknown number, but then has no methods to call.
	return nullptr;
}

void CZYRPlayer::EnterPlayerState(int state)
{
	// The number and the table row must be in place before the enter method runs, because that
	// method may itself switch on: a bot's class state calls ConfirmSelection, which reads
	// m_iPlayerState.
	SetPlayerStateValue(state);
	m_pCurStateInfo = StateInfo(state);
	if (m_pCurStateInfo && m_pCurStateInfo->pfnEnterState)
		(this->*m_pCurStateInfo->pfnEnterState)();
}

void CZYRPlayer::SwitchPlayerState(int state)
{
	// The leave method still sees the old state number.
	if (m_pCurStateInfo && m_pCurStateInfo->pfnLeaveState)
		(this->*m_pCurStateInfo->pfnLeaveState)();
	EnterPlayerState(state);
}

void CZYRPlayer::StateEnterIntro()
{
	StoreMoveType(MOVETYPE_NONE);
	CollisionProp()->SetSolidFlagBits(FSOLID_NOT_SOLID);
	AddEffectFlags(EF_NODRAW | EF_NOINTERP);
	SetLivesValue(1);
	SetLifeStateValue(ZYR_LIFE_RESPAWNABLE);
	m_flIntroStartTime = gpGlobals->m_flCurTime;
}

void CZYRPlayer::StateThinkIntro()
{
	if (IsFakeClientPlayer())
		SwitchPlayerState(STATE_PICKINGTEAM);
	// Time alone ends the intro: entered at 12.0, it gives way at the first think at or after
	// 13.0.
	if (gpGlobals->m_flCurTime - m_flIntroStartTime >= 1.0f)
	{
		// The click that closes the intro fires nothing.
		m_afButtonPressed &= ~(IN_ATTACK | IN_ATTACK2);
		SwitchPlayerState(STATE_PICKINGTEAM);
	}
}

void CZYRPlayer::StateEnterPickingTeam()
{
	if (!IsFakeClientPlayer())
	{
		ShowViewportPanel("scores", false);
		ShowViewportPanel("team", true);
		return;
	}
	// Bots join a team at once and spread over the squads 0..5, 1..5, ...
	static int s_iBotStar = 0;
	HandleJoinTeam(TEAM_UNASSIGNED);
	JoinStar(s_iBotStar);
	// The counter is shared by all bots and outlives rounds and levels. It wraps to 1, so squad 0
	// is handed out just once.
	if (++s_iBotStar >= ZYR_STAR_COUNT)
		s_iBotStar = 1;
}

void CZYRPlayer::StateEnterPickingClass()
{
	if (IsFakeClientPlayer())
	{
		const int cls = m_bIsVIP ? ZYR_CLASS_RECON : BotClass();
		m_iNextVariant = BotVariant();
		// BotClass may return classes beyond Support; those are not applied here, and the bot
		// keeps the class it has.
		if (cls != m_iClassType && cls >= ZYR_CLASS_RECON && cls <= ZYR_CLASS_SUPPORT)
		{
			ChangeClass(cls);
			m_iNextClass = cls;
		}
		// For a bot with a life left this runs two steps deep: it enters the loadout state, whose
		// enter method confirms again, and the bot is waiting in STATE_OBSERVERMODE before this
		// call returns.
		ConfirmSelection();
	}
	if (TeamNumber() == TEAM_SPECTATOR)
	{
		// A spawn re-enters the current state, which would spawn again: this
		// spawn leaves the state as it is.
		m_bSpawnKeepsState = true;
		SpawnEntity();
		m_bSpawnKeepsState = false;
		return;
	}
	HideViewportPanels({"scores", "specgui", "specmenu", "loadout"});
	ShowViewportPanel("class", true);
}

void CZYRPlayer::StateEnterPickingLoadout()
{
	if (IsFakeClientPlayer())
	{
		m_iLoadout = 0;
		ConfirmSelection();
		return;
	}
	HideViewportPanels({"scores", "specgui", "specmenu", "class"});
	ShowViewportPanel("loadout", true);
}

void CZYRPlayer::StateEnterObserverMode()
{
	StoreMoveType(MOVETYPE_OBSERVER);
	// A player waiting to spawn is in this state too. With lives left and no spectator team, only
	// his move type changes and no roaming camera is started here.
	if (TeamNumber() == TEAM_SPECTATOR || m_iLives == 0)
	{
		ResetObserverMode();
		StartObserving(OBS_MODE_ROAMING);
		// While this flag is set, GiveLoadout, TouchWeapon and MayUseWeapons all refuse;
		// StateEnterActive clears it.
		m_afPhysicsFlags |= PFLAG_OBSERVER;
		ShowViewportPanel("scores", false);
		ShowViewportPanel("specgui", true);
	}
}

void CZYRPlayer::StateEnterActive()
{
	// A class chosen during play has waited in m_iNextClass until now. It is forced because
	// SelectClass would otherwise just store it again outside STATE_PICKINGCLASS. The VIP is
	// tested first so that a waiting choice cannot replace his class.
	if (m_bIsVIP)
		SelectClass(ZYR_CLASS_VIP, true);
	else if (m_iNextClass != m_iClassType)
	{
		SelectClass(m_iNextClass, true);
		m_iVariant = m_iNextVariant;
	}

	// Must follow the class change above, since class and variant pick the body. A model that is
	// not precached has a negative index, and the player then keeps the model he has.
	const char *model = GetPlayerModel(TeamNumber(), m_iClassType, m_iVariant);
	if (modelinfo && modelinfo->GetModelIndex(model) >= 0)
		AssignModel(model);

	StoreMoveType(MOVETYPE_WALK);
	CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
	// Has to be cleared before GiveLoadout, which gives an observer nothing.
	m_afPhysicsFlags &= ~PFLAG_OBSERVER;
	StoreNetworked(m_Local.m_iHideHUD, 0);
	AndEffects(~(EF_NODRAW | EF_NOSHADOW | EF_NOINTERP));
	RefreshTransmitState();

	if (TeamNumber() == TEAM_VODADI || TeamNumber() == TEAM_DIZ)
		GiveLoadout();

	m_iThermoptic = 0;
	// SelectClass above may have replaced the class parameters, so the capacity is read only now.
	// They are null if no class was ever set.
	if (m_pClassParams && m_pClassParams->m_bHasThermoptic)
		m_fThermopticNRG = m_pClassParams->m_flThermopticCapacity;
	m_iSprint = 0;
	m_fSprintNRG = 100.0f;
	m_fFlags |= FL_ONGROUND;
	// Buttons pressed while waiting must not count as presses in the first active frame.
	m_nButtons = 0;
	m_afButtonPressed = 0;
	m_afButtonReleased = 0;
}

void CZYRPlayer::StateThinkPlayDeath()
{
	const float now = gpGlobals->m_flCurTime;
	// The flag lets the fade run once, although this think comes again and again until the state
	// ends.
	if (m_bDeathFadePending && now - m_flDeathFadeStart >= 10.0f)
	{
		m_bDeathFadePending = false;
		UTIL_FadeScreenOfPlayer(this, 0, 0, 0, 255, 1.25f, 0.0f, 17);
	}
	// A body on the ground loses 20 units of speed per think and keeps its direction: 100 is
	// scaled by 80/100 to 80, and 20 or less becomes a full stop. The test also keeps a speed of
	// zero out of the division.
	if (m_fFlags & FL_ONGROUND)
	{
		Vector velocity = CurrentAbsVelocity();
		const float speed = velocity.Length();
		if (speed <= 20.0f)
			velocity.Init();
		else
			velocity = velocity * ((speed - 20.0f) / speed);
		SetAbsoluteVelocity(velocity);
	}
	if (now - m_flDeathStateTime >= 10.0f)
		SwitchPlayerState(STATE_DEAD);
}

void CZYRPlayer::StateEnterDead()
{
	SetLifeStateValue(ZYR_LIFE_DEAD);
	StorePlaybackRate(0.0f);
	AddEffectFlags(EF_NODRAW | EF_NOINTERP);
}

void CZYRPlayer::StateThinkDead()
{
	if ((m_fFlags & FL_ONGROUND) && CurrentAbsVelocity().Length() > 0.0f)
		StoreMoveType(MOVETYPE_NONE);
	if (gpGlobals->m_flCurTime - m_flDeathStateTime > 15.0f && !(m_afPhysicsFlags & PFLAG_OBSERVER))
		return;

	if (m_lifeState == ZYR_LIFE_DEAD)
	{
		// Outside game state 2 every dead player gets a life back, so the test for zero lives can
		// only succeed in state 2. Without rules the state reads as 1 and the life is granted.
		if (RulesGameState() != 2)
			SetLivesValue(1);
		if (m_iLives == 0)
		{
			SwitchPlayerState(STATE_OBSERVERMODE);
			return;
		}
		// Too late to join this round: the player watches, even though he has a life left.
		if (IsPastSpawnWindow())
		{
			PrintCentre("-ROUND ALREADY IN PROGRESS-");
			SwitchPlayerState(STATE_OBSERVERMODE);
			return;
		}
		// Any held button except the scoreboard's puts the respawn off to a later think.
		if (m_nButtons & ~IN_SCORE)
			return;
		SetLifeStateValue(ZYR_LIFE_RESPAWNABLE);
		SwitchPlayerState(STATE_PICKINGCLASS);
		return;
	}
	if (IsFakeClientPlayer())
	{
		SetLifeStateValue(ZYR_LIFE_RESPAWNABLE);
		SwitchPlayerState(STATE_PICKINGCLASS);
	}
}

// ----------------------------------------------------------------------
// Readiness, round start and restart.

bool CZYRPlayer::ConfirmSelection()
{
	// Also refuses the -1 lives that the constructor leaves.
	if (m_iLives < 1)
		return false;
	if (m_iPlayerState == STATE_PICKINGLOADOUT)
	{
		// Observer mode doubles as the waiting place. From here on IsReadyToSpawn is true, until
		// the life state changes.
		SwitchPlayerState(STATE_OBSERVERMODE);
		m_bReadyToSpawn = true;
		SetLifeStateValue(ZYR_LIFE_RESPAWNABLE);
		return true;
	}
	if (m_iPlayerState == STATE_PICKINGCLASS)
	{
		SwitchPlayerState(STATE_PICKINGLOADOUT);
		return true;
	}
	return false;
}

bool CZYRPlayer::IsReadyToSpawn() const
{
	// Both parts are needed: MakeActive sets the life state to alive, which ends readiness here
	// even while the flag is still set.
	return m_bReadyToSpawn && m_lifeState == ZYR_LIFE_RESPAWNABLE;
}

void CZYRPlayer::MakeActive()
{
	StopObserving();
	HideViewportPanels({"scores", "specgui", "specmenu", "loadout", "loadout_dev", "class"});
	// Must come before STATE_ACTIVE, because GiveLoadout refuses anyone who is not alive.
	// SpawnEntity re-enters the state the player waited in, so the switch to STATE_ACTIVE has to
	// be the last step.
	SetLifeStateValue(ZYR_LIFE_ALIVE);
	SpawnEntity();
	SwitchPlayerState(STATE_ACTIVE);
}

void CZYRPlayer::ReturnToLoadoutSelection()
{
	StripAllItems(false);
	m_iVision = 0;
	SetLifeStateValue(ZYR_LIFE_RESPAWNABLE);
	ResetObserverMode();
	StartObserving(OBS_MODE_ROAMING);
	// A human gets the loadout panel. A bot with a life left confirms within this call and is
	// already waiting in STATE_OBSERVERMODE when it returns.
	SwitchPlayerState(STATE_PICKINGLOADOUT);
}

// ----------------------------------------------------------------------
// Class, loadout, rank and VIP.

void CZYRPlayer::ChangeClass(int classType)
{
	SetClassTypeValue(classType);
	// The player owns the parameters and builds new ones for each class, so a pointer taken from
	// the old ones does not outlive this call.
	delete m_pClassParams;
	m_pClassParams = new CZYRClassParams(classType);
}

int CZYRPlayer::BotClass()
{
	// The variable counts from 0 and the classes from one higher: 0 gives class 1 and 1 gives
	// class 2. A result outside the known classes becomes Recon.
	const int cls = ConVarInt("bot_class", 0) + 1;
	return (cls < ZYR_CLASS_RECON || cls > ZYR_CLASS_VIP) ? ZYR_CLASS_RECON : cls;
}

int CZYRPlayer::BotVariant()
{
	const int variant = ConVarInt("bot_var", 0);
	// Held to the nearest bound, unlike the class: -1 gives 0 and 7 gives 2.
	return variant < 0 ? 0 : (variant > 2 ? 2 : variant);
}

bool CZYRPlayer::SelectClass(int classType, bool forced)
{
	if (IsFakeClientPlayer())
	{
		// bot_class overrules whatever class the caller asked for, even by force; only a VIP bot
		// keeps the caller's class.
		if (!m_bIsVIP)
			classType = ConVarInt("bot_class", 0) + 1;
		m_iNextVariant = BotVariant();
	}
	if (classType < ZYR_CLASS_RECON || classType > ZYR_CLASS_VIP)
		classType = ZYR_CLASS_RECON;
	if (!forced && m_iPlayerState != STATE_PICKINGCLASS)
	{
		// True means accepted, not applied: the class waits for the next time the player becomes
		// active.
		m_iNextClass = classType;
		return true;
	}
	if (classType == m_iClassType)
		return true;
	// Players pick Recon, Assault or Support; 4 and 5 come only by force.
	if (!forced && classType > ZYR_CLASS_SUPPORT)
		return true;
	ChangeClass(classType);
	// Without this StateEnterActive would find an older choice waiting and change the class back
	// at the next spawn.
	m_iNextClass = classType;
	return true;
}

bool CZYRPlayer::SelectVariant(int variant)
{
	if (variant >= ZYR_VARIANT_COUNT)
		return false;
	m_iNextVariant = variant;
	// An active player keeps the variant his present body was made with; only the waiting one
	// changes.
	if (m_iPlayerState != STATE_ACTIVE)
		m_iVariant = variant;
	return true;
}

void CZYRPlayer::GiveLoadout()
{
	if ((m_afPhysicsFlags & PFLAG_OBSERVER) || m_lifeState != ZYR_LIFE_ALIVE || m_iLives < 1)
		return;
	// The VIP has no chosen primary weapon and gets a fixed one below.
	if (m_iClassType != ZYR_CLASS_VIP)
		GiveNamedItem(LoadoutWeaponName(m_iClassType, m_iRank, m_iLoadout, false));

	switch (m_iClassType)
	{
	case ZYR_CLASS_RECON:
		GiveNamedItem("weapon_milso");
		GiveNamedItem("weapon_knife");
		if (m_iRank > 1)
			GiveNamedItem("weapon_remotedet");
		break;
	case ZYR_CLASS_ASSAULT:
		GiveNamedItem("weapon_tachi");
		GiveNamedItem("weapon_knife");
		GiveNamedItem("weapon_grenade");
		break;
	case ZYR_CLASS_SUPPORT:
		GiveNamedItem("weapon_kyla");
		GiveNamedItem("weapon_smokegrenade");
		break;
	case ZYR_CLASS_VIP:
		GiveNamedItem("weapon_smac");
		break;
	default:
		break;
	}

	AddAmmoByName(13, "AMMO_BULLETS", true);
	AddAmmoByName(45, "AMMO_SEC", true);
	// Uses the same class, rank and loadout as the weapon name above; other arguments could give
	// ammunition for a different weapon.
	AddAmmoByName(LoadoutAmmoAmount(m_iClassType, m_iRank, m_iLoadout, false),
		LoadoutAmmoName(m_iClassType, m_iRank, m_iLoadout, false), true);
}

void CZYRPlayer::ResetFragCount()
{
	int frags = ZyrRankThreshold(m_iRank);
	if (frags < 0)
		frags = 0;
	// The base class only adds, so the difference is passed: 12 frags and a threshold of 4 give
	// -8. Calling it directly also avoids this class's AddFrags, which might change the rank.
	BaseClass::AddFrags(frags - FragCount());
}

void CZYRPlayer::AddFrags(int amount)
{
	int frags = FragCount() + amount;
	const int threshold = ZyrRankThreshold(m_iRank);
	// Above rank 1 a loss stops at the rank's own threshold: if that were 4, a player with 5 frags
	// who loses 3 would end at 4 and not 2. At rank 1 or 0 the total may fall further, and below
	// zero the rank becomes 0.
	if (frags < threshold && m_iRank > 1)
		frags = threshold;
	else if (frags < 0)
		SetRankValue(0);
	// One call raises the rank by one step at most, even if the total passes two thresholds. The
	// first test keeps the lookup from going beyond the last rank.
	if (m_iRank + 1 < ZYR_RANK_COUNT && frags >= ZyrRankThreshold(m_iRank + 1))
		SetRankValue(m_iRank + 1);
	BaseClass::AddFrags(frags - FragCount());
}

void CZYRPlayer::PromoteRank()
{
	SetRankValue(m_iRank + 1 > 4 ? 4 : m_iRank + 1);
	const int threshold = ZyrRankThreshold(m_iRank);
	// Frags are only ever raised here; a player already above the new threshold keeps his total.
	if (FragCount() < threshold)
		BaseClass::AddFrags(threshold - FragCount());
}

void CZYRPlayer::DemoteRank()
{
	SetRankValue(m_iRank - 1 < 0 ? 0 : m_iRank - 1);
	int threshold = ZyrRankThreshold(m_iRank);
	if (threshold < 0)
		threshold = 0;
	// The total is set to exactly the lower rank's threshold. Left where it was, it could win the
	// old rank back at the next AddFrags.
	BaseClass::AddFrags(threshold - FragCount());
}

void CZYRPlayer::SetVIP(bool on)
{
	if (on && !m_bIsVIP)
	{
		// Set before SelectClass, which would give a bot the class from bot_class if he were not
		// yet marked as VIP.
		SetVIPValue(true);
		// Saved before the change below overwrites it; SetVIP(false) asks for this class again.
		m_iClassBeforeVIP = m_iClassType;
		SelectClass(ZYR_CLASS_VIP, true);
	}
	else if (!on && m_bIsVIP)
	{
		SetVIPValue(false);
		SelectClass(m_iClassBeforeVIP, true);
	}
}

bool CZYRPlayer::CarriesGhost() const
{
	// True for a ghost anywhere among his weapons, while the transmit decision below needs it in
	// his hands.
	return FindWeaponByName("weapon_ghost") != nullptr;
}

// ----------------------------------------------------------------------
// Weapons, view models, spawn points, transmission.

bool CZYRPlayer::TouchWeapon(CBaseCombatWeapon *weapon)
{
	if ((m_afPhysicsFlags & PFLAG_OBSERVER) || m_lifeState != ZYR_LIFE_ALIVE || m_iLives < 1 || m_MobileArmor.Get())
		return false;
	CWeaponZYRBase *zyrWeapon = ToZYRWeapon(weapon);
	// Every class carries every game weapon: no per-class carry table
	// exists to refuse one.
	if (!zyrWeapon)
		return false;

	const int bucket = weapon->GetBucket();
	if (bucket >= 0 && bucket <= 2)
	{
		// Buckets 0 to 2 hold one weapon each. A second one is not carried, but it may give up its
		// ammunition if the type matches, and once it has none left it is removed from the world.
		if (CBaseCombatWeapon *carried = WeaponInSlot(bucket))
		{
			if (carried->GetPrimaryAmmoType() == weapon->GetPrimaryAmmoType())
				TakeWeaponAmmoOnly(weapon);
			// A special item (the ghost) has no clip, yet must never vanish
			// because a full slot refused it.
			if ((!weapon->UsesPrimaryClip() || !weapon->HasPrimaryAmmo()) && !zyrWeapon->IsSpecialItem())
				UTIL_RemoveEntity(weapon);
			// CWeaponGhost::ReceiveUse takes this refusal as its cue to drop the primary weapons
			// and try again.
			return false;
		}
	}
	return BaseClass::TouchWeapon(weapon);
}

bool CZYRPlayer::WantsLagCompensationOn(CBasePlayer *other, const CUserCmd *cmd, const CEdictBitSet *transmit)
{
	// The reach grows with the other player's top speed: 250, as set at spawn, gives 375.
	return PlayerWithinLagReach(this, other, cmd, transmit, 1.5f * other->m_flMaxspeed);
}

void CZYRPlayer::MakeViewModel(int index)
{
	// The name must match the one registered for CZyrViewModel at the top.
	MakeViewModelOfClass(index, "zyr_viewmodel");
}

CBaseEntity *CZYRPlayer::PickSpawnPoint()
{
	const int team = TeamNumber();
	if (team == TEAM_VODADI || team == TEAM_DIZ)
	{
		// The rules choose first for the two playing teams; the search by class name below is for
		// when they have no spot to offer and for everyone else.
		if (CBaseEntity *spot = RulesTeamSpawnPoint())
			return spot;
	}
	const char *classname =
		team == TEAM_VODADI ? "info_player_vodadi" : (team == TEAM_DIZ ? "info_player_diz" : "info_player_start");
	CBaseEntity *first = gEntList.FindEntityOfClass(nullptr, classname);
	if (first)
	{
		for (CBaseEntity *spot = first; spot; spot = gEntList.FindEntityOfClass(spot, classname))
		{
			// Without rules every spot counts as free. One lying exactly at the world's origin is
			// passed over.
			if ((!g_pGameRules || g_pGameRules->IsSpawnPointFree(spot, this)) &&
				spot->CurrentAbsOrigin() != Vector(0, 0, 0))
				return spot;
		}
		// Every spot is refused, so the first is used anyway: a crowded spawn is preferred to
		// none.
		return first;
	}
	// Reached only when the level has no spawn entity of the wanted class. If a start spot is
	// named, only that name is searched for; a miss ends at the warning and the world entity.
	const char *startSpot = gpGlobals->m_pszStartSpot;
	CBaseEntity *spot = nullptr;
	if (startSpot && startSpot[0])
		spot = gEntList.FindEntityNamed(nullptr, startSpot);
	else
		spot = gEntList.FindEntityOfClass(nullptr, "info_player_start");
	if (spot)
		return spot;
	Warning("PutClientInServer: no info_player_start on level\n");
	return WorldEntityOrNone();
}

namespace
{
// What the decisions of one client's transmit selection ask of its player:
// every player is decided for every client at every update, and nothing the
// selection runs changes the receiver's own state, so it is worked out once
// per selection.
struct TransmitReceiverFacts
{
	CZYRPlayer *m_pPlayer = nullptr;
	// It holds the ghost in its hands (the ghost carrier's sense of enemies
	// needs that first).
	bool m_bHoldsGhost = false;
};

const TransmitReceiverFacts &TransmitReceiver(const CCheckTransmitInfo *info)
{
	static uint32 s_nSelection = 0;
	static const CCheckTransmitInfo *s_pInfo = nullptr;
	static TransmitReceiverFacts s_Facts;
	const uint32 selection = TransmitSelectionNumber();
	// Both the selection number and the pointer must match, since either could repeat for another
	// client. Number 0 is never taken from the cache.
	if (selection == 0 || selection != s_nSelection || info != s_pInfo)
	{
		// Cleared first, so a receiver who is no CZYRPlayer does not inherit the ghost from the
		// one before.
		s_Facts = TransmitReceiverFacts();
		s_Facts.m_pPlayer = info ? ToZYRPlayer(EntityFromEdict(info->m_pClientEnt)) : nullptr;
		if (CZYRPlayer *player = s_Facts.m_pPlayer)
		{
			CWeaponZYRBase *held = player->ActiveWeapon() ? ToZYRWeapon(player->ActiveWeapon()) : nullptr;
			s_Facts.m_bHoldsGhost = held && held->GetWeaponId() == CWeaponGhost::ZYR_WEAPON_GHOST;
		}
		s_nSelection = selection;
		s_pInfo = info;
	}
	// Refers to the static copy, which the next selection overwrites; callers must not keep it.
	return s_Facts;
}
} // namespace

int CZYRPlayer::DecideTransmit(const CCheckTransmitInfo *info)
{
	const TransmitReceiverFacts &facts = TransmitReceiver(info);
	CZYRPlayer *receiver = facts.m_pPlayer;
	// Squad mates reach each other wherever they are, and a VIP receives his whole team. Without a
	// receiver both special cases are skipped and the base class decides.
	if (receiver && receiver->TeamNumber() == TeamNumber() && (receiver->m_iStar == m_iStar || receiver->m_bIsVIP))
		return FL_EDICT_ALWAYS;
	// Only a receiver holding the ghost senses enemies.
	if (receiver && facts.m_bHoldsGhost && ShownToGhostCarrier(receiver))
		return FL_EDICT_ALWAYS;
	return BaseClass::DecideTransmit(info);
}

void CZYRPlayer::MoveToIntermission()
{
	if (GetEyeOffset() != Vector(0, 0, 0))
		StartObserving(OBS_MODE_DEATHCAM);
}

// ----------------------------------------------------------------------
// Helpers.

void CZYRPlayer::HideViewportPanels(std::initializer_list<const char *> panels)
{
	for (const char *panel : panels)
		ShowViewportPanel(panel, false);
}

void CZYRPlayer::PrintCentre(const char *message)
{
	UTIL_PrintToClient(this, HUD_PRINTCENTER, message);
}

// The game's spawn points for players without a team spawn.
REGISTER_ENTITY_FACTORY(info_player_vodadi, CPointEntity);
// Plain points with no code of their own; PickSpawnPoint finds them by these exact class names.
REGISTER_ENTITY_FACTORY(info_player_diz, CPointEntity);

// ----------------------------------------------------------------------
// Animation events and what the rules decide.

void CZYRPlayer::DoAnimationEvent(int event)
{
	if (event == PLAYERANIMEVENT_THROW_GRENADE)
	{
		NoteNetworkVarChanged(&m_iThrowGrenadeCounter);
		// A throw reaches the clients as a changed counter instead of an event. It runs from 0 to
		// 7 and then starts again, so two throws in a row still differ.
		m_iThrowGrenadeCounter = (m_iThrowGrenadeCounter + 1) % 8;
		return;
	}
	if (m_PlayerAnimState)
		m_PlayerAnimState->DoAnimationEvent(event);
	// The server's own animation state has played the event by now; this passes it on to the
	// clients.
	TE_PlayerAnimEvent(this, event);
}

bool CZYRPlayer::MayUseWeapons()
{
	if (m_afPhysicsFlags & PFLAG_OBSERVER)
		return false;
	return !RulesInFreezePeriod();
}

bool CZYRPlayer::MayMove()
{
	// Unlike in MayUseWeapons, an observer is let through here: he can move his view during the
	// freeze period.
	if (m_afPhysicsFlags & PFLAG_OBSERVER)
		return true;
	return !RulesInFreezePeriod();
}

// The round state the game's rules keep; without them no player is past
// the spawn window, the game waits for players, no freeze period holds the
// weapons and no team spawn point is chosen.
bool CZYRPlayer::IsPastSpawnWindow()
{
	const CZYRGameRules *rules = ZYRGameRules();
	return rules && rules->IsPastSpawnWindow();
}

int CZYRPlayer::RulesGameState()
{
	const CZYRGameRules *rules = ZYRGameRules();
	return rules ? rules->GameState() : 1;
}

bool CZYRPlayer::RulesInFreezePeriod()
{
	const CZYRGameRules *rules = ZYRGameRules();
	return rules && rules->IsFreezePeriod();
}

CBaseEntity *CZYRPlayer::RulesTeamSpawnPoint()
{
	CZYRGameRules *rules = ZYRGameRules();
	// Null sends PickSpawnPoint on to its search by class name.
	return rules ? rules->SelectTeamSpawnPoint(this) : nullptr;
}
