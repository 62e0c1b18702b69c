// npcscene: the one source that, beside the server library's own objects,
// makes the test server library npcscene.so (zyrhost -serverlib). No class
// of the game is a talking ally, so this library adds one: "npc_test_ally",
// a CAI_PlayerAlly with the actor's model (models/actor.mdl unless the map
// names another) that likes players, greets them, remarks on a player who
// stares at it, chatters when idle, says the same in the alert state, speaks
// an idle remark when its "IdleRespond" input arrives, and answers the
// player's use. Its game-ending death shows "Your ally is dead.". It carries
// an assault, a follow, a lead, a rappel and a standoff behaviour and runs
// the first that wants control; "BeginRappel" starts its rappel.
//
// tests/fixtures/npcs holds its map (maps/test_allies.tmap) and the
// configuration that walks a client up to one of the allies
// (cfg/allies_greet.cfg).
//
// The squad fights use "npc_test_soldier": a CAI_BaseNPC with the soldier's
// model (models/soldier.mdl) that hates players, may be in a squad, uses
// weapons and shoots while it moves (capability 0x40); told of a better
// weapon it goes for the nearest one (SCHED_NEW_WEAPON). Its gun is
// "weapon_smg1", the sample MP5 that gives an AI user its ranged attack
// (scripts/weapon_smg1.txt). maps/test_squadfight.tmap and
// cfg/squad_fight.cfg run the fight; maps/test_squadwake.tmap and
// cfg/squad_wake.cfg wake a sleeping squad that a crowd filter keeps to two
// fighters per enemy.
#include "server/ai/ai_default.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_nav/ai_hull.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "game_shared/player/weaponsampleguns.h"
#include "server/player/basecombatweapon.h"
#include "tier1/strtools.h"

// The player's relationship class.
static const int kPlayerClass = 1;

// What both characters share: the model the map names (else their own), and
// the body they spawn with: the human hull's box, solid and stepping, 40
// health, a view cone of 0.5 and no state yet; then each sets itself up
// (SpawnCharacter) before the NPC starts.
template <class T>
class CTestCharacter : public T
{
public:
	void PrecacheAssets() override
	{
		if (!this->m_ModelName || !this->m_ModelName[0])
			this->m_ModelName = MakePooledString(DefaultModel());
		this->PrecacheModelFile(this->m_ModelName);
		T::PrecacheAssets();
	}

	void SpawnEntity() override
	{
		PrecacheAssets();
		if (this->IsMarkedForDeletion())
			return;
		this->AssignModel(this->m_ModelName);
		UTIL_SetEntitySize(this, AI_HullMins(0), AI_HullMaxs(0));
		this->CollisionProp()->SetSolidKind(SOLID_BBOX);
		this->CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
		this->SetMoveKind(MOVETYPE_STEP);
		this->StoreHealth(40);
		this->m_iMaxHealth = 40;
		this->SetFieldOfViewCosine(0.5f);
		this->m_NPCState = NPC_STATE_NONE;
		SpawnCharacter();
		this->SetHullType(0);
		this->SetHullSizeNormal(true);
		this->InitializeNPC();
	}

protected:
	virtual const char *DefaultModel() = 0;
	// Capabilities, relationships and the like.
	virtual void SpawnCharacter() = 0;
};

class CNPC_TestAlly final : public CTestCharacter<CAI_PlayerAlly>
{
public:
	typedef CAI_PlayerAlly BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CNPC_TestAlly"; }
	const char *DefaultModel() override { return "models/actor.mdl"; }

	void SpawnCharacter() override
	{
		// It crouches behind cover and carries the weapon its map names.
		m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_DUCK | bits_CAP_USE_WEAPONS;
		if (FindAttachmentByName("eyes") > 0 && FindAttachmentByName("forward") > 0)
			m_afCapability |= bits_CAP_TURN_HEAD | bits_CAP_ANIMATEDFACE;
		SetEntityRelationship(kPlayerClass, D_LI, 0);
		SetUse(static_cast<USEPTR>(&CNPC_TestAlly::AllyUse));
	}

