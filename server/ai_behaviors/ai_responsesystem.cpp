// Reading the response rules script (see ai_responsesystem.h for the format)
// and the records it builds.
#include "server/ai_behaviors/ai_responsesystem.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/iengineserver.h"
#include "game_shared/choreography/interpolatortypes.h"
#include "game_shared/util/gamefiles.h"
#include "game_shared/sound/soundvocabulary.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/halffloat.h"
#include "tier1/stringpool.h"
#include "tier1/strtools.h"

// Turns response rules text into linked records: named groups of responses, criteria with
// precomputed matchers, rules that point at both by slot number, and a table of enumeration
// values. LoadFromBuffer pushes the text on a stack of script frames and hands each entry keyword
// to its reader; an include re-enters it with another frame. The readers share one current token,
// m_szToken, with a single step of push-back, so a name must be copied out before the next read.
// Names are resolved while reading, so an enumeration must come before the criteria that use it,
// and groups and criteria before the rules that name them. Clear frees the records, while the
// symbol pool and the inline counter live as long as the process.
ConVar rr_dumpresponses("rr_dumpresponses", "0", 0, "Dump all response_rules.txt and rules (requires restart)");

// A function-local static is built on the first call, so code running during static initialisation
// of another source file can still use the pool. The last constructor argument leaves the pool
// case-sensitive: "Idle" and "idle" are two symbols.
CUtlSymbolPool &ResponseRulesSymbols()
{
	static CUtlSymbolPool s_Symbols(0, 32, false);
	return s_Symbols;
}

namespace
{
// Made when the library loads, as the matcher texts' pool must exist before
// the first script is read.
struct CMakeSymbolsAtLoad
{
	CMakeSymbolsAtLoad() { ResponseRulesSymbols(); }
} s_MakeSymbolsAtLoad;

// The process-wide number of inline criteria; it never restarts, so names
// made by a reload never meet those of the load before.
int s_nInlineCriterion = 0;

// Texts added to the matcher pool so far.
int s_nMatcherSymbols = 0;

// Longest name of a group, criterion, rule or enumeration, and of a
// criterion's key and value.
constexpr int MAX_NAME = 128;

// The copy is made with new[], so its holder must release it with delete[]. Null becomes an empty
// text, so the result can be read without a null test.
char *DuplicateText(const char *text)
{
	return V_DuplicateN(text ? text : "", -1);
}

// The list entries own their value texts but do not free them themselves, so this must run before
// the group is dropped.
void FreeGroup(ResponseGroup *group)
{
	if (!group)
		return;
	for (int i = 0; i < group->m_List.Count(); i++)
		delete[] group->m_List[i].value;
	delete group;
}

void FreeCriterion(ResponseCriterion *criterion)
{
	if (!criterion)
		return;
	delete[] criterion->key;
	delete[] criterion->value;
	delete criterion;
}

// Frees only the context text and the rule. The groups and criteria it refers to are slot numbers
// into tables of the system and stay there.
void FreeRule(ResponseRule *rule)
{
	if (!rule)
		return;
	delete[] rule->m_szContext;
	delete rule;
}

// A number, or not: any text that reads as non-zero, and texts of "0"
// characters only (the empty text too).
bool LooksNumeric(const char *text)
{
	if (atof(text) != 0.0)
		return true;
	// Reached when atof gave zero, which both a real zero and plain words do. "00" passes as a
	// number, while "idle" stops at its first letter and is text.
	for (const char *c = text; *c; ++c)
	{
		if (*c != '0')
			return false;
	}
	return true;
}

bool IsPathSeparator(char c)
{
	return c == '/' || c == '\\';
}

// An included name must stay under scripts/: no "..", no leading separator
// and no drive.
bool IsSafeIncludeName(const char *name)
{
	if (!name[0] || IsPathSeparator(name[0]) || strchr(name, ':'))
		return false;
	const char *element = name;
	// Walks the path one element at a time, so only an element that is exactly ".." is refused:
	// "a/../b" fails at its second element, "a..b" passes.
	while (*element)
	{
		const char *end = element;
		while (*end && !IsPathSeparator(*end))
			++end;
		if (end - element == 2 && element[0] == '.' && element[1] == '.')
			return false;
		element = *end ? end + 1 : end;
	}
	return true;
}
} // namespace

