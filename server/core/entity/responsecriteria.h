// The records the response rules exchange with their speakers, as far as the
// entity core uses them: the criteria set a speaker fills for one query
// (AI_ResponseCriteria), the response that comes back (AI_Response), the
// rules themselves (IResponseSystem), and the splitting of context lists
// (SplitContext). The rules' script, matching and selection belong to the
// speech code, which implements IResponseSystem.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlvector.h"

// A set of named text values with weights, ordered by name ignoring letter
// case; a name occurs once whatever its letter case.
class AI_ResponseCriteria
{
public:
	// Longest value kept, without its terminator.
	static constexpr int MAX_VALUE_LENGTH = 63;

	AI_ResponseCriteria() = default;
	~AI_ResponseCriteria();
	AI_ResponseCriteria(const AI_ResponseCriteria &) = delete;
	AI_ResponseCriteria &operator=(const AI_ResponseCriteria &) = delete;

	// Adds the criterion (or replaces the value and weight of the one of that
	// name, which keeps the letter case of its first setting); the value is
	// cut to 63 characters, none stores "".
	void SetCriterion(const char *name, const char *value, float weight = 1.0f);
	// The index of the name (letter case ignored), -1 when absent.
	int FindCriterion(const char *name) const;
	int GetCount() const { return m_Entries.Count(); }
	// The name ("" for a bad index), copied into a buffer the next call reuses.
	const char *GetName(int index) const;
	// "" for a bad index.
	const char *GetValue(int index) const;
	// 1.0 for a bad index.
	float GetWeight(int index) const;

private:
	struct CriterionEntry
	{
		char *name;                          // owned copy
		char value[MAX_VALUE_LENGTH + 1];
		float weight;
	};
	CUtlVector<CriterionEntry> m_Entries;    // in name order
};

// Response kinds.
enum ResponseType_t
{
	RESPONSE_NONE = 0,
	RESPONSE_SPEAK,      // a sound-script entry played by the speaker
	RESPONSE_SENTENCE,   // a sentence
	RESPONSE_SCENE,      // a scene file
	RESPONSE_RESPONSE,
	RESPONSE_PRINT,
};

// Response parameter flags read by the entity core.
#define AI_RESPONSE_PARAM_SOUNDLEVEL 0x10

struct AI_ResponseParams
{
	uint16 odds = 100;
	uint8 flags = 0;
	uint8 soundlevel = 0;
};

// The answer of the response rules.
class AI_Response
{
public:
	// Longest response name kept, without its terminator.
	static constexpr int MAX_NAME_LENGTH = 63;

	AI_Response() = default;

	// Stores the type, the name (cut to 63 characters) and the parameters.
	void Init(ResponseType_t type, const char *responseName, const AI_ResponseParams &params);

	ResponseType_t GetType() const { return static_cast<ResponseType_t>(m_Type); }
	const char *GetResponse() const { return m_szResponseName; }
	const AI_ResponseParams &GetParams() const { return m_Params; }
	// The parameters' sound level when they hold one, else 80.
	int GetSoundLevel() const;

private:
	uint8 m_Type = RESPONSE_NONE;
	char m_szResponseName[MAX_NAME_LENGTH + 1] = {};
	AI_ResponseParams m_Params;
};

class IResponseFilter;

// A set of response rules.
class IResponseSystem
{
public:
	virtual ~IResponseSystem() = default;
	// Fills the response for the criteria; true when a rule matched.
	virtual bool SelectResponse(const AI_ResponseCriteria &criteria, AI_Response &response,
		IResponseFilter *filter = nullptr) = 0;
};

// Splits the first entry "name:value" or "name:value:seconds" off a
// comma-separated context list: name and value cut to their buffers, the
// seconds (0 without) into expiry when given. The rest of the list after the
// entry's comma, or null when the entry was the last one or has no colon
// (reported: "SplitContext:  warning, ignoring context '%s', missing colon
// separator!\n").
const char *SplitContext(const char *contextList, char *name, int nameSize, char *value, int valueSize,
	float *expiry);
