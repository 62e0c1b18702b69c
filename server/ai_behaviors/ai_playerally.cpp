/*
 * Gives a friendly NPC its voice: it decides when the ally may speak, picks a concept and a
 * listener, and speaks at once or through a schedule. Permission runs from SpeakIfAllowed or
 * SelectSpeechResponse through IsAllowedToSpeak, which judges the concept, to IsOkToSpeak, which
 * judges the ally and its surroundings. Idle speech is chosen into a SpeechSelection, stored as
 * pending speech and spoken when TASK_TALKER_SPEAK_PENDING starts. Timers in the shared speech
 * manager space out the talk of all allies, while each ally also has timers of its own. Combat,
 * damage and death handlers add their remarks around the base class's work.
 */
#include "server/ai_behaviors/ai_playerally.h"

#include <cmath>

#include "game_shared/player/ammodef.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_behaviors/ai_speechfilter.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/ai_nav/ai_motor.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/player/baseplayer.h"
#include "server/player/playerpointentities.h"
#include "server/scenes/instancedscene.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// IsOkToSpeak compares this with the distance between the world centres of player and ally; urgent
// concepts skip the test.
ConVar sv_npc_talker_maxdist("sv_npc_talker_maxdist", "1024", 0,
	"NPCs over this distance from the player won't attempt to speak.");
ConVar rr_debug_qa("rr_debug_qa", "0", 0,
	"Set to 1 to see debug related to the Question & Answer system used to create conversations between allied "
	"NPCs.");
// Also gates the reload that follows the death of a game-end ally, not just the message; see
// HandleKilled.
ConVar npc_ally_deathmessage("npc_ally_deathmessage", "1", FCVAR_CHEAT);
// A setting for configuration files; nothing reads it.
ConVar sk_ally_regen_time("sk_ally_regen_time", "0.3003", 0, "Time taken for an ally to regenerate a point of health.");

namespace
{
// Guards the code that treats one player as the player, such as the stare test. Without globals
// the answer is false.
bool OneSlotServer()
{
	return gpGlobals && gpGlobals->m_nMaxClients <= 1;
}

// The ally's schedules, as the schedule loader reads them.
const char *const kTalkerScheduleTexts[] = {
	"\n"
	"	Schedule\n"
	"		SCHED_TALKER_SPEAK_PENDING_IDLE\n"
	"	Tasks\n"
	"		TASK_TALKER_SPEAK_PENDING	0\n"
	"		TASK_STOP_MOVING	0\n"
	"		TASK_SET_ACTIVITY	ACTIVITY:ACT_IDLE\n"
	"		TASK_WAIT_FOR_SPEAK_FINISH	0\n"
	"		TASK_WAIT_RANDOM	0.5\n"
	"	Interrupts\n"
	"		COND_NEW_ENEMY\n"
	"		COND_LIGHT_DAMAGE\n"
	"		COND_HEAVY_DAMAGE\n"
	"		COND_HEAR_DANGER\n"
	"		COND_HEAR_COMBAT\n"
	"		COND_PLAYER_PUSHING\n"
	"		COND_GIVE_WAY\n",
	"\n"
	"	Schedule\n"
	"		SCHED_TALKER_SPEAK_PENDING_ALERT\n"
	"	Tasks\n"
	"		TASK_TALKER_SPEAK_PENDING	0\n"
	"		TASK_STOP_MOVING	0\n"
	"		TASK_SET_ACTIVITY	ACTIVITY:ACT_IDLE\n"
	"		TASK_WAIT_FOR_SPEAK_FINISH	0\n"
	"		TASK_WAIT_RANDOM	0.5\n"
	"	Interrupts\n"
	"		COND_NEW_ENEMY\n"
	"		COND_LIGHT_DAMAGE\n"
	"		COND_HEAVY_DAMAGE\n"
	"		COND_HEAR_DANGER\n"
	"		COND_PLAYER_PUSHING\n"
	"		COND_GIVE_WAY\n",
	"\n"
	"	Schedule\n"
	"		SCHED_TALKER_SPEAK_PENDING_COMBAT\n"
	"	Tasks\n"
	"		TASK_TALKER_SPEAK_PENDING	0\n"
	"		TASK_STOP_MOVING	0\n"
	"		TASK_SET_ACTIVITY	ACTIVITY:ACT_IDLE\n"
	"		TASK_WAIT_FOR_SPEAK_FINISH	0\n"
	"	Interrupts\n"
	"		COND_HEAVY_DAMAGE\n"
	"		COND_HEAR_DANGER\n",
};

// The static inside the function is built on first use, so it is ready whichever caller comes
// first.
CAI_ClassIdSpaces &TalkerIdSpaces()
{
	static CAI_ClassIdSpaces s_Spaces;
	return s_Spaces;
}

// The schedule generation the ally's names were registered for (-1: none).
int g_TalkerScheduleGeneration = -1;

// A std::string field's save operations.
class CStdStringSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		// Text over 4094 characters is replaced by a marker, because Restore reads into 4096 bytes
		// and needs room for the terminator.
		const std::string &text = *static_cast<std::string *>(fieldInfo.pField);
		save->WriteString(text.size() > 4094 ? "<<invalid>>" : text.c_str());
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		char text[4096];
		// Starting from an empty string means that a read which writes nothing yields empty text;
		// the last byte is set afterwards so that the text is always terminated.
		text[0] = '\0';
		restore->ReadString(text, sizeof(text), 0);
		text[sizeof(text) - 1] = '\0';
		*static_cast<std::string *>(fieldInfo.pField) = text;
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<std::string *>(fieldInfo.pField)->empty();
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<std::string *>(fieldInfo.pField)->clear();
	}
};
} // namespace

ISaveRestoreOps *StdStringSaveRestoreOps()
{
	// The operations hold no state of their own, so one object with static lifetime can serve
	// every field whose description points to it.
	static CStdStringSaveRestoreOps s_Ops;
	return &s_Ops;
}