// Texts that differ only in the case of a to z must hash alike, because the caseless indexes look
// in the bucket the hash selects before comparing texts. Changing the folding here without the
// comparison would make existing names unfindable. The multiplication wraps at 32 bits by design
// of the hash.
uint32 FoldedTextHash(const char *text)
{
	// FNV-1a over the folded characters. The texts compared are a criteria
	// set's values (63 characters at most) and matcher texts (127), far
	// inside the 99999 characters V_CompareNoCase compares.
	uint32 hash = 2166136261u;
	for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c)
	{
		const unsigned char folded = *c >= 'a' && *c <= 'z' ? static_cast<unsigned char>(*c - 'a' + 'A') : *c;
		hash = (hash ^ folded) * 16777619u;
	}
	return hash;
}

// Returns the group to its unused state: enabled, at its first entry, and with each entry's
// depletion count at 0, below the group's own count of 1.
void ResponseGroup::Reset()
{
	m_bEnabled = 1;
	m_nCurrentIndex = 0;
	m_nDepletionCount = 1;
	for (int i = 0; i < m_List.Count(); i++)
		m_List[i].depletioncount = 0;
}

// ---------------------------------------------------------------------------
// The system's records

CResponseSystem::CResponseSystem()
	: m_Responses(true), m_Criteria(true), m_Rules(true), m_Enumerations(true),
	  m_nLookupGeneration(0), m_pLookupSet(nullptr), m_bUnget(false), m_pFilesRead(nullptr),
	  m_bPrecacheOnLevelLoad(true)
{
	m_szToken[0] = '\0';
}

CResponseSystem::~CResponseSystem()
{
	Clear();
}

// The dictionaries hold plain pointers, so the records are freed before each Purge. The key and
// name indexes hold slots into m_CriterionKeys and m_Criteria, so they must be emptied together
// with them or they would point at entries that are gone.
void CResponseSystem::Clear()
{
	for (int i = m_Responses.First(); i != m_Responses.InvalidIndex(); i = m_Responses.Next(i))
		FreeGroup(m_Responses[i]);
	m_Responses.Purge();
	for (int i = m_Criteria.First(); i != m_Criteria.InvalidIndex(); i = m_Criteria.Next(i))
		FreeCriterion(m_Criteria[i]);
	m_Criteria.Purge();
	for (int i = m_Rules.First(); i != m_Rules.InvalidIndex(); i = m_Rules.Next(i))
		FreeRule(m_Rules[i]);
	m_Rules.Purge();
	m_Enumerations.Purge();
	for (int i = 0; i < m_CriterionKeys.Count(); i++)
		delete[] m_CriterionKeys[i];
	m_CriterionKeys.Purge();
	m_KeyIndex.Purge();
	m_CriterionNames.Purge();
	m_KeyLookups.Purge();
}

// Resets only the groups' progress; the rules, including their enabled state, are left as they
// are.
void CResponseSystem::ResetGroups()
{
	for (int i = m_Responses.First(); i != m_Responses.InvalidIndex(); i = m_Responses.Next(i))
		m_Responses[i]->Reset();
}

ResponseGroup *CResponseSystem::FindGroup(const char *name)
{
	const int index = m_Responses.Find(name);
	return index == m_Responses.InvalidIndex() ? nullptr : m_Responses[index];
}

// Expects the bracketed form, such as "[state::idle]". The text is lowered first because
// ReadEnumeration stores its names in lower case. On a miss the result is false and value is
// untouched.
bool CResponseSystem::LookupEnumeration(const char *text, float &value) const
{
	char lower[MAX_NAME];
	V_CopyString(lower, text, sizeof(lower));
	for (char *c = lower; *c; ++c)
		*c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
	const int index = m_Enumerations.Find(lower);
	if (index == m_Enumerations.InvalidIndex())
		return false;
	value = m_Enumerations[index];
	return true;
}

// An unknown rule name gives false, the same answer as a disabled rule.
bool CResponseSystem::IsRuleEnabled(const char *name) const
{
	const int index = m_Rules.Find(name);
	return index != m_Rules.InvalidIndex() && m_Rules[index]->m_bEnabled;
}

void CResponseSystem::PrintRuleNames()
{
	for (int i = m_Rules.First(); i != m_Rules.InvalidIndex(); i = m_Rules.Next(i))
		Msg("%s\n", m_Rules.GetElementName(i));
}

// ---------------------------------------------------------------------------
// Loading

