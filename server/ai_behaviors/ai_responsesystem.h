// The response rules: which response a speaker gives for a concept, given the
// facts of its criteria set.
//
// Script format (read through the engine's script tokenizer, tokens at most
// 1203 characters; keywords ignore letter case; line breaks matter only where
// options must follow on the same line):
//
//   #include "file"                 reads scripts/<file> once per load
//   enumeration Name { key 1 ... }  "[name::key]" (lower case) -> number
//   criterion Name key value [required] [weight N]
//   criterion Name { Sub1 Sub2 }    compound: the sum of its sub-criteria
//   response Name [options] <type> value [options] ...  (up to the next entry)
//   response Name [options] { [permitrepeats|sequential|norepeat] <type> value ... }
//   rule Name { criteria A B  response G  [matchonce] [applyContext "k:v"]  key value ... }
//
// Types: speak (sound-script entry), sentence, scene, response (another
// group), print. Options: nodelay, defaultdelay (2.8..3.2 s), delay a[,b],
// speakonce, noscene, stop_on_nonidle, odds N (0..100), respeakdelay a[,b],
// weapondelay a[,b], soundlevel L; on a response line also weight N,
// displayfirst, displaylast. A criterion value may carry "!" (not equal),
// ">", "<" and "=" marks and "[Enum::Key]" names; "a,b" pieces give ranges.
// Names must be defined before the rules that use them.
//
// Bad input never ends the server: every fault is a developer message naming
// the file and token number, and what was read before it stays. An unknown
// top-level word (also a rule or enumeration body read as top-level entries
// after its "{" was missing) ends the reading of that file. Included names
// must stay under scripts/: "..", a leading separator or a drive is refused.
//
// Saved form (block "ResponseSystem", version 1): the group count (32-bit),
// then per group a "ResponseGroup" sub-block: name, depletion count,
// enabled, current index, the response count (16-bit) and per response a
// "Response" sub-block with its value and depletion count. Restoring matches
// groups by name and responses by value; counts are bounded by the bytes left.
#pragma once

#include "game_shared/save/datadesc.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/entity/responsecriteria.h"
#include "tier1/utldict.h"
#include "tier1/utlsymbolpool.h"
#include "tier1/utlvector.h"

class CStringPool;
class ISave;
class IRestore;

// One response line of a group.
struct Response
{
	char *value = nullptr;        // owned
	uint16 weight = 0;            // half float
	uint8 depletioncount = 0;     // the depletion cycle it was last given in
	uint8 type : 6;
	uint8 first : 1;
	uint8 last : 1;

	Response() : type(RESPONSE_NONE), first(0), last(0) {}
};

struct ResponseGroup
{
	CUtlVector<Response> m_List;
	AI_ResponseParams m_GroupParams;
	uint8 m_bEnabled = 1;
	uint8 m_nCurrentIndex = 0;
	uint8 m_nDepletionCount = 1;
	uint8 m_bDepleteBeforeRepeat : 1;
	uint8 m_bHasFirst : 1;
	uint8 m_bHasLast : 1;
	uint8 m_bSequential : 1;
	uint8 m_bNoRepeat : 1;

	ResponseGroup() : m_bDepleteBeforeRepeat(1), m_bHasFirst(0), m_bHasLast(0), m_bSequential(0), m_bNoRepeat(0) {}
	// Back to the load-time play state.
	void Reset();
};

// How one criterion compares a value.
struct CriterionMatcher
{
	enum
	{
		VALID = 0x01,
		NUMERIC = 0x02,
		NOT_EQUAL = 0x04,
		HAS_MIN = 0x08,
		MIN_INCLUSIVE = 0x10,
		HAS_MAX = 0x20,
		MAX_INCLUSIVE = 0x40,
	};
	float maxval = 0.0f;
	float minval = 0.0f;
	uint8 flags = 0;
	UtlSymId_t token = UTL_INVAL_SYMBOL;     // the expanded comparison text
	UtlSymId_t rawtoken = UTL_INVAL_SYMBOL;  // as written
	float number = 0.0f;                     // the expanded text read as a number
	uint32 foldedHash = 0;                   // FoldedTextHash of the expanded text
};

struct ResponseCriterion
{
	char *key = nullptr;     // owned
	char *value = nullptr;   // owned, null for a compound criterion
	uint16 weight = 0;       // half float
	uint8 required = 0;
	CriterionMatcher matcher;
	CUtlVector<int> subcriteria;
	int keySlot = -1;        // the key's slot among the system's keys, -1 without a key
};

struct ResponseRule
{
	CUtlVector<int> m_Criteria;
	CUtlVector<int> m_Responses;
	char *m_szContext = nullptr;   // owned
	uint8 m_bMatchOnce : 1;
	uint8 m_bEnabled : 1;

	ResponseRule() : m_bMatchOnce(0), m_bEnabled(1) {}
};

// A hash of a text that ignores the letter case of a-z, as V_CompareNoCase
// does: texts it calls equal hash alike.
uint32 FoldedTextHash(const char *text);