	// The behaviours the ally carries; its schedule choice runs the first
	// that wants control.
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Assault);
		AddBehavior(&m_Follow);
		AddBehavior(&m_Lead);
		AddBehavior(&m_Rappel);
		AddBehavior(&m_Standoff);
		return BaseClass::BuildBehaviors();
	}
	int SelectSchedule() override
	{
		CAI_BehaviorBase *wanted = nullptr;
		CAI_BehaviorBase **behaviors = GetBehaviorList();
		for (int i = 0; !wanted && behaviors && i < GetBehaviorCount(); ++i)
		{
			if (behaviors[i]->WantsControl())
				wanted = behaviors[i];
		}
		if (wanted != ActiveBehavior())
			SwitchRunningBehavior(wanted);
		return BaseClass::SelectSchedule();
	}
	void StartRappel() override { m_Rappel.BeginRappel(); }

	bool SelectAlertSpeech(SpeechSelection *selection) override { return SelectIdleSpeech(selection); }
	void InputIdleRespond(inputdata_t &data) override { SpeakIdleInterjection(); }
	const char *GetDeathMessageText() override { return "Your ally is dead."; }

	void AllyUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) { SpeakOnPlayerUse(); }

	CAI_AssaultBehavior m_Assault;
	CAI_FollowBehavior m_Follow;
	CAI_LeadBehavior m_Lead;
	CAI_RappelBehavior m_Rappel;
	CAI_StandoffBehavior m_Standoff;
};

BEGIN_DATADESC(CNPC_TestAlly)
	DEFINE_USEFUNC(AllyUse),
END_DATADESC()

REGISTER_ENTITY_FACTORY(npc_test_ally, CNPC_TestAlly);

// ---------------------------------------------------------------------------
// The squad fights' soldier and its gun.

class CWeaponTestSMG1 final : public CWeaponMP5
{
public:
	const char *GetDeclaredClassName() override { return "CWeaponTestSMG1"; }
	int GetAICapabilities() override { return bits_CAP_WEAPON_RANGE_ATTACK1; }
	// Its script is plain text, found in the fixtures' content directory.
	const char *GetWeaponScriptKey() override { return nullptr; }
	// A holder plays its own activities with it; it must be able to shoot.
	const acttable_t *GetActivityTable() override { return s_Activities; }
	int GetActivityTableCount() override { return 5; }

	static const acttable_t s_Activities[5];
};

const acttable_t CWeaponTestSMG1::s_Activities[5] = {
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK1, true},
	{ACT_GESTURE_RANGE_ATTACK1, ACT_GESTURE_RANGE_ATTACK1, false},
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY, false},
	{ACT_WALK_AIM, ACT_WALK_AIM, false},
	{ACT_RUN_AIM, ACT_RUN_AIM, false},
};

REGISTER_ENTITY_FACTORY(weapon_smg1, CWeaponTestSMG1);

class CNPC_TestSoldier final : public CTestCharacter<CAI_BaseNPC>
{
public:
	typedef CAI_BaseNPC BaseClass;

	const char *GetDeclaredClassName() override { return "CNPC_TestSoldier"; }
	const char *DefaultModel() override { return "models/soldier.mdl"; }

	void SpawnCharacter() override
	{
		m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_SQUAD | bits_CAP_USE_WEAPONS | bits_CAP_MOVE_SHOOT;
		SetEntityRelationship(kPlayerClass, D_HT, 0);
	}

	// Told of a better weapon, it goes for the nearest usable one.
	int SelectSchedule() override
	{
		if (HasConditionBit(COND_BETTER_WEAPON_AVAILABLE) && m_NPCState != NPC_STATE_SCRIPT)
		{
			if (CBaseCombatWeapon *weapon = FindUsableWeapon(Vector(540.0f, 540.0f, 100.0f)))
			{
				StoreTargetEntity(weapon);
				return SCHED_NEW_WEAPON;
			}
		}
		return BaseClass::SelectSchedule();
	}
};

REGISTER_ENTITY_FACTORY(npc_test_soldier, CNPC_TestSoldier);
