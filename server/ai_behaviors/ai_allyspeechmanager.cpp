/*
 * Paces ally speech with two kinds of state: a concept table shared by the whole process and the
 * timers held by the current manager. Spawning fills both, AddCustomConcept extends both,
 * OnSpokeConcept reads the table to start timers, and the two expiry checks read the timers back.
 * The table outlives the managers, so a new manager starts with known concepts but fresh timers.
 * The timer map is saved through its own operations, which write it record by record.
 */
#include "server/ai_behaviors/ai_allyspeechmanager.h"

#include "game_shared/core/gamestringpool.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

ConVar ai_no_talk_delay("ai_no_talk_delay", "0", 0);

REGISTER_ENTITY_FACTORY(ai_ally_speech_manager, CAI_AllySpeechManager);

// One saved concept timer: its concept ("K") and the timer ("T").
struct AllySpeechConceptTimer
{
	DECLARE_DATADESC_MAP()
	string_t K = nullptr;
	CSimpleSimTimer T;
};

namespace
{
// Not an owner: the constructor sets it and the destructor clears it, so it is null between
// managers.
CAI_AllySpeechManager *g_pAllySpeechManager = nullptr;

// Indexed by ConceptCategory and used when a concept's own row leaves a delay unset. The columns
// are shared minimum and maximum, then personal minimum and maximum; a pair of zeros starts no
// timer.
const ConceptCategoryInfo kCategoryInfo[3] = {
	{10.0f, 20.0f, 0.0f, 0.0f},  // idle
	{0.0f, 0.0f, 0.0f, 0.0f},    // normal
	{0.0f, 0.0f, 0.0f, 0.0f},    // urgent
};

// The built-in concepts, in table order.
ConceptInfo g_ConceptInfos[] = {
	{"TLK_ANSWER", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 16},
	{"TLK_ANSWER_HELLO", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 16},
	{"TLK_QUESTION", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 8},
	{"TLK_IDLE", CATEGORY_IDLE, -1, -1, -1, -1, -1, -1, 4},
	{"TLK_STARE", CATEGORY_IDLE, -1, -1, -1, -1, 180, 0, 4},
	{"TLK_LOOK", CATEGORY_URGENT, -1, -1, -1, -1, -1, -1, 4},
	{"TLK_HELLO", CATEGORY_IDLE, 5, 10, -1, -1, -1, -1, 7},
	{"TLK_PHELLO", CATEGORY_IDLE, -1, -1, -1, -1, -1, -1, 7},
	{"TLK_HELLO_NPC", CATEGORY_IDLE, 5, 10, -1, -1, -1, -1, 9},
	{"TLK_PIDLE", CATEGORY_IDLE, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_PQUESTION", CATEGORY_IDLE, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_SMELL", CATEGORY_IDLE, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_USE", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_STARTFOLLOW", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_STOPFOLLOW", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_JOINPLAYER", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_STOP", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_NOSHOOT", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_PLHURT1", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_PLHURT2", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_PLHURT3", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_PLHURT", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_PLPUSH", CATEGORY_NORMAL, -1, -1, -1, -1, 15, 30, 0},
	{"TLK_PLRELOAD", CATEGORY_NORMAL, -1, -1, -1, -1, 60, 0, 0},
	{"TLK_SHOT", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_WOUND", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_MORTAL", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 1},
	{"TLK_SEE_COMBINE", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_ENEMY_DEAD", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_ALYX_ENEMY_DEAD", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_SELECTED", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_COMMANDED", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_COMMAND_FAILED", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DENY_COMMAND", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_BETRAYED", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_ALLY_KILLED", CATEGORY_NORMAL, -1, -1, -1, -1, 15, 30, 0},
	{"TLK_ATTACKING", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_HEAL", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_GIVEAMMO", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_HELP_ME", CATEGORY_NORMAL, -1, -1, -1, -1, 7, 10, 0},
	{"TLK_PLYR_PHYSATK", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_NEWWEAPON", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_STARTCOMBAT", CATEGORY_NORMAL, -1, -1, -1, -1, 30, 0, 0},
	{"TLK_WATCHOUT", CATEGORY_NORMAL, -1, -1, -1, -1, 30, 45, 0},
	{"TLK_MOBBED", CATEGORY_NORMAL, -1, -1, -1, -1, 10, 12, 0},
	{"TLK_MANY_ENEMIES", CATEGORY_NORMAL, -1, -1, -1, -1, 45, 60, 0},
	{"TLK_DANGER", CATEGORY_URGENT, -1, -1, -1, -1, 5, 7, 0},
	{"TLK_PLDEAD", CATEGORY_URGENT, -1, -1, -1, -1, 100, 0, 0},
	{"TLK_HIDEANDRELOAD", CATEGORY_URGENT, -1, -1, -1, -1, 45, 60, 0},
	{"TLK_FLASHLIGHT_ILLUM", CATEGORY_URGENT, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_FLASHLIGHT_ON", CATEGORY_URGENT, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_FLASHLIGHT_OFF", CATEGORY_URGENT, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_FOUNDPLAYER", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 4},
	{"TLK_PLAYER_KILLED_NPC", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_ENEMY_BURNING", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_SPOTTED_ZOMBIE_WAKEUP", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_SPOTTED_HEADCRAB_LEAVING_ZOMBIE", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DANGER_ZOMBINE_GRENADE", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_BALLSOCKETED", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DARKNESS_LOSTPLAYER", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DARKNESS_FOUNDPLAYER", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DARKNESS_UNKNOWN_WOUND", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DARKNESS_HEARDSOUND", CATEGORY_NORMAL, -1, -1, -1, -1, 20, 30, 0},
	{"TLK_DARKNESS_LOSTENEMY_BY_FLASHLIGHT", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DARKNESS_LOSTENEMY_BY_FLASHLIGHT_EXPIRED", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DARKNESS_FOUNDENEMY_BY_FLASHLIGHT", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_DARKNESS_FLASHLIGHT_EXPIRED", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_SPOTTED_INCOMING_HEADCRAB", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_START", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_ARRIVAL", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_SUCCESS", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"lead_fail", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_COMINGBACK", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_CATCHUP", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_RETRIEVE", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_ATTRACTPLAYER", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_WAITOVER", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_MISSING_WEAPON", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
	{"TLK_LEAD_IDLE", CATEGORY_NORMAL, -1, -1, -1, -1, -1, -1, 0},
};

// The concept table: the built-in rows and the custom ones, keyed by concept
// with letter case ignored. Filled when the first manager spawns; custom
// rows live until the process ends.
std::map<std::string, ConceptInfo *, CAI_AllySpeechManager::CaselessLess> &ConceptInfoMap()
{
	// The values are borrowed: they point into g_ConceptInfos or at rows owned by
	// CustomConceptRows, so neither may be freed or moved while the map is in use.
	static std::map<std::string, ConceptInfo *, CAI_AllySpeechManager::CaselessLess> s_Map;
	return s_Map;
}

std::vector<std::unique_ptr<ConceptInfo>> &CustomConceptRows()
{
	// Each row has its own allocation, so growth of the vector leaves the addresses kept in the
	// concept map valid.
	static std::vector<std::unique_ptr<ConceptInfo>> s_Rows;
	return s_Rows;
}

std::vector<std::unique_ptr<std::string>> &CustomConceptNames()
{
	// The strings are allocated one by one because pszConcept points at their characters. A short
	// std::string may hold its text inside the object, so a plain vector of strings could
	// invalidate those pointers when it grows.
	static std::vector<std::unique_ptr<std::string>> s_Names;
	return s_Names;
}

// The concept timers' save operations: one block holding the count and the
// records.
class CConceptTimersDataOps final : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		auto &timers = *static_cast<CAI_AllySpeechManager::ConceptTimers *>(fieldInfo.pField);
		save->StartBlock();
		const int32 count = static_cast<int32>(timers.size());
		save->WriteInt(&count);
		for (auto &entry : timers)
		{
			AllySpeechConceptTimer record;
			record.K = MakePooledString(entry.first.c_str());
			record.T = entry.second;
			save->WriteAll(&record, AllySpeechConceptTimer::BuildDataDescMap());
		}
		save->EndBlock();
	}

	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		auto &timers = *static_cast<CAI_AllySpeechManager::ConceptTimers *>(fieldInfo.pField);
		restore->StartBlock();
		const int32 count = restore->ReadInt();
		// Records go into whatever the map already holds: an equal key, case ignored, is
		// overwritten. The limit is tested on the map's size before each read, and a zero or
		// negative count reads nothing.
		for (int32 i = 0; i < count && static_cast<int>(timers.size()) < CAI_AllySpeechManager::kMaxConceptTimers;
			 i++)
		{
			// A count beyond the block's records ends where the reader stops
			// moving.
			const int before = restore->GetReadPos();
			AllySpeechConceptTimer record;
			restore->ReadAll(&record, AllySpeechConceptTimer::BuildDataDescMap());
			if (restore->GetReadPos() <= before)
				break;
			timers[record.K ? record.K : ""] = record.T;
		}
		restore->EndBlock();
	}

	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<CAI_AllySpeechManager::ConceptTimers *>(fieldInfo.pField)->empty();
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<CAI_AllySpeechManager::ConceptTimers *>(fieldInfo.pField)->clear();
	}
};

ISaveRestoreOps *ConceptTimersDataOps()
{
	static CConceptTimersDataOps s_Ops;
	return &s_Ops;
}
} // namespace

BEGIN_SIMPLE_DATADESC(AllySpeechConceptTimer)
	DEFINE_FIELD(K, FIELD_STRING),
	DEFINE_EMBEDDED(T),
END_DATADESC()

BEGIN_DATADESC(CAI_AllySpeechManager)
	DEFINE_FIELD_FULL(m_ConceptCategoryTimers, FIELD_EMBEDDED, 3, FDESC_SAVE, nullptr, nullptr,
		CSimpleSimTimer::BuildDataDescMap(), static_cast<int32>(sizeof(CSimpleSimTimer))),
	DEFINE_CUSTOM_FIELD(m_ConceptTimers, ConceptTimersDataOps()),
END_DATADESC()

bool CAI_AllySpeechManager::CaselessLess::operator()(const std::string &a, const std::string &b) const
{
	// Keys that differ just in case compare as equal, so TLK_IDLE and tlk_idle share one entry;
	// the same order decides the sequence of saved records and the position AddCustomConcept
	// returns.
	return V_CompareNoCase(a.c_str(), b.c_str()) < 0;
}

void SetSimpleTimer(CSimpleSimTimer &timer, float minDelay, float maxDelay)
{
	timer.Set(Now(), maxDelay > 0.0f ? RandomFloat(minDelay, maxDelay) : minDelay);
}

CAI_AllySpeechManager::CAI_AllySpeechManager()
{
	g_pAllySpeechManager = this;
}

CAI_AllySpeechManager::~CAI_AllySpeechManager()
{
	// A manager constructed later has taken over the pointer, and the destruction of an earlier
	// one must not clear it.
	if (g_pAllySpeechManager == this)
		g_pAllySpeechManager = nullptr;
}

void CAI_AllySpeechManager::SpawnEntity()
{
	BaseClass::SpawnEntity();
	auto &infos = ConceptInfoMap();
	// The built-in rows are added just when the table is empty. A manager therefore has to spawn
	// before the first AddCustomConcept of the process: a custom row put in earlier would make the
	// table non-empty and keep the built-in rows out.
	if (infos.empty())
	{
		for (ConceptInfo &info : g_ConceptInfos)
			infos[info.pszConcept] = &info;
	}
	// Timers belong to the manager, so this runs on every spawn even when the table is already
	// filled. An existing entry is kept by emplace, and custom concepts get their timers from
	// AddCustomConcept instead.
	for (const ConceptInfo &info : g_ConceptInfos)
	{
		if (static_cast<int>(m_ConceptTimers.size()) >= kMaxConceptTimers)
			break;
		m_ConceptTimers.emplace(MakePooledString(info.pszConcept), CSimpleSimTimer());
	}
}

ConceptInfo *CAI_AllySpeechManager::GetConceptInfo(const char *conceptName)
{
	if (!conceptName)
		return nullptr;
	auto &infos = ConceptInfoMap();
	auto found = infos.find(conceptName);
	return found == infos.end() ? nullptr : found->second;
}

const ConceptCategoryInfo &CAI_AllySpeechManager::GetCategoryInfo(ConceptCategory category)
{
	const int index = category >= CATEGORY_IDLE && category <= CATEGORY_URGENT ? category : CATEGORY_NORMAL;
	return kCategoryInfo[index];
}

int CAI_AllySpeechManager::AddCustomConcept(const ConceptInfo &info)
{
	const char *name = info.pszConcept ? info.pszConcept : "";
	// Row and timer are tested separately because the row may be left from an earlier manager
	// while this one has no timer for it. For a concept already in the table the given info is
	// ignored, so the first row stays in force.
	if (!GetConceptInfo(name))
	{
		CustomConceptNames().push_back(std::make_unique<std::string>(name));
		auto row = std::make_unique<ConceptInfo>(info);
		// Points the row at the stored copy, since the caller's name may not live as long as the
		// table.
		row->pszConcept = CustomConceptNames().back()->c_str();
		ConceptInfoMap()[row->pszConcept] = row.get();
		CustomConceptRows().push_back(std::move(row));
	}
	auto found = m_ConceptTimers.find(name);
	if (found == m_ConceptTimers.end())
	{
		if (static_cast<int>(m_ConceptTimers.size()) >= kMaxConceptTimers)
		{
			Warning("ai_ally_speech_manager: no room for a timer of concept %s (at most %d)\n", name,
				kMaxConceptTimers);
			return -1;
		}
		found = m_ConceptTimers.emplace(name, CSimpleSimTimer()).first;
	}
	// The position counts in key order, so adding a concept that sorts earlier shifts it; it is no
	// lasting handle.
	return static_cast<int>(std::distance(m_ConceptTimers.begin(), found));
}

void CAI_AllySpeechManager::SetCategoryDelay(ConceptCategory category, float minDelay, float maxDelay)
{
	if (category == CATEGORY_URGENT || category < CATEGORY_IDLE || category > CATEGORY_URGENT)
		return;
	SetSimpleTimer(m_ConceptCategoryTimers[category], minDelay, maxDelay);
}

bool CAI_AllySpeechManager::CategoryDelayExpired(ConceptCategory category)
{
	if (category == CATEGORY_URGENT || category < CATEGORY_IDLE || category > CATEGORY_URGENT)
		return true;
	return m_ConceptCategoryTimers[category].Expired(Now());
}

bool CAI_AllySpeechManager::ConceptDelayExpired(const char *conceptName)
{
	auto found = m_ConceptTimers.find(conceptName ? conceptName : "");
	return found == m_ConceptTimers.end() || found->second.Expired(Now());
}

// Works in a fixed order: nearby allies are told first, then the shared category, personal
// category and concept delays start. ai_no_talk_delay cuts off the delays but not the propagation.
// A concept missing from the table counts as idle, so it starts the shared idle delay of 10 to 20
// s.
void CAI_AllySpeechManager::OnSpokeConcept(CAI_PlayerAlly *speaker, const char *conceptName, AI_Response *response)
{
	if (!speaker || !conceptName)
		return;
	const ConceptInfo *info = GetConceptInfo(conceptName);
	const ConceptCategory category = info ? info->category : CATEGORY_IDLE;

	// TLK_HELLO has flags 7, which contain 0x2, so it is passed on; TLK_HELLO_NPC has 9 (0x1 and
	// 0x8) and is not.
	if (info && (info->flags & CONCEPT_PROPAGATE))
	{
		for (int i = 0; i < g_AI_Manager.NumAIs(); i++)
		{
			CAI_PlayerAlly *other = dynamic_cast<CAI_PlayerAlly *>(g_AI_Manager.AccessAIs()[i]);
			if (!other || other == speaker || !other->GetExpresser())
				continue;
			if ((other->CurrentAbsOrigin() - speaker->CurrentAbsOrigin()).Length() >= 1000.0f)
				continue;
			if (!speaker->CanSeeEntity(other, 0x4081, nullptr))
				continue;
			other->GetExpresser()->MarkConceptSpoken(conceptName, nullptr, false);
		}
	}

	if (ai_no_talk_delay.GetInt() != 0)
		return;

	const ConceptCategoryInfo &table = GetCategoryInfo(category);
	if (category != CATEGORY_URGENT)
	{
		// The row's own pair wins over the category's. TLK_HELLO holds the idle category for 5 to
		// 10 s, while TLK_IDLE has -1 and falls back to 10 to 20 s. For a normal concept with -1
		// neither branch applies and the running timer is left as it is.
		if (info && info->minGlobalCategoryDelay != -1.0f)
			SetCategoryDelay(category, info->minGlobalCategoryDelay, info->maxGlobalCategoryDelay);
		else if (table.maxGlobalDelay > 0.0f)
			SetCategoryDelay(category, table.minGlobalDelay, table.maxGlobalDelay);
	}

	// Unlike the shared delay this applies to urgent concepts too. The built-in rows and the
	// category table set no personal delay, so as they stand it takes a custom row to start one.
	if (info && info->minPersonalCategoryDelay != -1.0f)
		speaker->SetCategoryDelay(category, info->minPersonalCategoryDelay, info->maxPersonalCategoryDelay);
	else if (table.maxPersonalDelay > 0.0f)
		speaker->SetCategoryDelay(category, table.minPersonalDelay, table.maxPersonalDelay);

	if (info && info->minConceptDelay != -1.0f)
	{
		// A concept whose timer was refused for lack of room has none to start. TLK_PLRELOAD (60,
		// 0) waits exactly 60 s, TLK_MOBBED (10, 12) a random time between 10 and 12 s.
		auto found = m_ConceptTimers.find(conceptName);
		if (found != m_ConceptTimers.end())
			SetSimpleTimer(found->second, info->minConceptDelay, info->maxConceptDelay);
	}
}

CAI_AllySpeechManager *GetAllySpeechManager()
{
	if (g_pAllySpeechManager)
		return g_pAllySpeechManager;
	CBaseEntity *entity = CreateEntityByName("ai_ally_speech_manager", -1);
	if (!entity)
		return nullptr;
	// The constructor has already published the pointer, but the table and timers are filled by
	// the spawn, so it must run before the manager is handed out. The pointer is read again
	// afterwards in place of casting the entity.
	RunEntitySpawn(entity);
	return g_pAllySpeechManager;
}