void CResponseSystem::LoadScriptFile(const char *fileName)
{
	int length = 0;
	char *text = static_cast<char *>(UTIL_ReadGameFile(fileName, &length));
	// An empty file counts as a failed load too, but its buffer exists and still has to be
	// released.
	if (!text || length <= 0)
	{
		if (text)
			UTIL_FreeGameFile(text);
		DevMsg(1, "CResponseSystem:  failed to load %s\n", fileName);
		return;
	}
	// One pool serves this file and everything it includes, so a script reached by two routes is
	// read once. The frames keep pointers into the text and into this pool, so both must outlive
	// LoadFromBuffer.
	CStringPool filesRead;
	LoadFromBuffer(fileName, text, filesRead);
	UTIL_FreeGameFile(text);
}

void CResponseSystem::LoadFromBuffer(const char *fileName, const char *text, CStringPool &filesRead)
{
	// The name is registered before any parsing, so a file that includes itself, directly or
	// through another, is found in the pool and skipped instead of recursing without end.
	const char *registeredName = filesRead.Allocate(fileName);
	ScriptFrame frame = {text, registeredName ? registeredName : "", text, 0};
	m_ScriptStack.AddToTail(frame);
	CStringPool *outerFiles = m_pFilesRead;
	m_pFilesRead = &filesRead;
	// A pushed-back token belongs to the file that was being read before and must not appear as
	// the first token of this one.
	m_bUnget = false;

	if (rr_dumpresponses.GetInt() != 0)
		DevMsg("Reading: %s\n", fileName);

	while (true)
	{
		ReadToken();
		// An empty token is how the readers recognise the end of the text.
		if (!m_szToken[0])
			break;
		if (!V_CompareNoCase(m_szToken, "#include"))
			ParseInclude(filesRead);
		else if (!V_CompareNoCase(m_szToken, "response"))
			ReadResponseGroup();
		else if (!V_CompareNoCase(m_szToken, "criterion") || !V_CompareNoCase(m_szToken, "criteria"))
		{
			ReadToken();
			char name[MAX_NAME];
			V_CopyString(name, m_szToken, sizeof(name));
			ReadCriterion(name);
		}
		else if (!V_CompareNoCase(m_szToken, "rule"))
			ReadRule();
		else if (!V_CompareNoCase(m_szToken, "enumeration"))
			ReadEnumeration();
		else
		{
			// A word that starts no entry leaves nothing sure about the rest
			// of the file: report it and stop reading this file, keeping what
			// was read.
			const ScriptFrame &top = m_ScriptStack.Tail();
			// A null position means the tokenizer has run past the end, so the whole length is
			// reported as the offset.
			const int offset = top.current ? static_cast<int>(top.current - top.buffer)
			                                : static_cast<int>(strlen(top.buffer));
			Warning("CResponseSystem::LoadFromBuffer:  Unknown entry type '%s', expecting 'response', 'criterion', "
					"'enumeration' or 'rules' in file %s(offset:%i)\n",
				m_szToken, fileName, offset);
			break;
		}
	}

	// Only the outermost file has a stack of one, so the totals are printed once, after its
	// includes have added their records.
	if (m_ScriptStack.Count() == 1)
	{
		DevMsg(1, "CResponseSystem:  %s (%i rules, %i criteria, and %i responses)\n", fileName, m_Rules.Count(),
			m_Criteria.Count(), m_Responses.Count());
		if (rr_dumpresponses.GetInt() != 0)
			PrintRuleNames();
	}
	// Pops this file's frame, so an including file continues from the position saved in its own
	// frame. The token and the push-back flag are cleared because they came from the text just
	// finished.
	m_ScriptStack.RemoveMultiple(m_ScriptStack.Count() - 1, 1);
	m_pFilesRead = outerFiles;
	m_bUnget = false;
	m_szToken[0] = '\0';
}

// Puts the next token in m_szToken. A pushed-back token is still there, so it is delivered by
// clearing the flag. Otherwise the token is emptied first, so a failed read leaves an empty text
// and not the previous word.
bool CResponseSystem::ReadToken()
{
	if (m_bUnget)
	{
		m_bUnget = false;
		return true;
	}
	m_szToken[0] = '\0';
	if (m_ScriptStack.Count() == 0)
		return false;
	ScriptFrame &frame = m_ScriptStack.Tail();
	if (!frame.current || !engine)
		return false;
	frame.current = engine->ParseFile(frame.current, m_szToken, sizeof(m_szToken));
	frame.tokenCount++;
	if (!frame.current)
	{
		m_szToken[0] = '\0';
		return false;
	}
	return true;
}