// The pending response and its concept are both saved, so a line chosen but not yet spoken
// survives a load. The concept is a std::string and therefore needs the custom operations above;
// the category timers are saved as an array of three embedded timers, with their own description
// and element size.
BEGIN_DATADESC(CAI_PlayerAlly)
	DEFINE_EMBEDDED(m_PendingResponse),
	DEFINE_CUSTOM_FIELD(m_PendingConcept, StdStringSaveRestoreOps()),
	DEFINE_FIELD(m_TimePendingSet, FIELD_TIME),
	DEFINE_FIELD(m_hTalkTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_flNextRegenTime, FIELD_TIME),
	DEFINE_FIELD(m_flTimePlayerStartStare, FIELD_TIME),
	DEFINE_FIELD(m_hPotentialSpeechTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_flNextIdleSpeechTime, FIELD_TIME),
	DEFINE_FIELD(m_iQARandomNumber, FIELD_INTEGER),
	DEFINE_FIELD(m_hSpeechFilter, FIELD_EHANDLE),
	DEFINE_FIELD_FULL(m_ConceptCategoryTimers, FIELD_EMBEDDED, 3, FDESC_SAVE, nullptr, nullptr,
		CSimpleSimTimer::BuildDataDescMap(), static_cast<int32>(sizeof(CSimpleSimTimer))),
	DEFINE_KEYFIELD(m_bGameEndAlly, FIELD_BOOLEAN, "GameEndAlly"),
	DEFINE_FIELD(m_flHealthAccumulator, FIELD_FLOAT),
	DEFINE_FIELD(m_flTimeLastRegen, FIELD_TIME),
	DEFINE_INPUTFUNC(FIELD_VOID, "IdleRespond", InputIdleRespond),
	DEFINE_INPUTFUNC(FIELD_STRING, "SpeakResponseConcept", InputSpeakResponseConcept),
	DEFINE_INPUTFUNC(FIELD_VOID, "MakeGameEndAlly", InputMakeGameEndAlly),
	DEFINE_INPUTFUNC(FIELD_VOID, "MakeRegularAlly", InputMakeRegularAlly),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "AnswerQuestion", InputAnswerQuestion),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "AnswerQuestionHello", InputAnswerQuestionHello),
END_DATADESC()

void SpeechSelection::Set(const char *conceptName, AI_Response *response, CBaseEntity *target)
{
	this->conceptName = conceptName ? conceptName : "";
	// The selection owns its response, so the former one is freed here, unless the same pointer is
	// handed in again. Code that passes the response on must first set pResponse to null.
	if (pResponse != response)
		delete pResponse;
	pResponse = response;
	hSpeechTarget = target;
}

// ---------------------------------------------------------------------------
// Ids and schedules.

CAI_ClassIdSpaces *CAI_PlayerAlly::GetClassIdSpaces()
{
	return &TalkerIdSpaces();
}

// Registers the ally's names and loads its schedules once for each generation of the schedule
// manager. Later calls return early until the generation changes or the names are gone.
bool CAI_PlayerAlly::AreClassSchedulesLoaded()
{
	// The base class's schedules must be there first, since this class's id spaces are set up on
	// top of the base spaces.
	if (!BaseClass::AreClassSchedulesLoaded())
		return false;
	CAI_ClassIdSpaces &spaces = TalkerIdSpaces();
	if (g_TalkerScheduleGeneration == g_AI_SchedulesManager.Generation() && spaces.m_ScheduleIds.IsGlobalBaseSet() &&
		g_AI_SchedulesManager.GetScheduleByName("SCHED_TALKER_SPEAK_PENDING_IDLE"))
		return true;

	CAI_BaseNPC::InitDefaultSchedules();
	const char *className = "CAI_PlayerAlly";
	spaces.Init(className, &g_AI_SchedulesNamespace, &g_AI_TasksNamespace, &g_AI_ConditionsNamespace,
		CAI_BaseNPC::GetClassIdSpaces());
	// Each space takes its first id first.
	spaces.AddSchedule("SCHED_TALKER_SPEAK_PENDING_IDLE", SCHED_TALKER_SPEAK_PENDING_IDLE, className);
	spaces.AddSchedule("SCHED_TALKER_SPEAK_PENDING_ALERT", SCHED_TALKER_SPEAK_PENDING_ALERT, className);
	spaces.AddSchedule("SCHED_TALKER_SPEAK_PENDING_COMBAT", SCHED_TALKER_SPEAK_PENDING_COMBAT, className);
	spaces.AddTask("TASK_TALKER_SPEAK_PENDING", TASK_TALKER_SPEAK_PENDING, className);
	struct
	{
		const char *name;
		int id;
	} const conditions[] = {
		{"COND_TALKER_CLIENTUNSEEN", COND_TALKER_CLIENTUNSEEN},
		{"COND_TALKER_PLAYER_DEAD", COND_TALKER_PLAYER_DEAD},
		{"COND_TALKER_PLAYER_STARING", COND_TALKER_PLAYER_STARING},
	};
	for (const auto &condition : conditions)
	{
		// The condition's offset from the class's first condition is added to the global base, and
		// GLOBAL_IDS_BASE is taken off to get the bit index. An id two above the first thus gets
		// the bit two above that base.
		const int bit = spaces.m_ConditionIds.GlobalBase() + (condition.id - COND_TALKER_CLIENTUNSEEN) - GLOBAL_IDS_BASE;
		// A condition whose bit would not fit in the condition set is left unregistered with a
		// message, and loading goes on.
		if (bit >= MAX_CONDITIONS)
		{
			DevMsg("Exceeded max number of conditions (%d), ignoring condition %s\n", MAX_CONDITIONS, condition.name);
			continue;
		}
		spaces.AddCondition(condition.name, condition.id, className);
	}
	for (const char *text : kTalkerScheduleTexts)
	{
		if (!g_AI_SchedulesManager.LoadSchedulesFromBuffer(className, text, &spaces))
			return false;
	}
	// Recorded only after every text has loaded, so a failed load is not remembered as done.
	g_TalkerScheduleGeneration = g_AI_SchedulesManager.Generation();
	return true;
}

// ---------------------------------------------------------------------------
// Permission.

CAI_SpeechFilter *CAI_PlayerAlly::SpeechFilter()
{
	// The handle can hold any entity or none; the cast gives null unless it is a speech filter,
	// and callers take null as no filter.
	return dynamic_cast<CAI_SpeechFilter *>(m_hSpeechFilter.Get());
}