// Slots filed by the FoldedTextHash of their texts, in an open-addressed
// table kept at most half full: a script's names are found without walking
// a tree of them. The texts stay with the caller (textOf(slot) gives one).
class CCaselessTextIndex
{
public:
	// The slot filed under a text equal to this one (letter case ignored), or
	// -1.
	template <class TextOf>
	int Find(const char *text, uint32 hash, TextOf textOf) const
	{
		if (m_Buckets.Count() == 0)
			return -1;
		const int mask = m_Buckets.Count() - 1;
		for (int i = static_cast<int>(hash) & mask; m_Buckets[i].slot != -1; i = (i + 1) & mask)
		{
			if (m_Buckets[i].hash == hash && !V_CompareNoCase(textOf(m_Buckets[i].slot), text))
				return m_Buckets[i].slot;
		}
		return -1;
	}
	// Files a slot (whose text no other slot has) under its text's hash.
	void Add(uint32 hash, int slot);
	void Purge()
	{
		m_Buckets.Purge();
		m_nCount = 0;
	}

private:
	struct Bucket
	{
		uint32 hash;
		int slot;   // -1: empty
	};
	CUtlVector<Bucket> m_Buckets;
	int m_nCount = 0;
};

// One loaded script set.
class CResponseSystem : public IResponseSystem
{
public:
	// Token buffer size of the script reader.
	static constexpr int MAX_TOKEN = 1204;

	CResponseSystem();
	~CResponseSystem() override;
	CResponseSystem(const CResponseSystem &) = delete;
	CResponseSystem &operator=(const CResponseSystem &) = delete;

	// ---- IResponseSystem
	bool SelectResponse(const AI_ResponseCriteria &criteria, AI_Response &response,
		IResponseFilter *filter = nullptr) override;
	void CollectResponses(CUtlVector<AI_Response *> &responses) override;
	void SetPrecacheOnLevelLoad(bool precache) override { m_bPrecacheOnLevelLoad = precache; }

	// ---- Operations of the response systems, in slot order.
	virtual void ReleaseSystem() = 0;
	virtual void PrintRuleNames();
	virtual void PrecacheResponses();
	virtual const char *ScriptFile() = 0;

	// Reads the file (and what it includes); "CResponseSystem:  failed to
	// load %s\n" and nothing changed when it is missing or empty.
	void LoadScriptFile(const char *fileName);
	// Parses one script text; filesRead names the files read in this load.
	void LoadFromBuffer(const char *fileName, const char *text, CStringPool &filesRead);
	// Every group back to its load-time play state.
	void ResetGroups();
	// Frees every record (the system then answers no rule).
	void Clear();

	int RuleCount() const { return m_Rules.Count(); }
	int CriteriaCount() const { return m_Criteria.Count(); }
	int GroupCount() const { return m_Responses.Count(); }
	bool GetPrecacheOnLevelLoad() const { return m_bPrecacheOnLevelLoad; }

	// Group lookup (any letter case); null when absent.
	ResponseGroup *FindGroup(const char *name);
	// The value of an enumeration text "[name::key]"; false when absent.
	bool LookupEnumeration(const char *text, float &value) const;
	// Whether the rule of that name is enabled (false when absent).
	bool IsRuleEnabled(const char *name) const;

	// The groups' play state in the saved-game form, and back.
	void SaveGroups(ISave *save);
	void RestoreGroups(IRestore *restore);

protected:
	// ---- Script reading.
	struct ScriptFrame
	{
		const char *buffer;
		const char *fileName;
		const char *current;
		int tokenCount;
	};
	bool ReadToken();
	void UnreadToken() { m_bUnget = true; }
	bool TokenWaiting() const;
	void ScriptWarning(const char *format, ...) __attribute__((format(printf, 2, 3)));
	bool IsEntryKeyword(const char *token) const;
	// The next token of an entry's body: false at the end of the text and at
	// an entry keyword (left for the top level).
	bool ReadBodyToken();
	// The next token inside braces: false at the end of the text and at "}".
	bool ReadBracedToken();
	// The names that follow on the line, as the slots find gives them (-1
	// for none); false when one is not defined ("No such <kind> '%s' for
	// rule '%s'\n").
	template <class FindSlot>
	bool ReadRuleNames(FindSlot find, const char *kind, const char *ruleName, CUtlVector<int> &slots);
	// The criterion of that name (letter case ignored), or -1.
	int FindCriterionSlot(const char *name) const;
	void ParseInclude(CStringPool &filesRead);
	void ReadResponseGroup();
	void ReadResponseEntry(const char *groupName, ResponseGroup &group);
	bool ReadGroupOption(const char *token, AI_ResponseParams &params);
	int ReadCriterion(const char *name);
	void BuildMatcher(const char *value, CriterionMatcher &matcher);
	void ReadRule();
	void ReadEnumeration();

