// The records the response rules exchange with their speakers: the criteria
// set a speaker fills for one query (AI_ResponseCriteria), the answer that
// comes back (AI_Response with its AI_ResponseParams), the response kinds
// (ResponseType), the 16-bit interval form of the parameters
// (ResponseInterval, two half floats: start and range), the rules'
// interface (IResponseSystem, IResponseFilter), and the splitting of context
// lists (SplitContext). The rules' script, matching and selection live in
// server/ai_behaviors/ai_responsesystem.*.
//
// Limits: a criterion value and a response or rule name keep at most 63
// characters (longer texts are cut, never overrun); a bad index reads as ""
// (value, name) or 1.0 (weight).
//
// Saved forms: "AI_Response" (type byte, name and rule as 64 characters
// each, the parameters embedded) and "AI_ResponseParams" (flags byte, odds
// 16-bit, sound level byte, delay and respeak delay each one 32-bit value
// holding both half floats). The criteria copy, the context and the weapon
// delay are not saved.
#pragma once

#include "game_shared/save/datadesc.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"

// A set of named text values with weights, ordered by name ignoring letter
// case; a name occurs once whatever its letter case. Copying copies every
// entry.
class AI_ResponseCriteria
{
public:
	// Longest value kept, without its terminator.
	static constexpr int MAX_VALUE_LENGTH = 63;

	AI_ResponseCriteria() = default;
	~AI_ResponseCriteria();
	AI_ResponseCriteria(const AI_ResponseCriteria &other);
	AI_ResponseCriteria &operator=(const AI_ResponseCriteria &other);

	// Adds the criterion (or replaces the value and weight of the one of that
	// name, which keeps the letter case of its first setting); the value is
	// cut to 63 characters, none stores "".
	void SetCriterion(const char *name, const char *value, float weight = 1.0f);
	// Removes the criterion of that name when present.
	void RemoveCriterion(const char *name);
	// The index of the name (letter case ignored), -1 when absent.
	int FindCriterion(const char *name) const;
	int GetCount() const { return m_Entries.Count(); }
	// Iteration in name order: First() .. < GetCount(), Next(i).
	int First() const { return 0; }
	int Next(int index) const { return index + 1; }
	// The name ("" for a bad index), copied into a buffer the next call reuses.
	const char *GetName(int index) const;
	// "" for a bad index.
	const char *GetValue(int index) const;
	// 1.0 for a bad index.
	float GetWeight(int index) const;
	// One developer line per entry in name order: "  %20s = '%s'\n", with
	// " (weight %f)" before the line end when the weight is not exactly 1.
	void Describe() const;

private:
	// An entry's name lies in m_Names as a record of two runs of whole
	// 8-byte words: the name folded for ordering (see FoldName), then the
	// name as first set, zero-terminated.
	struct CriterionEntry
	{
		int name;                            // the record's first word
		int foldedWords;                     // words of the folded run
		char value[MAX_VALUE_LENGTH + 1];
		float weight;
	};
	class CFoldedName;
	const char *NameText(const CriterionEntry &entry) const;
	// The entry of the folded name, or where it would be inserted (found
	// false).
	int Search(const CFoldedName &name, bool &found) const;
	void Clear();
	CUtlVector<CriterionEntry> m_Entries;    // in name order
	CUtlVector<uint64> m_Names;              // the entries' name records
};

// Response kinds.
enum ResponseType
{
	RESPONSE_NONE = 0,
	RESPONSE_SPEAK,      // a sound-script entry played by the speaker
	RESPONSE_SENTENCE,   // a sentence or sentence group
	RESPONSE_SCENE,      // a scene file ("$gender" stands for male or female)
	RESPONSE_RESPONSE,   // another response group, followed when picking
	RESPONSE_PRINT,      // a text shown over the speaker (developer only)

	NUM_RESPONSES
};

// Response parameter flags: which parameters hold a value, and options.
enum
{
	PARAM_DELAY = 0x01,
	PARAM_SPEAKONCE = 0x02,
	PARAM_ODDS = 0x04,
	PARAM_RESPEAKDELAY = 0x08,
	PARAM_SOUNDLEVEL = 0x10,
	PARAM_NOSCENE = 0x20,
	PARAM_STOP_ON_NONIDLE = 0x40,
	PARAM_WEAPONDELAY = 0x80,
};