// Checks the ally and its surroundings, not the concept. respondingToPlayer loosens the rules: the
// category delays are skipped, and the own-speech and scene tests take a different form.
bool CAI_PlayerAlly::IsOkToSpeak(ConceptCategory category, bool respondingToPlayer)
{
	CAI_AllySpeechManager *manager = GetAllySpeechManager();
	if (!manager)
		return false;
	// Dead, gagged or scripted allies stay silent whatever the category, even when the player
	// asks.
	if (m_lifeState != 0 || (m_spawnflags & SF_NPC_GAG) || m_NPCState == NPC_STATE_SCRIPT ||
		(m_iEFlags & 0x100000) || m_bInAScript)
		return false;
	// Both timers must have run out: the manager's, which spaces the category across all allies,
	// and the ally's own.
	if (!respondingToPlayer && (!manager->CategoryDelayExpired(category) || !CategoryDelayExpired(category)))
		return false;
	if (category == CATEGORY_IDLE)
	{
		if (m_NPCState != NPC_STATE_IDLE && m_NPCState != NPC_STATE_ALERT)
			return false;
		// A modifier of practically zero turns idle speech off altogether; ShouldSpeakRandom uses
		// the same limit.
		if (CAI_SpeechFilter *filter = SpeechFilter(); filter && filter->m_flIdleModifier < 0.001f)
			return false;
	}
	if (!UTIL_ClientVisibleFrom(GetEdict()))
		return false;
	// Urgent speech skips this whole block, so it can talk over another speaker and is heard from
	// beyond the distance limit.
	if (category != CATEGORY_URGENT)
	{
		CAI_Expresser *expresser = GetExpresser();
		if (!expresser || !expresser->TalkSemaphoreAvailable(this))
			return false;
		if (respondingToPlayer ? !expresser->CanSpeakAfterOwnSpeech() : !expresser->CanSpeak())
			return false;
		// The distance is checked only when there is a single-player host; otherwise no limit
		// applies here.
		if (CBasePlayer *host = UTIL_SinglePlayerHost())
		{
			if ((host->GetWorldCentre() - GetWorldCentre()).Length() > sv_npc_talker_maxdist.GetFloat())
				return false;
		}
	}
	// A reply is held back only by a scripted scene that is running and not paused, while
	// unprompted speech must also pass the ActorInScene test.
	if (respondingToPlayer)
		return !IsRunningScriptedSceneAndNotPaused(this, false);
	return !ActorInScene(this, true);
}

bool CAI_PlayerAlly::IsAllowedToSpeak(const char *conceptName, bool respondingToPlayer)
{
	const ConceptInfo *info = CAI_AllySpeechManager::GetConceptInfo(conceptName);
	// A concept missing from the table counts as idle, so it falls under the idle state and filter
	// rules.
	const ConceptCategory category = info ? info->category : CATEGORY_IDLE;
	if (!IsOkToSpeak(category, respondingToPlayer))
		return false;
	// The filter can silence both greetings, to players and to NPCs, while other concepts go on to
	// the next tests.
	if (CAI_SpeechFilter *filter = SpeechFilter(); filter && filter->m_bNeverSayHello && conceptName &&
		(!V_CompareNoCase(conceptName, "TLK_HELLO") || !V_CompareNoCase(conceptName, "TLK_HELLO_NPC")))
		return false;
	CAI_AllySpeechManager *manager = GetAllySpeechManager();
	if (!manager || !manager->ConceptDelayExpired(conceptName))
		return false;
	CAI_Expresser *expresser = GetExpresser();
	if (!expresser)
		return false;
	// A speak-once concept is refused for good once the expresser has it marked as spoken,
	// whatever the timers say.
	if (info && (info->flags & CONCEPT_SPEAK_ONCE) && expresser->HasSpokenConcept(conceptName))
		return false;
	return expresser->MaySpeakConcept(conceptName);
}

// Gives true with a chance of one in odds. For idle and unknown concepts the speech filter first
// rescales the odds.
bool CAI_PlayerAlly::ShouldSpeakRandom(const char *conceptName, int odds)
{
	const ConceptInfo *info = CAI_AllySpeechManager::GetConceptInfo(conceptName);
	if (!info || info->category == CATEGORY_IDLE)
	{
		if (CAI_SpeechFilter *filter = SpeechFilter())
		{
			// This test also keeps the division below away from zero.
			if (filter->m_flIdleModifier < 0.001f)
				return false;
			// A modifier below one makes speech rarer: odds of 20 with a modifier of 0.5 become
			// 40, halving the chance.
			odds = static_cast<int>(std::floor(static_cast<float>(odds) / filter->m_flIdleModifier));
		}
	}
	if (odds < 1)
		return false;
	if (odds == 1)
		return true;
	return RandomInt(1, odds) == 1;
}

bool CAI_PlayerAlly::CategoryDelayExpired(ConceptCategory category)
{
	// The category is used as an array index, so values outside the range are caught here and
	// count as having no delay. SetCategoryDelay ignores the same values.
	if (category < CATEGORY_IDLE || category > CATEGORY_URGENT)
		return true;
	return m_ConceptCategoryTimers[category].Expired(Now());
}

void CAI_PlayerAlly::SetCategoryDelay(ConceptCategory category, float minDelay, float maxDelay)
{
	if (category < CATEGORY_IDLE || category > CATEGORY_URGENT)
		return;
	SetSimpleTimer(m_ConceptCategoryTimers[category], minDelay, maxDelay);
}

bool CAI_PlayerAlly::CanPlaySentenceNow(bool disregardState)
{
	// With disregardState set, being alive is enough; gag, scripts, delays and scenes are not
	// looked at.
	return disregardState ? m_lifeState == 0 : IsOkToSpeak();
}

bool CAI_PlayerAlly::SpeakIfAllowed(const char *conceptName, const char *modifiers, bool respondingToPlayer,
	char *nameOut, int nameSize)
{
	// On refusal nothing is looked up and nameOut is left unwritten.
	if (!IsAllowedToSpeak(conceptName, respondingToPlayer))
		return false;
	return Speak(conceptName, modifiers, nameOut, nameSize);
}

