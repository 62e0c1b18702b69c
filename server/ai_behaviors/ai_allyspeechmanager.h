// The ally speech manager ("ai_ally_speech_manager"): paces the speech of
// all the player's talking allies together, so that a group of them does not
// talk over itself or repeat one remark.
//
// A process-wide table of the known concepts (79 rows, plus the rows
// AddCustomConcept adds) gives each concept a category (idle, normal,
// urgent), delays and flags. After an ally has spoken, OnSpokeConcept starts
// the delays the table prescribes: the category's shared timer (idle: 10 to
// 20 s unless the concept's row says otherwise), the speaker's own category
// timer, and the concept's shared timer. Before an ally speaks, it asks
// CategoryDelayExpired and ConceptDelayExpired. Urgent concepts never wait
// for a category timer. "ai_no_talk_delay" 1 starts no delays at all.
//
// There is at most one manager per level: created on demand by
// GetAllySpeechManager (or placed by the map) and saved with the level.
// Saved form ("CAI_AllySpeechManager"): the three category timers, then the
// concept timers as one block: the entry count and per entry, in key order,
// "K" (the concept) and "T" (the timer). The timers are keyed by concept,
// letter case ignored, and hold at most 127 entries: AddCustomConcept refuses
// a 128th with a message, and a restore stops at 127 and at the end of the
// block's bytes, whatever count the block claims.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_shared/util/simtimer.h"
#include "server/core/entity/pointentity.h"

class AI_Response;
class CAI_PlayerAlly;

enum ConceptCategory
{
	CATEGORY_IDLE = 0,
	CATEGORY_NORMAL = 1,
	CATEGORY_URGENT = 2,
};

enum
{
	CONCEPT_SPEAK_ONCE = 0x1,  // an ally speaks it only once
	CONCEPT_PROPAGATE = 0x2,   // allies nearby count it as spoken too
	// 0x4 player-directed, 0x8 question, 0x10 answer: marks only.
};

// One row of the concept table. A delay pair whose minimum is -1 is unset.
struct ConceptInfo
{
	const char *pszConcept;
	ConceptCategory category;
	float minGlobalCategoryDelay, maxGlobalCategoryDelay;
	float minPersonalCategoryDelay, maxPersonalCategoryDelay;
	float minConceptDelay, maxConceptDelay;
	int flags;
};

// One row of the category table (seconds; a pair counts when its maximum is
// above 0).
struct ConceptCategoryInfo
{
	float minGlobalDelay, maxGlobalDelay;
	float minPersonalDelay, maxPersonalDelay;
};

class CAI_AllySpeechManager : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	// The most concept timers one manager holds.
	static constexpr int kMaxConceptTimers = 127;

	// The new manager becomes the level's; its destruction forgets it.
	CAI_AllySpeechManager();
	~CAI_AllySpeechManager() override;

	const char *GetDeclaredClassName() override { return "CAI_AllySpeechManager"; }
	// Fills the concept table on first use; one unset timer per row.
	void SpawnEntity() override;

	// The table row of the concept (case ignored), or none.
	static ConceptInfo *GetConceptInfo(const char *conceptName);
	static const ConceptCategoryInfo &GetCategoryInfo(ConceptCategory category);
	// Adds the row (a copy) when its concept is new, and a timer for it when
	// missing; the timer's position, or -1 when the timers are full.
	int AddCustomConcept(const ConceptInfo &info);
	// Urgent concepts have no category timer.
	void SetCategoryDelay(ConceptCategory category, float minDelay, float maxDelay);
	bool CategoryDelayExpired(ConceptCategory category);
	// True for a concept without a timer.
	bool ConceptDelayExpired(const char *conceptName);
	// The speaker has spoken the concept: propagation and delays.
	void OnSpokeConcept(CAI_PlayerAlly *speaker, const char *conceptName, AI_Response *response);

	int ConceptTimerCount() const { return static_cast<int>(m_ConceptTimers.size()); }

	struct CaselessLess
	{
		bool operator()(const std::string &a, const std::string &b) const;
	};
	using ConceptTimers = std::map<std::string, CSimpleSimTimer, CaselessLess>;

	CSimpleSimTimer m_ConceptCategoryTimers[3];
	ConceptTimers m_ConceptTimers;
};

// The level's manager, created and spawned when there is none; none only
// when it cannot be created.
CAI_AllySpeechManager *GetAllySpeechManager();

// Sets a timer to expire a random time between the two from now (the
// minimum alone when the maximum is not above 0).
void SetSimpleTimer(CSimpleSimTimer &timer, float minDelay, float maxDelay);