// A time interval in half floats: start and range (seconds).
struct ResponseInterval
{
	uint16 start;
	uint16 range;

	void Set(float startSeconds, float rangeSeconds);
	float GetStart() const;
	float GetRange() const;
	// The start when the range is 0, else start + RandomFloat(0, range).
	float Random() const;
};

struct AI_ResponseParams
{
	DECLARE_DATADESC_MAP()

	ResponseInterval delay = {0, 0};
	ResponseInterval respeakdelay = {0, 0};
	ResponseInterval weapondelay = {0, 0};
	uint16 odds = 100;
	uint8 flags = 0;
	uint8 soundlevel = 0;
};

// The answer of the response rules.
class AI_Response
{
public:
	DECLARE_DATADESC_MAP()

	// Longest response name and rule name kept, without the terminator.
	static constexpr int MAX_NAME_LENGTH = 63;

	AI_Response() = default;
	// Copies type, texts, parameters and context; never the criteria.
	AI_Response(const AI_Response &other);
	AI_Response &operator=(const AI_Response &other);
	~AI_Response();

	// Stores the type, the name (cut to 63 characters), a copy of the
	// criteria (none for null), the rule's name ("NULL" for none), the
	// parameters and a copy of the context (none for null).
	void Init(ResponseType type, const char *responseName, const AI_ResponseCriteria *criteria,
		const AI_ResponseParams &params, const char *matchingRule, const char *context);
	// Replaces the context by a copy (none for null).
	void SetContext(const char *context);

	static const char *TypeName(int type);

	ResponseType GetType() const { return static_cast<ResponseType>(m_Type); }
	const char *GetResponse() const { return m_szResponseName; }
	const char *GetMatchingRule() const { return m_szMatchingRule; }
	const AI_ResponseParams &GetParams() const { return m_Params; }
	const AI_ResponseCriteria *GetCriteria() const { return m_pCriteria; }
	const char *GetContext() const { return m_szContext; }

	// The parameters' sound level when they hold one, else 80.
	int GetSoundLevel() const;
	// The odds when they hold some, else 100.
	int GetOdds() const;
	bool IsSpeakOnce() const { return (m_Params.flags & PARAM_SPEAKONCE) != 0; }
	bool IsNoScene() const { return (m_Params.flags & PARAM_NOSCENE) != 0; }
	bool IsStopOnNonIdle() const { return (m_Params.flags & PARAM_STOP_ON_NONIDLE) != 0; }
	// A new random time within the interval when its flag is set, else 0.
	float GetDelay() const;
	float GetRespeakDelay() const;
	float GetWeaponDelay() const;

	// Developer lines: the criteria, the rule, the contexts and the response.
	void Describe() const;

private:
	uint8 m_Type = RESPONSE_NONE;
	char m_szResponseName[MAX_NAME_LENGTH + 1] = {};
	char m_szMatchingRule[MAX_NAME_LENGTH + 1] = {};
	AI_ResponseCriteria *m_pCriteria = nullptr;
	AI_ResponseParams m_Params;
	char *m_szContext = nullptr;
};

// A speaker's say on which responses it can give now.
class IResponseFilter
{
public:
	virtual bool AcceptsResponse(ResponseType type, const char *value) = 0;

protected:
	~IResponseFilter() = default;
};

// A set of response rules.
class IResponseSystem
{
public:
	virtual ~IResponseSystem() = default;
	// Fills the response for the criteria (always, also without a match);
	// true when a rule matched.
	virtual bool SelectResponse(const AI_ResponseCriteria &criteria, AI_Response &response,
		IResponseFilter *filter = nullptr) = 0;
	// Appends a new response (the caller owns it) for every response the
	// system holds that is not a reference to another group.
	virtual void CollectResponses(CUtlVector<AI_Response *> &responses) {}
	virtual void SetPrecacheOnLevelLoad(bool precache) {}
};

// Splits the first entry "name:value" or "name:value:seconds" off a
// comma-separated context list: name and value cut to their buffers, the
// seconds (0 without) into expiry when given. The rest of the list after the
// entry's comma, or null when the entry was the last one or has no colon
// (reported: "SplitContext:  warning, ignoring context '%s', missing colon
// separator!\n").
const char *SplitContext(const char *contextList, char *name, int nameSize, char *value, int valueSize,
	float *expiry);