// ---------------------------------------------------------------------------
// Listeners.

bool CAI_PlayerAlly::IsValidSpeechTarget(int flags, CBaseEntity *entity)
{
	// An ally is never its own listener. The searches below rely on this, as they walk the full AI
	// list, which can include this ally.
	if (!entity || entity == this)
		return false;
	if (!(flags & TLK_STF_IGNORE_RELATION))
	{
		// Players are judged by IsPlayerAllyOf and other entities by a liking relation;
		// TLK_STF_IGNORE_RELATION drops both tests.
		if (entity->IsPlayerClass() ? !IsPlayerAllyOf(entity) : RelationTo(entity) != D_LI)
			return false;
	}
	if (entity->m_lifeState != 0 || (entity->m_fFlags & FL_NOTARGET))
		return false;
	if (CAI_BaseNPC *npc = ToNPC(entity))
	{
		// An NPC that is scripted, dead or not free for orders would be a poor partner, so it is
		// passed over.
		if (npc->m_NPCState == NPC_STATE_SCRIPT || npc->m_NPCState == NPC_STATE_DEAD || npc->m_bInAScript ||
			!npc->IsFreeForOrders())
			return false;
	}
	if (flags & TLK_STF_IN_FRONT)
	{
		// For a player the seen-player condition is used, so the result is as fresh as the last
		// gathering of conditions; others are tested against the view cone now.
		if (entity->IsPlayerClass() ? !HasConditionBit(COND_SEE_PLAYER) : !EntityInViewCone(entity))
			return false;
	}
	// The sight test comes last, so candidates that fail a plain state check never reach it.
	return CanSeeEntity(entity, 0x4081, nullptr);
}

// Finds the nearest valid listener within 500 units (250000 is 500 squared), or the first valid
// one with TLK_STF_FIRST_VALID. Players are tried before NPCs, so in first-valid mode a valid
// player always wins.
CBaseEntity *CAI_PlayerAlly::FindSpeechTarget(int flags)
{
	CBaseEntity *best = nullptr;
	float bestDistanceSqr = 250000.0f;
	// Returns true only when the search may stop at once, which happens in first-valid mode.
	// Otherwise it updates the best candidate and lets the loops go on.
	auto consider = [&](CBaseEntity *candidate) -> bool {
		if (!candidate)
			return false;
		const Vector delta = candidate->CurrentAbsOrigin() - CurrentAbsOrigin();
		const float distanceSqr = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
		if (distanceSqr > 250000.0f)
			return false;
		// Anyone farther off than the best so far is dropped before the costlier validity check.
		if (!(flags & TLK_STF_FIRST_VALID) && best && distanceSqr > bestDistanceSqr)
			return false;
		if (!IsValidSpeechTarget(flags, candidate))
			return false;
		best = candidate;
		bestDistanceSqr = distanceSqr;
		return (flags & TLK_STF_FIRST_VALID) != 0;
	};
	if (flags & TLK_STF_PLAYERS)
	{
		const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
		// Player indexes start at 1, hence the inclusive upper bound.
		for (int i = 1; i <= maxClients; i++)
		{
			if (consider(UTIL_PlayerAtIndex(i)))
				return best;
		}
	}
	if (flags & TLK_STF_NPCS)
	{
		for (int i = 0; i < g_AI_Manager.NumAIs(); i++)
		{
			if (consider(g_AI_Manager.AccessAIs()[i]))
				return best;
		}
	}
	return best;
}

CBaseEntity *CAI_PlayerAlly::CurrentTalkTarget()
{
	CAI_Expresser *expresser = GetExpresser();
	// The handle can stay set after a line ends, so the target counts only while the expresser is
	// speaking.
	return expresser && expresser->IsSpeaking() ? m_hTalkTarget.Get() : nullptr;
}

CBaseEntity *CAI_PlayerAlly::ResolveSceneTargetName(const char *name, IEntityFindFilter *filter)
{
	// Two special names are resolved here: the present talk target and the nearest friendly NPC.
	// Other names, and null, go to the base class.
	if (name && !V_CompareNoCase(name, "!speechtarget"))
		return m_hTalkTarget.Get();
	if (name && !V_CompareNoCase(name, "!friend"))
		return FindSpeechTarget(TLK_STF_NPCS);
	return BaseClass::ResolveSceneTargetName(name, filter);
}

// ---------------------------------------------------------------------------
// Pending speech and choices.

bool CAI_PlayerAlly::SelectSpeechResponse(const char *conceptName, const char *modifiers, CBaseEntity *target,
	SpeechSelection *selection)
{
	// The selection is written only on success, so callers can try one concept after another on
	// the same object. On success it owns the response found.
	if (!selection || !IsAllowedToSpeak(conceptName, false))
		return false;
	AI_Response *response = FindConceptResponse(conceptName, modifiers);
	if (!response)
		return false;
	selection->Set(conceptName, response, target);
	return true;
}

void CAI_PlayerAlly::SetPendingSpeech(const char *conceptName, AI_Response *response)
{
	// Takes ownership of the response: its contents are copied into the member, which can be
	// saved, and the original is deleted. Callers must have let go of their pointer; null stores
	// an empty response.
	if (response)
		m_PendingResponse = *response;
	else
		m_PendingResponse = AI_Response();
	delete response;
	m_PendingConcept = conceptName ? conceptName : "";
	// The time lets SelectNonCombatSpeechSchedule recognise a line that was chosen in this very
	// tick.
	m_TimePendingSet = Now();
}

void CAI_PlayerAlly::ClearPendingSpeech()
{
	// The response copy is left as it is, since the next SetPendingSpeech overwrites it.
	m_PendingConcept.clear();
	m_TimePendingSet = 0.0f;
}