// Tells whether the current line holds another token, which is how options are tied to their line.
// After the 5 in "weight 5 // note" it skips the blank, meets the comment and answers false. It
// looks at the text only and does not see a pushed-back token.
bool CResponseSystem::TokenWaiting() const
{
	if (m_ScriptStack.Count() == 0)
		return false;
	// At the end of the text no token waits (the reader is past it).
	const char *c = m_ScriptStack.Tail().current;
	if (!c)
		return false;
	for (; *c; ++c)
	{
		if (*c == '\n')
			return false;
		if (c[0] == '/' && c[1] == '/')
			return false;
		if (!isspace(static_cast<unsigned char>(*c)))
			return true;
	}
	return false;
}

// Prefixes the message with the file and token number and prints it at developer level 1. It adds
// no line end, so the caller's format must carry one.
void CResponseSystem::ScriptWarning(const char *format, ...)
{
	char message[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	const char *file = m_ScriptStack.Count() ? m_ScriptStack.Tail().fileName : "";
	const int tokens = m_ScriptStack.Count() ? m_ScriptStack.Tail().tokenCount : -1;
	DevMsg(1, "%s(token %i) : %s", file, tokens, message);
}

// These are the words LoadFromBuffer dispatches on. A new entry type has to be added in both
// places, otherwise an unbraced body before it would swallow its keyword.
bool CResponseSystem::IsEntryKeyword(const char *token) const
{
	static const char *const s_Keywords[] = {"#include", "response", "enumeration", "criteria", "criterion", "rule"};
	for (const char *keyword : s_Keywords)
	{
		if (!V_CompareNoCase(token, keyword))
			return true;
	}
	return false;
}

void CResponseSystem::ParseInclude(CStringPool &filesRead)
{
	ReadToken();
	if (!IsSafeIncludeName(m_szToken))
	{
		ScriptWarning("Refusing #include '%s': included scripts must lie under scripts/\n", m_szToken);
		return;
	}
	char path[256];
	// snprintf returns the length the full path would need, so a result of 256 or more means it
	// did not fit.
	if (snprintf(path, sizeof(path), "scripts/%s", m_szToken) >= static_cast<int>(sizeof(path)))
	{
		// Cut short, the path would name another file.
		ScriptWarning("Refusing #include '%s': the path is too long\n", m_szToken);
		return;
	}
	// Already read, or being read further up the stack: skipping it is no error.
	if (filesRead.Find(path))
		return;

	int length = 0;
	char *text = static_cast<char *>(UTIL_ReadGameFile(path, &length));
	if (!text)
	{
		DevMsg("Unable to load #included script %s\n", path);
		return;
	}
	// The included file ends the token the including file was reading, so
	// keep that file's place.
	LoadFromBuffer(path, text, filesRead);
	UTIL_FreeGameFile(text);
}

// Reads on behalf of bodies that have no closing mark: they end at the end of the text or at the
// next entry keyword, which is pushed back so that the caller's caller can start that entry.
bool CResponseSystem::ReadBodyToken()
{
	ReadToken();
	if (!m_szToken[0])
		return false;
	if (IsEntryKeyword(m_szToken))
	{
		UnreadToken();
		return false;
	}
	return true;
}

// False at the closing brace, which is consumed, or at the end of the text. Entry keywords are not
// tested here because "response" is also a valid response type inside a group's braces.
bool CResponseSystem::ReadBracedToken()
{
	ReadToken();
	return m_szToken[0] && strcmp(m_szToken, "}");
}

// Takes names up to the end of the line. It goes on after an unknown name so that each missing one
// is reported, and the false result then makes ReadRule discard the rule.
template <class FindSlot>
bool CResponseSystem::ReadRuleNames(FindSlot find, const char *kind, const char *ruleName, CUtlVector<int> &slots)
{
	bool good = true;
	while (TokenWaiting())
	{
		ReadToken();
		if (!m_szToken[0])
			break;
		const int slot = find(m_szToken);
		if (slot == -1)
		{
			ScriptWarning("No such %s '%s' for rule '%s'\n", kind, m_szToken, ruleName);
			good = false;
		}
		else
			slots.AddToTail(slot);
	}
	return good;
}

// Returns false without reading further when the token is no option, so the caller can try it as
// something else. The flag set beside a value records that the script gave it.
bool CResponseSystem::ReadGroupOption(const char *token, AI_ResponseParams &params)
{
	if (!V_CompareNoCase(token, "nodelay"))
	{
		params.flags |= PARAM_DELAY;
		params.delay.Set(0.0f, 0.0f);
	}
	else if (!V_CompareNoCase(token, "defaultdelay"))
	{
		params.flags |= PARAM_DELAY;
		// The arguments are a start and a range, so this delay runs from 2.8 to about 3.2 seconds.
		params.delay.Set(2.8f, 0.4000001f);
	}
	else if (!V_CompareNoCase(token, "delay"))
	{
		ReadToken();
		const interval_t interval = ParseInterval(m_szToken);
		params.flags |= PARAM_DELAY;
		params.delay.Set(interval.start, interval.range);
	}
	else if (!V_CompareNoCase(token, "speakonce"))
		params.flags |= PARAM_SPEAKONCE;
	else if (!V_CompareNoCase(token, "noscene"))
		params.flags |= PARAM_NOSCENE;
	else if (!V_CompareNoCase(token, "stop_on_nonidle"))
		params.flags |= PARAM_STOP_ON_NONIDLE;
	else if (!V_CompareNoCase(token, "odds"))
	{
		ReadToken();
		int odds = atoi(m_szToken);
		// Clamped while still an int: "150" becomes 100 and "-5" becomes 0, whereas -5 cast
		// straight to uint16 would be 65531.
		odds = odds > 100 ? 100 : (odds < 0 ? 0 : odds);
		params.flags |= PARAM_ODDS;
		params.odds = static_cast<uint16>(odds);
	}
	else if (!V_CompareNoCase(token, "respeakdelay"))
	{
		ReadToken();
		const interval_t interval = ParseInterval(m_szToken);
		params.flags |= PARAM_RESPEAKDELAY;
		params.respeakdelay.Set(interval.start, interval.range);
	}
	else if (!V_CompareNoCase(token, "weapondelay"))
	{
		ReadToken();
		const interval_t interval = ParseInterval(m_szToken);
		params.flags |= PARAM_WEAPONDELAY;
		params.weapondelay.Set(interval.start, interval.range);
	}
	else if (!V_CompareNoCase(token, "soundlevel"))
	{
		ReadToken();
		params.flags |= PARAM_SOUNDLEVEL;
		params.soundlevel = static_cast<uint8>(TextToSoundLevel(m_szToken));
	}
	else
		return false;
	return true;
}

// Accepts a braced list, or responses and options written without braces up to the next entry.
// Options may also stand before the opening brace. The three repeat and order words are recognised
// only inside braces.
void CResponseSystem::ReadResponseGroup()
{
	ReadToken();
	char name[MAX_NAME];
	V_CopyString(name, m_szToken, sizeof(name));
	ResponseGroup *group = new ResponseGroup;

	while (ReadBodyToken())
	{
		if (!strcmp(m_szToken, "{"))
		{
			while (ReadBracedToken())
			{
				if (!V_CompareNoCase(m_szToken, "permitrepeats"))
					group->m_bDepleteBeforeRepeat = 0;
				else if (!V_CompareNoCase(m_szToken, "sequential"))
					group->m_bSequential = 1;
				else if (!V_CompareNoCase(m_szToken, "norepeat"))
					group->m_bNoRepeat = 1;
				else
					ReadResponseEntry(name, *group);
			}
			// The closing brace ends the group, so whatever follows is read as a new entry.
			break;
		}
		if (ReadGroupOption(m_szToken, group->m_GroupParams))
			continue;
		ReadResponseEntry(name, *group);
	}
	m_Responses.Insert(name, group);
}

void CResponseSystem::ReadResponseEntry(const char *groupName, ResponseGroup &group)
{
	// The position in this table is the type number stored in the response, so its order must
	// follow the RESPONSE_ values. Slot 0 stands for no type and is skipped by the loop.
	static const char *const s_Types[] = {nullptr, "speak", "sentence", "scene", "response", "print"};
	int type = RESPONSE_NONE;
	for (int i = RESPONSE_SPEAK; i < NUM_RESPONSES; i++)
	{
		if (!V_CompareNoCase(m_szToken, s_Types[i]))
			type = i;
	}
	if (type == RESPONSE_NONE)
	{
		ScriptWarning("response entry '%s' with unknown response type '%s'\n", groupName, m_szToken);
		return;
	}

	Response response;
	response.type = static_cast<uint8>(type);
	response.weight = FloatToHalf(1.0f);
	ReadToken();
	response.value = DuplicateText(m_szToken);

	while (TokenWaiting())
	{
		ReadToken();
		if (!m_szToken[0])
			break;
		if (!V_CompareNoCase(m_szToken, "weight"))
		{
			ReadToken();
			response.weight = FloatToHalf(static_cast<float>(atof(m_szToken)));
		}
		else if (!V_CompareNoCase(m_szToken, "displayfirst"))
		{
			response.first = 1;
			group.m_bHasFirst = 1;
		}
		else if (!V_CompareNoCase(m_szToken, "displaylast"))
		{
			response.last = 1;
			group.m_bHasLast = 1;
		}
		else
			ReadGroupOption(m_szToken, group.m_GroupParams);
	}
	// The list receives a copy of the record, and with it the value text, which FreeGroup later
	// releases.
	group.m_List.AddToTail(response);
}

// Returns the new slot, or -1 when the name is taken. The body is either a braced list of existing
// criteria or a key and value.
int CResponseSystem::ReadCriterion(const char *name)
{
	ResponseCriterion *criterion = new ResponseCriterion;
	criterion->weight = FloatToHalf(1.0f);
	bool gotBody = false;

	// Until a body is found, reading may cross line ends; afterwards only options on the same line
	// belong to the criterion. The order of the tests also matters for ReadRule, which pushes back
	// the key: TokenWaiting cannot see it, but the missing body forces the read.
	while ((TokenWaiting() || !gotBody) && ReadBodyToken())
	{
		if (!strcmp(m_szToken, "{"))
		{
			while (ReadBracedToken())
			{
				// Subcriteria are resolved at once, and this criterion's own name is registered
				// only at the end, so a criterion cannot contain itself and no cycle can form.
				const int sub = FindCriterionSlot(m_szToken);
				if (sub == -1)
					ScriptWarning("Skipping unrecongized subcriterion '%s' in '%s'\n", m_szToken, name);
				else
					criterion->subcriteria.AddToTail(sub);
			}
			gotBody = true;
		}
		else if (!V_CompareNoCase(m_szToken, "required"))
			criterion->required = 1;
		else if (!V_CompareNoCase(m_szToken, "weight"))
		{
			ReadToken();
			criterion->weight = FloatToHalf(static_cast<float>(atof(m_szToken)));
		}
		else
		{
			char text[MAX_NAME];
			V_CopyString(text, m_szToken, sizeof(text));
			// A second key and value on the same line replaces the first pair, so the old texts
			// are freed.
			delete[] criterion->key;
			criterion->key = DuplicateText(text);
			ReadToken();
			V_CopyString(text, m_szToken, sizeof(text));
			delete[] criterion->value;
			criterion->value = DuplicateText(text);
			gotBody = true;
		}
	}

	// With subcriteria present, no matcher is built, even if a value was given as well.
	if (criterion->subcriteria.Count() == 0 && criterion->value)
		BuildMatcher(criterion->value, criterion->matcher);

	// Tested only after the body has been read, so the duplicate's tokens are consumed and the
	// reader stays in step. The first definition stays in force.
	if (FindCriterionSlot(name) != -1)
	{
		ScriptWarning("Multiple definitions for criteria '%s'\n", name);
		FreeCriterion(criterion);
		return -1;
	}
	if (criterion->key)
		criterion->keySlot = KeySlot(criterion->key);
	const int slot = m_Criteria.Insert(name, criterion);
	// The index finds names without regard to case and must gain an entry with each insertion,
	// since FindCriterionSlot looks nowhere else.
	m_CriterionNames.Add(FoldedTextHash(name), slot);
	return slot;
}

// Open addressing with linear probing. The table is kept at most half full, so a probe meets an
// empty bucket: with 64 buckets, the 33rd text gives 66 > 64 and doubles it to 128. No check for
// duplicates is made, so callers search first.
void CCaselessTextIndex::Add(uint32 hash, int slot)
{
	if (2 * (m_nCount + 1) > m_Buckets.Count())
	{
		CUtlVector<Bucket> old;
		old.Swap(m_Buckets);
		m_Buckets.SetCount(old.Count() ? 2 * old.Count() : 64);
		for (int i = 0; i < m_Buckets.Count(); i++)
			m_Buckets[i] = {0, -1};
		// Adding the old entries again counts them anew. The doubled table has room for them, so
		// these nested calls do not grow it further.
		m_nCount = 0;
		for (int i = 0; i < old.Count(); i++)
		{
			if (old[i].slot != -1)
				Add(old[i].hash, old[i].slot);
		}
	}
	// The size is 64 times a power of two, so this mask keeps the low bits and gives a valid index
	// even when the hash is negative as an int.
	const int mask = m_Buckets.Count() - 1;
	int i = static_cast<int>(hash) & mask;
	while (m_Buckets[i].slot != -1)
		i = (i + 1) & mask;
	m_Buckets[i] = {hash, slot};
	m_nCount++;
}

// Gives each distinct key one number, its position in m_CriterionKeys. "Health" and "health" share
// a slot, and the spelling met first is the one kept. The index stores only hash and slot and
// fetches the text through the callback.
int CResponseSystem::KeySlot(const char *key)
{
	const uint32 hash = FoldedTextHash(key);
	int slot = m_KeyIndex.Find(key, hash, [this](int i) { return m_CriterionKeys[i]; });
	if (slot == -1)
	{
		slot = m_CriterionKeys.AddToTail(DuplicateText(key));
		m_KeyIndex.Add(hash, slot);
	}
	return slot;
}

int CResponseSystem::FindCriterionSlot(const char *name) const
{
	return m_CriterionNames.Find(name, FoldedTextHash(name), [this](int i) { return m_Criteria.GetElementName(i); });
}

// Compiles a value into comparison data. In ">=1,<=5" the comma ends the first piece, setting an
// inclusive minimum of 1, and the end of the text closes the second, setting an inclusive maximum
// of 5. Limits add up over the pieces, while the token, number and hash come from the last piece,
// here "5".
void CResponseSystem::BuildMatcher(const char *value, CriterionMatcher &matcher)
{
	bool notEqual = false, below = false, above = false, inclusive = false;
	char piece[MAX_NAME] = "";
	char expanded[MAX_NAME] = "";
	int length = 0;

	for (const char *c = value;; ++c)
	{
		const char ch = *c;
		if (ch != '\0' && ch != ',')
		{
			if (ch == '!')
				notEqual = true;
			else if (ch == '<')
				below = true;
			else if (ch == '>')
				above = true;
			else if (ch == '=')
				inclusive = true;
			else if (length < MAX_NAME - 1)
				piece[length++] = ch;
			continue;
		}

		// The piece ends here: expand an enumeration name to its number.
		piece[length] = '\0';
		V_CopyString(expanded, piece, sizeof(expanded));
		if (piece[0] == '[')
		{
			float number = 0.0f;
			// A known name worth 2 becomes the text "2.000000". An unknown one is reported and
			// keeps its bracketed text, which is then treated like any other value.
			if (LookupEnumeration(piece, number))
				snprintf(expanded, sizeof(expanded), "%f", static_cast<double>(number));
			else
				ScriptWarning("No such enumeration '%s'\n", piece);
		}
		if (above)
		{
			matcher.flags |= CriterionMatcher::HAS_MIN | CriterionMatcher::NUMERIC;
			if (inclusive)
				matcher.flags |= CriterionMatcher::MIN_INCLUSIVE;
			matcher.minval = static_cast<float>(atof(expanded));
		}
		else if (below)
		{
			matcher.flags |= CriterionMatcher::HAS_MAX | CriterionMatcher::NUMERIC;
			if (inclusive)
				matcher.flags |= CriterionMatcher::MAX_INCLUSIVE;
			matcher.maxval = static_cast<float>(atof(expanded));
		}
		else
		{
			// A piece without < or > sets or clears both flags, so the last such piece decides.
			// "!3" ends up numeric and not-equal, with 3 as its number.
			matcher.flags = static_cast<uint8>(notEqual ? (matcher.flags | CriterionMatcher::NOT_EQUAL)
			                                            : (matcher.flags & ~CriterionMatcher::NOT_EQUAL));
			matcher.flags = static_cast<uint8>(LooksNumeric(expanded) ? (matcher.flags | CriterionMatcher::NUMERIC)
			                                                          : (matcher.flags & ~CriterionMatcher::NUMERIC));
		}
		// Operators belong to one piece and must not carry over the comma.
		notEqual = below = above = inclusive = false;
		if (ch == '\0')
			break;
		length = 0;
	}

	// The pool holds 65535 texts for the whole process; a script that would
	// overflow it gets criteria that never match instead of ending the server.
	CUtlSymbolPool &symbols = ResponseRulesSymbols();
	// Counts the new symbols this value would add: none if both texts are known, two for an
	// enumeration name whose name and number are both new.
	const int needed = (symbols.FindSymbol(expanded) == UTL_INVAL_SYMBOL ? 1 : 0) +
	                   (strcmp(expanded, piece) && symbols.FindSymbol(piece) == UTL_INVAL_SYMBOL ? 1 : 0);
	if (s_nMatcherSymbols + needed >= CUtlSymbolPool::MAX_SYMBOLS)
	{
		ScriptWarning("Too many distinct criterion values, ignoring '%s'\n", value);
		matcher.flags = 0;
		return;
	}
	s_nMatcherSymbols += needed;
	matcher.token = symbols.AddString(expanded);
	matcher.rawtoken = symbols.AddString(piece);
	matcher.number = static_cast<float>(atof(expanded));
	matcher.foldedHash = FoldedTextHash(expanded);
	// Set last, so a matcher abandoned above is left without it.
	matcher.flags |= CriterionMatcher::VALID;
}

void CResponseSystem::ReadRule()
{
	ReadToken();
	char name[MAX_NAME];
	V_CopyString(name, m_szToken, sizeof(name));
	ReadToken();
	// Tested before the rule is allocated, so this return has nothing to free.
	if (strcmp(m_szToken, "{"))
	{
		ScriptWarning("Expecting '{' in rule '%s', got '%s'\n", name, m_szToken);
		return;
	}

	ResponseRule *rule = new ResponseRule;
	bool good = true;
	while (true)
	{
		ReadToken();
		if (!m_szToken[0])
		{
			ScriptWarning("Expecting more tokens in rule '%s'\n", name);
			break;
		}
		if (!strcmp(m_szToken, "}"))
			break;
		if (!V_CompareNoCase(m_szToken, "matchonce"))
			rule->m_bMatchOnce = 1;
		else if (!V_CompareNoCase(m_szToken, "applyContext"))
		{
			ReadToken();
			if (rule->m_szContext)
			{
				// Contexts accumulate: "a:1" followed by "b:2" gives "a:1,b:2". The joined text is
				// built before the old one is deleted because it reads from it.
				const std::string joined = std::string(rule->m_szContext) + "," + m_szToken;
				delete[] rule->m_szContext;
				rule->m_szContext = DuplicateText(joined.c_str());
			}
			else
				rule->m_szContext = DuplicateText(m_szToken);
		}
		else if (!V_CompareNoCase(m_szToken, "response"))
			good &= ReadRuleNames([this](const char *text) { return m_Responses.Find(text); }, "response", name,
				rule->m_Responses);
		else if (!V_CompareNoCase(m_szToken, "criteria") || !V_CompareNoCase(m_szToken, "criterion"))
			good &= ReadRuleNames([this](const char *text) { return FindCriterionSlot(text); }, "criterion", name,
				rule->m_Criteria);
		else if (IsEntryKeyword(m_szToken))
		{
			// The rule's "}" is missing: the keyword starts its own entry.
			UnreadToken();
			break;
		}
		else
		{
			// Any other word is the key of a criterion written in place. It is pushed back so that
			// ReadCriterion reads key and value itself.
			UnreadToken();
			char inlineName[MAX_NAME + 16];
			// With the counter at 6, rule "greet" gets "[greet007]". The 16 extra characters hold
			// the brackets, the terminator and a counter of up to ten digits.
			snprintf(inlineName, sizeof(inlineName), "[%s%03i]", name, ++s_nInlineCriterion);
			const int criterion = ReadCriterion(inlineName);
			if (criterion != -1)
				rule->m_Criteria.AddToTail(criterion);
		}
	}

	if (good)
		m_Rules.Insert(name, rule);
	else
	{
		// Only the rule goes; inline criteria it created stay registered in m_Criteria until
		// Clear.
		DevMsg("Discarded rule %s\n", name);
		FreeRule(rule);
	}
}

// Stores each pair under a composed name: enumeration "State" with "Idle" "1" yields
// "[state::idle]" with value 1. This is the form a criterion writes to use it.
void CResponseSystem::ReadEnumeration()
{
	ReadToken();
	char name[MAX_NAME];
	V_CopyString(name, m_szToken, sizeof(name));
	ReadToken();
	if (strcmp(m_szToken, "{"))
	{
		ScriptWarning("Expecting '{' in enumeration '%s', got '%s'\n", name, m_szToken);
		return;
	}
	while (true)
	{
		ReadToken();
		if (!m_szToken[0])
		{
			ScriptWarning("Expecting more tokens in enumeration '%s'\n", name);
			break;
		}
		if (!strcmp(m_szToken, "}"))
			break;
		char key[MAX_NAME];
		V_CopyString(key, m_szToken, sizeof(key));
		ReadToken();
		// Text that does not begin with a number is stored as 0.
		const float value = static_cast<float>(atof(m_szToken));
		char text[MAX_NAME];
		if (snprintf(text, sizeof(text), "[%s::%s]", name, key) < 0)
			text[0] = '\0';
		for (char *c = text; *c; ++c)
			*c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
		// The first value stays; the repeated one is reported and dropped.
		if (m_Enumerations.Find(text) != m_Enumerations.InvalidIndex())
			ScriptWarning("Ignoring duplication enumeration '%s'\n", text);
		else
			m_Enumerations.Insert(text, value);
	}
}
