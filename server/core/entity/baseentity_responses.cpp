// CBaseEntity: response contexts, the criteria every entity contributes to
// the response rules, and playing the response the rules choose.
#include <cstring>

#include "engine/iengineserver.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/responsecriteria.h"
#include "server/core/level/globalstate.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "server/effects/enginesounds.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/player/baseplayer.h"
#include "server/scenes/instancedscene.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Entities carry named contexts that may expire, and these feed the criteria by which the response
// rules pick a sound, sentence or scene. Inputs add, remove or clear entries in
// m_ResponseContexts, the list that the lookups here share. DispatchConceptResponse drives the
// other half: it gathers criteria from the entity, the global states, the world entity and the
// player, asks the rules for a match and plays it. Expired entries stay in the list until
// AppendContextCriteria prunes them, so FindContext can still return one.
ConVar zu2_episodic("zu2_episodic", "0", FCVAR_REPLICATED);

namespace
{
// Longest context name or value, and criterion name, without the terminator.
const int MAX_CONTEXT_TEXT = 127;

// Sentences of responses carry this far.
const float RESPONSE_SENTENCE_ATTENUATION = 0.8f;

// The value's text: a string value itself (empty for none), else its text form.
const char *ValueText(const variant_t &value)
{
	if (value.FieldType() == FIELD_STRING)
		return value.String() ? value.String() : "";
	return value.ToText();
}

// The world entity: the entity of edict 0 when it is the world.
CBaseEntity *WorldEntity()
{
	if (!engine)
		return nullptr;
	ServerEdict *edict = engine->PEntityOfEntIndex(0);
	CBaseEntity *world = edict ? EntityFromEdict(edict) : nullptr;
	return world && world->ClassnameMatches("worldspawn") ? world : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Contexts.

void CBaseEntity::AddContexts(const char *contextList)
{
	char name[MAX_CONTEXT_TEXT + 1];
	char value[MAX_CONTEXT_TEXT + 1];
	const char *rest = contextList;
	while (rest && *rest)
	{
		// An entry without a colon is reported by SplitContext and ends the list.
		const bool hasColon = strchr(rest, ':') != nullptr;
		float expiry = 0.0f;
		rest = SplitContext(rest, name, sizeof(name), value, sizeof(value), &expiry);
		if (!hasColon)
			break;
		// SplitContext gives a duration, while the list stores a point in time: 30 read at time
		// 100 is stored as 130. Zero stays zero, which ContextExpired takes as never expiring.
		if (expiry != 0.0f)
			expiry += Now();

		const int index = FindContext(name);
		if (index == -1)
		{
			ResponseContext_t context = {MakePooledString(name), MakePooledString(value), expiry};
			m_ResponseContexts.AddToTail(context);
		}
		else
		{
			// A known name is overwritten in place, so no second entry appears for it. The new
			// expiry replaces the old one too: zero makes a timed entry permanent, and an expired
			// entry not yet pruned comes back to life.
			m_ResponseContexts[index].m_iszValue = MakePooledString(value);
			m_ResponseContexts[index].m_fExpirationTime = expiry;
		}
	}
}

int CBaseEntity::FindContext(const char *name) const
{
	if (!name)
		return -1;
	for (int i = 0; i < m_ResponseContexts.Count(); i++)
	{
		const char *contextName = m_ResponseContexts[i].m_iszName;
		if (V_CompareNoCase(contextName ? contextName : "", name) == 0)
			return i;
	}
	return -1;
}

const char *CBaseEntity::ContextName(int index) const
{
	if (index < 0 || index >= m_ResponseContexts.Count() || !m_ResponseContexts[index].m_iszName)
		return "";
	return m_ResponseContexts[index].m_iszName;
}

const char *CBaseEntity::ContextValue(int index) const
{
	if (index < 0 || index >= m_ResponseContexts.Count() || !m_ResponseContexts[index].m_iszValue)
		return "";
	return m_ResponseContexts[index].m_iszValue;
}

bool CBaseEntity::ContextExpired(int index) const
{
	if (index < 0 || index >= m_ResponseContexts.Count())
		return true;
	const float expiry = m_ResponseContexts[index].m_fExpirationTime;
	// The moment of expiry already counts as expired: an entry stored with 130 is live at 129.9
	// and gone at 130.
	return expiry != 0.0f && !(expiry > Now());
}

void CBaseEntity::PruneExpiredContexts()
{
	// Runs from the end because Remove shifts later entries down; a forward loop would skip the
	// one after each removal.
	for (int i = m_ResponseContexts.Count() - 1; i >= 0; i--)
	{
		if (ContextExpired(i))
			m_ResponseContexts.Remove(i);
	}
}

void CBaseEntity::AppendContextCriteria(AI_ResponseCriteria &criteria, const char *prefix)
{
	// Pruning comes before the loop, so that no expired context reaches the rules and the indices
	// stay put while it runs.
	PruneExpiredContexts();
	char name[MAX_CONTEXT_TEXT + 1];
	for (int i = 0; i < m_ResponseContexts.Count(); i++)
	{
		// Prefix and name are joined with nothing between them: prefix "world" and context "alarm"
		// give "worldalarm".
		V_FormatToBuffer(name, sizeof(name), "%s%s", prefix ? prefix : "", ContextName(i));
		criteria.SetCriterion(name, ContextValue(i), 1.0f);
	}
}

void CBaseEntity::InputAddContext(inputdata_t &data)
{
	AddContexts(ValueText(data.value));
}

void CBaseEntity::InputRemoveContext(inputdata_t &data)
{
	// The whole text is taken as one name, without the splitting that AddContexts does; an unknown
	// name changes nothing.
	const int index = FindContext(ValueText(data.value));
	if (index != -1)
		m_ResponseContexts.Remove(index);
}

void CBaseEntity::InputClearContext(inputdata_t &data)
{
	m_ResponseContexts.RemoveAll();
}

// ---------------------------------------------------------------------------
// Criteria and responses.

void CBaseEntity::AddResponseCriteria(AI_ResponseCriteria &criteria)
{
	char text[64];
	V_FormatToBuffer(text, sizeof(text), "%d", RandomInt(0, 100));
	criteria.SetCriterion("randomnum", text, 1.0f);
	criteria.SetCriterion("map", gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "", 1.0f);
	criteria.SetCriterion("classname", GetClassname(), 1.0f);
	criteria.SetCriterion("name", GetEntityName(), 1.0f);

	V_FormatToBuffer(text, sizeof(text), "%i", m_iHealth);
	criteria.SetCriterion("health", text, 1.0f);
	// The casts come before the division, which would otherwise drop the fraction: 25 of 40 gives
	// 0.625. A maximum below 1 gives 0 instead of dividing by zero, and health above the maximum
	// gives more than 1.
	const float fraction =
		m_iMaxHealth < 1 ? 0.0f : static_cast<float>(m_iHealth) / static_cast<float>(m_iMaxHealth);
	V_FormatToBuffer(text, sizeof(text), "%.3f", static_cast<double>(fraction));
	criteria.SetCriterion("healthfrac", text, 1.0f);

	const int states = GlobalState_Count();
	for (int i = 0; i < states; i++)
	{
		V_FormatToBuffer(text, sizeof(text), "%i", static_cast<int>(GlobalState_StateAt(i)));
		criteria.SetCriterion(GlobalState_NameAt(i), text, 1.0f);
	}

	AppendContextCriteria(criteria, "");

	if (zu2_episodic.GetInt() != 0)
		criteria.SetCriterion("episodic", "1", 1.0f);

	CBaseEntity *world = WorldEntity();
	// The prefix keeps the world's contexts apart from the entity's own. When this entity is the
	// world, its contexts are added twice, once plain and once prefixed.
	if (world)
		world->AppendContextCriteria(criteria, "world");
}

void CBaseEntity::DispatchConceptResponse(const char *conceptName)
{
	IResponseSystem *rules = GetResponseRules();
	if (!rules)
		return;

	AI_ResponseCriteria criteria;
	// The concept is given weight 5, against 1 for each criterion the entity adds about itself.
	criteria.SetCriterion("concept", conceptName, 5.0f);
	AddResponseCriteria(criteria);
	CBasePlayer *player = UTIL_SinglePlayerHost();
	if (player && g_EntityCoreServices.m_pfnAddPlayerCriteria)
		g_EntityCoreServices.m_pfnAddPlayerCriteria(player, criteria);

	AI_Response response;
	if (!rules->SelectResponse(criteria, response))
		return;
	char text[256];
	V_CopyString(text, response.GetResponse(), sizeof(text));

	switch (response.GetType())
	{
	case RESPONSE_SPEAK:
		EmitSound(text);
		break;
	case RESPONSE_SENTENCE:
	{
		const int sentence = LookupSentenceIndex(text);
		// A negative index means the sentence was not found, and nothing is played.
		if (sentence < 0)
			break;
		CPASAttenuationFilter filter(this, RESPONSE_SENTENCE_ATTENUATION);
		EngineEmitSentence(filter, EntityIndex(), CHAN_VOICE, sentence, 1.0f, response.GetSoundLevel(), 0, 100);
		break;
	}
	case RESPONSE_SCENE:
		PlayInstancedScene(nullptr, text, nullptr, 0.0f, false, nullptr);
		break;
	default:
		break;
	}
}