// Tries in order a greeting to a player in view, a remark on being stared at, and random idle
// talk. The first concept that is allowed and has a response wins.
bool CAI_PlayerAlly::SelectIdleSpeech(SpeechSelection *selection)
{
	if (!IsOkToSpeak())
		return false;
	if (CBaseEntity *target = FindSpeechTarget(TLK_STF_PLAYERS | TLK_STF_IN_FRONT))
	{
		if (SelectSpeechResponse("TLK_HELLO", nullptr, target, selection))
			return true;
	}
	const bool moving = IsMovingNow();
	// A start time of zero means no stare. The ally must be standing still and have been stared at
	// for more than six seconds.
	if (m_flTimePlayerStartStare != 0.0f && Now() - m_flTimePlayerStartStare > 6.0f && !moving)
	{
		// CollectConditions times stares only on a one-slot server, so the player at index 1 is
		// the one staring.
		if (SelectSpeechResponse("TLK_STARE", nullptr, UTIL_PlayerAtIndex(1), selection))
			return true;
	}
	// The chance is one in 20 on the move and one in two at rest, before the filter changes it.
	if (ShouldSpeakRandom("TLK_IDLE", moving ? 20 : 2))
	{
		if (SelectSpeechResponse("TLK_IDLE", nullptr, nullptr, selection))
			return true;
	}
	return false;
}

bool CAI_PlayerAlly::SelectNonCombatSpeech(SpeechSelection *selection)
{
	return m_NPCState == NPC_STATE_ALERT ? SelectAlertSpeech(selection) : SelectIdleSpeech(selection);
}

// Looks for the nearest ally that is standing still, not gagged and valid as a listener within 500
// units, then puts a question to it.
bool CAI_PlayerAlly::SelectQuestionAndAnswerSpeech(SpeechSelection *selection)
{
	if (!IsOkToSpeak() || IsMovingNow())
		return false;
	CBaseEntity *best = nullptr;
	float bestDistanceSqr = 250000.0f;
	for (int i = 0; i < g_AI_Manager.NumAIs(); i++)
	{
		CAI_PlayerAlly *candidate = ToPlayerAlly(g_AI_Manager.AccessAIs()[i]);
		if (!candidate || candidate->IsMovingNow() || (candidate->m_spawnflags & SF_NPC_GAG))
			continue;
		const Vector delta = candidate->CurrentAbsOrigin() - CurrentAbsOrigin();
		const float distanceSqr = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
		if (distanceSqr > bestDistanceSqr || !IsValidSpeechTarget(TLK_STF_NPCS, candidate))
			continue;
		best = candidate;
		bestDistanceSqr = distanceSqr;
	}
	// The cast holds because best is set only from candidates that ToPlayerAlly accepted.
	return best && AskQuestion(static_cast<CAI_PlayerAlly *>(best), selection);
}

bool CAI_PlayerAlly::AskQuestion(CAI_PlayerAlly *target, SpeechSelection *selection)
{
	// Only one try in three asks anything, before any change by the filter.
	if (!target || !ShouldSpeakRandom("TLK_QUESTION", 3))
		return false;
	// The target and the number are set before a response is looked up, because
	// AddResponseCriteria turns them into criteria.
	m_hPotentialSpeechTarget = target;
	m_iQARandomNumber = RandomInt(0, 100);
	CAI_Expresser *expresser = GetExpresser();
	// An ally of another class is greeted before the first question; one of the same class is
	// asked straight away.
	if (expresser && !expresser->HasSpokenConcept("TLK_HELLO_NPC") &&
		!(target->m_iClassname == m_iClassname || target->ClassnameMatches(GetClassname())))
	{
		if (SelectSpeechResponse("TLK_HELLO_NPC", nullptr, target, selection))
			return true;
		// No greeting could be chosen, so it is marked as spoken; later questions then skip this
		// step instead of trying it again.
		expresser->MarkConceptSpoken("TLK_HELLO_NPC", nullptr, true);
	}
	return SelectSpeechResponse("TLK_QUESTION", nullptr, target, selection);
}

bool CAI_PlayerAlly::SelectAnswer(CAI_PlayerAlly *speaker, SpeechSelection *selection, bool answeringHello)
{
	m_hPotentialSpeechTarget = speaker;
	// A greeting without a fitting reply falls back to the ordinary answer.
	if (answeringHello && SelectSpeechResponse("TLK_ANSWER_HELLO", nullptr, speaker, selection))
		return true;
	return SelectSpeechResponse("TLK_ANSWER", nullptr, speaker, selection);
}

void CAI_PlayerAlly::AnswerQuestion(CAI_PlayerAlly *speaker, int randomNumber, bool answeringHello)
{
	if (!speaker)
		return;
	// The number comes from the input and is not rolled anew, so response rules can match an
	// answer to the number its question used.
	m_iQARandomNumber = randomNumber;
	SpeechSelection selection;
	if (!SelectAnswer(speaker, &selection, answeringHello))
	{
		if (rr_debug_qa.GetInt() != 0)
			Warning("Q&A: '%s' couldn't answer '%s'\n", GetDebugLabel(this), GetDebugLabel(speaker));
		return;
	}
	if (rr_debug_qa.GetInt() != 0)
		Warning(answeringHello ? "Q&A: '%s' answered the Hello from '%s'\n" : "Q&A: '%s' answered the Question from '%s'\n",
			GetDebugLabel(this), GetDebugLabel(speaker));
	m_hTalkTarget = selection.hSpeechTarget.Get();
	AI_Response *response = selection.pResponse;
	// The response now goes to SpeakDispatchResponse, so the selection must give it up or it would
	// be freed twice.
	selection.pResponse = nullptr;
	SpeakDispatchResponse(selection.conceptName.c_str(), response);
	// Holds back idle talk of all allies for 10 to 20 seconds, which leaves the exchange room to
	// be heard.
	DeferAllIdleSpeech(RandomFloat(10.0f, 20.0f));
}

int CAI_PlayerAlly::SelectNonCombatSpeechSchedule()
{
	// A new line is chosen only when none is waiting, so a pending line is not replaced.
	if (!HasPendingSpeech())
	{
		SpeechSelection selection;
		if (SelectNonCombatSpeech(&selection))
		{
			SetSpeechTarget(selection.hSpeechTarget.Get());
			AI_Response *response = selection.pResponse;
			selection.pResponse = nullptr;
			SetPendingSpeech(selection.conceptName.c_str(), response);
		}
	}
	if (!HasPendingSpeech())
		return 0;
	// A line chosen in this tick has just passed IsAllowedToSpeak and is not asked again. An older
	// one is checked anew, as things may have changed; if refused, it stays pending and 0 means no
	// speech schedule.
	if (m_TimePendingSet == Now() || IsAllowedToSpeak(m_PendingConcept.c_str()))
		return SCHED_TALKER_SPEAK_PENDING_IDLE;
	return 0;
}