	// ---- Matching and selection.
	// A criteria-set value with its reading as a number, read when first
	// needed.
	struct CriterionValue
	{
		const char *text;
		float number;
		uint32 hash;
		bool numberRead;
		bool hashRead;
	};
	float ValueNumber(CriterionValue &value) const;
	static uint32 ValueHash(CriterionValue &value);
	bool MatchValue(const CriterionMatcher &matcher, CriterionValue &value) const;
	bool MatchValue(const CriterionMatcher &matcher, const char *value) const;
	// The value of the criterion's key in the set; while one selection runs
	// each key is looked up in its set once.
	CriterionValue &KeyValue(const AI_ResponseCriteria &set, const ResponseCriterion &criterion, int &entry,
		CriterionValue &scratch) const;
	float ScoreCriterion(const AI_ResponseCriteria &set, int criterion, bool verbose, bool &exclude) const;
	float ScoreCompound(const AI_ResponseCriteria &set, const ResponseCriterion &compound, bool verbose,
		bool &exclude) const;
	float ScoreRule(const AI_ResponseCriteria &set, int rule, bool verbose) const;
	int BestRule(const AI_ResponseCriteria &set, bool verbose);
	bool PickResponseForRule(int rule, IResponseFilter *filter, const Response *&picked,
		const ResponseGroup *&pickedGroup, bool verbose);
	bool PickFromNamedGroup(const char *name, IResponseFilter *filter, const Response *&picked,
		const ResponseGroup *&pickedGroup, bool verbose, int depth);
	bool PickFromSlot(int slot, IResponseFilter *filter, const Response *&picked, const ResponseGroup *&pickedGroup,
		bool verbose, int depth);
	int PickFromGroup(ResponseGroup &group, IResponseFilter *filter);
	void PrintGroup(const ResponseGroup &group, int picked, int depth) const;
	void IndentedMessage(int depth, const char *format, ...) const __attribute__((format(printf, 3, 4)));

	CUtlDict<ResponseGroup *, int> m_Responses;
	CUtlDict<ResponseCriterion *, int> m_Criteria;
	CUtlDict<ResponseRule *, int> m_Rules;
	CUtlDict<float, int> m_Enumerations;
	// The criteria's names, and their distinct keys (letter case ignored)
	// by slot.
	CCaselessTextIndex m_CriterionNames;
	int KeySlot(const char *key);
	CUtlVector<char *> m_CriterionKeys;
	CCaselessTextIndex m_KeyIndex;

	// One selection's lookups, by key slot: valid in the selection of the
	// generation they carry, for the set being selected for.
	struct KeyLookup
	{
		unsigned generation;
		int entry;
		CriterionValue value;
	};
	mutable CUtlVector<KeyLookup> m_KeyLookups;
	unsigned m_nLookupGeneration;
	const AI_ResponseCriteria *m_pLookupSet;
	CUtlVector<int> m_TiedRules;

	char m_szToken[MAX_TOKEN];
	bool m_bUnget;
	CUtlVector<ScriptFrame> m_ScriptStack;
	CStringPool *m_pFilesRead;
	bool m_bPrecacheOnLevelLoad;
};

class CInstancedResponseSystem;

// The game-wide rules from scripts/talker/response_rules.txt: loaded at
// start-up, precached and reset at every level load, reloaded on command.
class CDefaultResponseSystem final : public CResponseSystem, public CAutoGameSystem
{
public:
	CDefaultResponseSystem();
	~CDefaultResponseSystem() override;

	// ---- CResponseSystem
	void ReleaseSystem() override {}
	const char *ScriptFile() override { return "scripts/talker/response_rules.txt"; }

	// ---- Game system
	bool InitSystem() override;
	void ShutdownSystem() override;
	void OnLevelLoadBeforeEntities() override;

	// The rules of a script of its own, loaded once and kept by file name.
	CResponseSystem *InstancedSystem(const char *fileName);
	void ReleaseInstanced();
	// Everything again from the scripts; play state and matchonce uses are lost.
	void ReloadAll();

private:
	CUtlDict<CInstancedResponseSystem *, int> m_InstancedSystems;
};

class CInstancedResponseSystem final : public CResponseSystem
{
public:
	explicit CInstancedResponseSystem(const char *fileName);
	~CInstancedResponseSystem() override;

	void ReleaseSystem() override;
	const char *ScriptFile() override { return m_pszScriptFile; }
	virtual bool LoadScript();
	virtual void OnLevelLoad() { ResetGroups(); }

private:
	char *m_pszScriptFile;
};

// The game-wide rules that entities, ragdolls and NPC actors answer from.
extern CDefaultResponseSystem *g_pResponseSystem;
IResponseSystem *GeneralResponseRules();

// The matcher's text pool (case-sensitive), made when the library loads.
CUtlSymbolPool &ResponseRulesSymbols();

// The operations of a saved field that holds a response-system pointer
// (IResponseSystem *): the groups' play state of the system it points at, in
// the block's form (count, "ResponseGroup" and "Response" sub-blocks).
// Nothing is written for none or the game-wide system, which the
// "ResponseSystem" block saves; restoring reads into the system pointed at.
class CResponseSystemSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override;
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override;
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override;
};
ISaveRestoreOps *ResponseSystemSaveRestoreOps();