bool CAI_PlayerAlly::SpeakIdleInterjection()
{
	// Pending speech and player orders come first, and the ally must be idle or alert.
	if (HasPendingSpeech() || HasConditionBit(COND_RECEIVED_ORDERS) ||
		(m_NPCState != NPC_STATE_IDLE && m_NPCState != NPC_STATE_ALERT))
		return false;
	SpeechSelection selection;
	if (SelectIdleSpeech(&selection))
	{
		SetSpeechTarget(selection.hSpeechTarget.Get());
		AI_Response *response = selection.pResponse;
		selection.pResponse = nullptr;
		SpeakDispatchResponse(selection.conceptName.c_str(), response);
	}
	// True means that the ally was in a state to interject, whether or not a line was found.
	return true;
}

bool CAI_PlayerAlly::RespondToConcept(const char *conceptName, bool force)
{
	if (!force)
		return SpeakIfAllowed(conceptName, nullptr, true);
	// The forced path skips the permission checks. The response is looked up before scenes are
	// cancelled, so a concept without one interrupts nothing.
	AI_Response *response = FindConceptResponse(conceptName);
	if (!response)
		return false;
	CancelActorScenes(this, false, false, nullptr);
	return SpeakDispatchResponse(conceptName, response);
}

bool CAI_PlayerAlly::SpeakRequestedConcept(const char *conceptName)
{
	if (!IsOkToSpeakInResponseToPlayer())
		return false;
	// The result of Speak is not passed on: true tells that speaking was permitted, not that a
	// line was found.
	Speak(conceptName ? conceptName : "");
	return true;
}

void CAI_PlayerAlly::DeferAllIdleSpeech(float delay)
{
	CAI_AllySpeechManager *manager = GetAllySpeechManager();
	if (!manager)
		return;
	// A delay of -1 stands for the idle category's standard range. Either way the manager's shared
	// timer is set, so this holds back all allies and leaves their own timers alone.
	if (delay != -1.0f)
		manager->m_ConceptCategoryTimers[CATEGORY_IDLE].Set(Now(), delay);
	else
	{
		const ConceptCategoryInfo &info = CAI_AllySpeechManager::GetCategoryInfo(CATEGORY_IDLE);
		manager->SetCategoryDelay(CATEGORY_IDLE, info.minGlobalDelay, info.maxGlobalDelay);
	}
}

bool CAI_PlayerAlly::SpeakOnPlayerUse()
{
	if (!IsOkToSpeakInResponseToPlayer())
		return false;
	if (Speak("TLK_USE"))
	{
		DeferAllIdleSpeech();
		return false;
	}
	CAI_Expresser *expresser = GetExpresser();
	// Until the ally has greeted the player it says hello; after that it uses idle talk.
	const bool greeted = expresser && expresser->HasSpokenConcept("TLK_HELLO");
	return Speak(greeted ? "TLK_IDLE" : "TLK_HELLO");
}

// ---------------------------------------------------------------------------
// Inputs.

void CAI_PlayerAlly::InputSpeakResponseConcept(inputdata_t &data)
{
	const bool isString = data.value.FieldType() == FIELD_STRING;
	// A value that is not a string becomes null, which SpeakRequestedConcept turns into an empty
	// concept name.
	SpeakRequestedConcept(isString && data.value.String() ? data.value.String() : nullptr);
}

void CAI_PlayerAlly::InputAnswerQuestion(inputdata_t &data)
{
	const int number = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	// The activator is taken as the one who asked; AnswerQuestion does nothing when it gets a null
	// speaker.
	AnswerQuestion(ToPlayerAlly(data.pActivator), number, false);
}

void CAI_PlayerAlly::InputAnswerQuestionHello(inputdata_t &data)
{
	const int number = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	AnswerQuestion(ToPlayerAlly(data.pActivator), number, true);
}

// ---------------------------------------------------------------------------
// Criteria and the expresser's notices.

void CAI_PlayerAlly::AddResponseCriteria(AI_ResponseCriteria &criteria)
{
	BaseClass::AddResponseCriteria(criteria);
	if (CBaseEntity *target = m_hPotentialSpeechTarget.Get())
	{
		criteria.SetCriterion("speechtarget", target->GetClassname());
		criteria.SetCriterion("speechtargetname", target->GetEntityName());
		// Sixteen bytes hold any 32-bit integer, as the longest takes 11 characters and a
		// terminator.
		char number[16];
		V_FormatToBuffer(number, sizeof(number), "%d", m_iQARandomNumber);
		criteria.SetCriterion("randomnum", number);
	}
	if (CBaseEntity *filter = m_hSpeechFilter.Get())
		filter->AppendContextCriteria(criteria, "");
}

void CAI_PlayerAlly::NoteSpeechStarted()
{
	CAI_Expresser *expresser = GetExpresser();
	// Any speech counts as the greeting, so the ally does not say hello after it has already been
	// talking.
	if (expresser && !expresser->HasSpokenConcept("TLK_HELLO"))
		expresser->MarkConceptSpoken("TLK_HELLO", nullptr, true);
}

void CAI_PlayerAlly::NoteConceptSpoken(const char *conceptName, AI_Response *response)
{
	// The manager is told even when there is no response, so it can keep its record of spoken
	// concepts.
	if (CAI_AllySpeechManager *manager = GetAllySpeechManager())
		manager->OnSpokeConcept(this, conceptName, response);
	if (response)
	{
		// A response can ask for a pause in shooting: with a delay of 2 the next shot waits until
		// two seconds from now.
		const float delay = response->GetWeaponDelay();
		if (delay > 0.0f)
			m_ShotRegulator.DelayNextShot(Now() + delay);
	}
}

// ---------------------------------------------------------------------------
// The NPC's think and schedules.

void CAI_PlayerAlly::NoteStateChange(int oldState, int newState)
{
	BaseClass::NoteStateChange(oldState, newState);
	// Idle talk is held back after a fight, so allies do not start to chat the moment it ends.
	if (oldState == NPC_STATE_COMBAT)
		DeferAllIdleSpeech();
	// Entering idle or alert sets the next idle speech 5 to 10 seconds ahead; in other states the
	// time is cleared to zero.
	if (m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT)
		m_flNextIdleSpeechTime = Now() + RandomFloat(5.0f, 10.0f);
	else
		m_flNextIdleSpeechTime = 0.0f;
}

int CAI_PlayerAlly::AdaptScheduleType(int scheduleType)
{
	// Speech may replace the schedule only in a calm state, when the schedule gives way to idle
	// interrupts and no orders are waiting. This comes before the base class adapts the type.
	if ((m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT) &&
		ScheduleInterruptedBy(scheduleType, COND_IDLE_INTERRUPT) && !HasConditionBit(COND_RECEIVED_ORDERS))
	{
		if (const int speech = SelectNonCombatSpeechSchedule())
			return speech;
	}
	const int adapted = BaseClass::AdaptScheduleType(scheduleType);
	// Only when the base class left the failed chase unchanged does the ally take cover instead; a
	// choice made by the base stands.
	if (adapted == scheduleType && scheduleType == SCHED_CHASE_ENEMY_FAILED)
		return SCHED_TAKE_COVER_FROM_ENEMY;
	return adapted;
}

void CAI_PlayerAlly::NoteNewSchedule(int scheduleId)
{
	// The id is converted to its local form first, because the constant is a local id.
	if (ScheduleIdToLocal(scheduleId) == SCHED_HIDE_AND_RELOAD)
		SpeakIfAllowed("TLK_HIDEANDRELOAD");
	BaseClass::NoteNewSchedule(scheduleId);
}

int CAI_PlayerAlly::SelectSchedule()
{
	if (!HasConditionBit(COND_RECEIVED_ORDERS))
	{
		CAI_Expresser *expresser = GetExpresser();
		// With a maximum health of 100, the wound remark comes at 75 or less and only until it has
		// been spoken; the mortal one comes at 50 or less. At 40 an unspoken and permitted wound
		// remark still goes first.
		if (m_iHealth <= m_iMaxHealth * 0.75f && IsAllowedToSpeak("TLK_WOUND") && expresser &&
			!expresser->HasSpokenConcept("TLK_WOUND"))
		{
			// No particular hit lies behind this remark, so empty damage info is passed.
			CTakeDamageInfo none;
			PlayPainSound(none);
		}
		else if (m_iHealth <= m_iMaxHealth * 0.5f && IsAllowedToSpeak("TLK_MORTAL"))
			Speak("TLK_MORTAL");
	}
	return BaseClass::SelectSchedule();
}

void CAI_PlayerAlly::CollectConditions()
{
	BaseClass::CollectConditions();
	if (!HasConditionBit(COND_SEE_PLAYER))
		SetConditionBit(COND_TALKER_CLIENTUNSEEN);
	// The tests below need one definite player, so they are left out on servers with more slots.
	if (!OneSlotServer())
		return;
	CBasePlayer *player = UTIL_SinglePlayerHost();
	if (!player)
	{
		// A missing player is treated like a dead one.
		SetConditionBit(COND_TALKER_PLAYER_DEAD);
		return;
	}
	if (player->m_lifeState != 0)
		SetConditionBit(COND_TALKER_PLAYER_DEAD);
	if (!HasConditionBit(COND_SEE_PLAYER))
		return;
	const Vector delta = player->CurrentAbsOrigin() - CurrentAbsOrigin();
	const Vector velocity = player->GetSmoothVelocity();
	// Staring means that the player is within 128 units on the ground plane (16384 is 128
	// squared), has the ally's eyes in the view cone and moves slower than 100 units a second
	// (10000 is 100 squared).
	const bool staring = delta.x * delta.x + delta.y * delta.y < 16384.0f && player->PointInViewCone(GetEyePoint()) &&
						 velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z < 10000.0f;
	if (staring)
	{
		SetConditionBit(COND_TALKER_PLAYER_STARING);
		// The start is kept while the stare lasts, so SelectIdleSpeech can measure its full
		// length.
		if (m_flTimePlayerStartStare == 0.0f)
			m_flTimePlayerStartStare = Now();
	}
	else
	{
		m_flTimePlayerStartStare = 0.0f;
		ClearConditionBit(COND_TALKER_PLAYER_STARING);
	}
}

void CAI_PlayerAlly::StartTask(const AI_TaskEntry *task)
{
	switch (task->iTask)
	{
	case TASK_TALKER_SPEAK_PENDING:
		if (!HasPendingSpeech())
		{
			TaskFail(FAIL_NO_SOUND);
			return;
		}
		{
			// The concept is copied so that its text stays valid during the call, whatever happens
			// to the member. The response is copied to the heap because the dispatcher takes it
			// over, while the member is only cleared afterwards.
			const std::string conceptName = m_PendingConcept;
			SpeakDispatchResponse(conceptName.c_str(), new AI_Response(m_PendingResponse));
		}
		ClearPendingSpeech();
		CompleteTask();
		// This task belongs to the ally alone and is complete at once, so the base class does not
		// see it. The other cases go on to the base.
		return;
	case TASK_PLAY_SCRIPT:
		m_hTalkTarget = nullptr;
		break;
	case TASK_MOVE_AWAY_PATH:
		// Pushed by the player, the ally turns towards them while it looks for a way to step
		// aside.
		if (HasConditionBit(COND_PLAYER_PUSHING) && OneSlotServer())
		{
			if (CBasePlayer *player = UTIL_SinglePlayerHost(); player && GetMotor())
				GetMotor()->SetIdealYawToward(player->GetWorldCentre());
		}
		break;
	default:
		break;
	}
	BaseClass::StartTask(task);
}

void CAI_PlayerAlly::TaskFail(AI_TaskFailureCode_t code)
{
	// Without this the failed line would stay pending and could be picked again by the next
	// schedule choice.
	if (IsCurrentSchedule(SCHED_TALKER_SPEAK_PENDING_IDLE))
		ClearPendingSpeech();
	BaseClass::TaskFail(code);
}

// ---------------------------------------------------------------------------
// Combat, damage and death.

void CAI_PlayerAlly::UpdateEnemyConditions(CBaseEntity *enemy)
{
	// Read before the base call, which may update the time; otherwise the gap since the last enemy
	// would be lost.
	const float lastEnemyTime = m_flLastEnemyTime;
	BaseClass::UpdateEnemyConditions(enemy);
	// The battle cry needs an enemy in sight, and either no earlier enemy or more than 30 seconds
	// since the last one.
	if ((lastEnemyTime == 0.0f || Now() - lastEnemyTime > 30.0f) && HasConditionBit(COND_SEE_ENEMY))
		SpeakIfAllowed("TLK_STARTCOMBAT");
}

void CAI_PlayerAlly::HandleKilledOther(CBaseEntity *victim, const CTakeDamageInfo &info)
{
	BaseClass::HandleKilledOther(victim, info);
	CAI_BaseNPC *npc = ToNPC(victim);
	// If the player hurt the victim within the last five seconds, the ally does not remark on the
	// kill. A time of zero counts as no damage by the player.
	if (npc && npc->m_flLastPlayerDamageTime != 0.0f && Now() - npc->m_flLastPlayerDamageTime < 5.0f)
		return;
	SpeakIfAllowed("TLK_ENEMY_DEAD");
}

void CAI_PlayerAlly::PlayPainSound(const CTakeDamageInfo &info)
{
	SpeakIfAllowed("TLK_WOUND");
}

void CAI_PlayerAlly::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	const char *location = nullptr;
	// Only these hit groups name a body part; for others, or without a trace, the shotloc modifier
	// is left out.
	switch (trace ? trace->m_nHitGroup : 0)
	{
	case 3:
		location = "shotloc:gut";
		break;
	case 4:
	case 5:
		location = "shotloc:arm";
		break;
	case 6:
	case 7:
		location = "shotloc:leg";
		break;
	default:
		break;
	}
	// Without ammo definitions, a record or a name, the modifier carries an empty ammo name.
	const AmmoRecord *ammo = AmmoDefinitions() ? AmmoDefinitions()->RecordAt(info.GetAmmoType()) : nullptr;
	const char *ammoName = ammo && ammo->m_pName ? ammo->m_pName : "";
	char modifiers[128];
	// A hit in group 4 gives "shotloc:arm,damageammo:" followed by the ammo name.
	if (location)
		V_FormatToBuffer(modifiers, sizeof(modifiers), "%s,damageammo:%s", location, ammoName);
	else
		V_FormatToBuffer(modifiers, sizeof(modifiers), "damageammo:%s", ammoName);
	SpeakIfAllowed("TLK_SHOT", modifiers);
	BaseClass::TakeTracedHit(info, direction, trace);
}

int CAI_PlayerAlly::TakeDamageWhileAlive(const CTakeDamageInfo &info)
{
	CTakeDamageInfo copy = info;
	return BaseClass::TakeDamageWhileAlive(copy);
}

void CAI_PlayerAlly::HandleKilled(const CTakeDamageInfo &info)
{
	CBasePlayer *host = UTIL_SinglePlayerHost();
	if (host && IsInPlayerSquad())
		host->ReceiveInput("OnSquadMemberKilled", this, this, variant_t(), 0);
	// A dead speaker must give up the semaphore before the mourner is asked to speak, since the
	// mourner's own permission check needs it to be available.
	if (g_AllyTalkSemaphore.m_hHolder.Get() == this)
		g_AllyTalkSemaphore.Release();
	// The nearest valid NPC within 500 units may mourn, provided that it is itself an ally of this
	// kind.
	if (CAI_PlayerAlly *mourner = ToPlayerAlly(FindSpeechTarget(TLK_STF_NPCS)))
		mourner->SpeakIfAllowed("TLK_ALLY_KILLED");
	StoreTargetEntity(nullptr);
	StopSentence();
	SetUse(nullptr);
	BaseClass::HandleKilled(info);

	// The death of an ally marked as game-ending ends the game for the player. The flag is set by
	// key value or by input, so ordinary allies stop here.
	if (npc_ally_deathmessage.GetInt() != 0 && m_bGameEndAlly)
	{
		if (host)
		{
			UTIL_ShowHudText(GetDeathMessageText(), host);
			host->m_bSinglePlayerGameEnding = true;
		}
		if (CRevertSaved *revert = CreateRevertSaved(CurrentAbsOrigin(), 1.5f, 8.0f, 4.5f))
		{
			revert->StoreRenderColor(0, 0, 0, 255);
			// The reload is queued 1.5 seconds ahead, so the death message and the black fade can
			// be seen first.
			g_EntityEventQueue.QueueInput(revert, "Reload", 1.5f, revert, revert, 0);
		}
	}
}

void CAI_PlayerAlly::HandleTouch(CBaseEntity *other)
{
	BaseClass::HandleTouch(other);
	CAI_Expresser *expresser = GetExpresser();
	// Contact counts as a push only while the ally is silent; a missing expresser counts as
	// silent.
	if (other && other->IsPlayerClass() && !(expresser && expresser->IsSpeaking()) && !(m_afMemory & 1))
		OnPlayerPush(other);
}

int CAI_PlayerAlly::PlaySentenceOrSoundForward(const char *name, float delay, float volume, int soundLevel,
	bool concurrent, CBaseEntity *listener)
{
	ClearConditionBit(COND_PLAYER_PUSHING);
	const int index = BaseClass::PlaySentenceOrSoundForward(name, delay, volume, soundLevel, concurrent, listener);
	// Set after the base call, so the listener of this sentence becomes the speech target, even
	// when it is null.
	SetSpeechTarget(listener);
	return index;
}

// Passes only whole points to the base class and saves up the fractions. Three gains of 0.4 add up
// to 1.2: the first two give nothing, the third gives one point and about 0.2 stays for later.
int CAI_PlayerAlly::GainHealth(float amount, int damageKind)
{
	const float whole = std::floor(amount);
	m_flHealthAccumulator += amount - whole;
	float total = whole;
	if (m_flHealthAccumulator >= 1.0f)
	{
		const float carried = std::floor(m_flHealthAccumulator);
		total += carried;
		m_flHealthAccumulator -= carried;
	}
	return BaseClass::GainHealth(total, damageKind);
}
