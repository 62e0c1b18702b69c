/*
 * Drives trails and sprites from a model's animation events, and prepares a second kind of model
 * that animates on the clients. For CEnvEffectsScript, precaching reads the script into
 * m_ScriptElements; each think then advances the sequence and fires its events, and OnAnimEvent
 * looks the event's options up in that list to start or stop an entry. An entry holds handles to
 * what it started, which is how a later stop finds it. CEnvParticleScript has no think of its own
 * here: it precaches materials from its model's events and sets its networked scale when the level
 * starts.
 */
#include "server/effects/effectscripts.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/iengineserver.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gamefiles.h"
#include "game_shared/save/saverestore.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/effects/networkedfield.h"
#include "server/effects/spritetrail.h"
#include "server/mapents/skycamera.h"
#include "server/mapents/sprite.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(env_effectscript, CEnvEffectsScript);
REGISTER_ENTITY_FACTORY(env_particlescript, CEnvParticleScript);

namespace
{
constexpr float kEffectScriptThinkInterval = 0.1f;
constexpr int kTokenBytes = 1204;

// A file name the map gives may only name a file under the game's search
// paths.
bool IsGameRelativePath(const char *name)
{
	// Null and empty names fail too. "scripts/fx.txt" passes, while "/fx.txt" and
	// "scripts/../fx.txt" do not; two dots in a row reject a name wherever they stand, so
	// "a..b.txt" fails as well.
	return name && name[0] && !V_IsAbsolutePath(name) && !strstr(name, "..");
}

// Walks the script's tokens with one token of push-back.
class CScriptTokens
{
public:
	explicit CScriptTokens(const char *text) : m_pText(text) {}

	// The next token; false at the end of the text.
	bool Next()
	{
		if (m_bPushedBack)
		{
			// The pushed-back token is still in m_szToken, so clearing the flag is enough to hand
			// it out again.
			m_bPushedBack = false;
			return true;
		}
		if (!m_pText)
			return false;
		// ParseFile returns the place after the token, or null when the text is used up. The null
		// is kept in m_pText, so later calls keep returning false.
		m_pText = engine->ParseFile(m_pText, m_szToken, sizeof(m_szToken));
		return m_pText != nullptr;
	}
	void PushBack() { m_bPushedBack = true; }
	bool Is(const char *word) const { return !strcasecmp(m_szToken, word); }
	const char *Text() const { return m_szToken; }

private:
	const char *m_pText;
	char m_szToken[kTokenBytes] = {};
	bool m_bPushedBack = false;
};

// Taking the array by reference keeps sizeof(out) at 128; with a pointer parameter it would be the
// size of a pointer. Longer text is cut and still terminated.
void CopyName(char (&out)[128], const char *text)
{
	snprintf(out, sizeof(out), "%s", text);
}

// One block's body, after its "{", up to its "}" or the end of the text.
void ParseEffectBody(CScriptTokens &tokens, CEffectScriptElement &effect)
{
	// Each known word takes the token after it as its value. An unknown word is skipped alone, so
	// in "speed 5" the 5 is then looked at as a word of its own and skipped in turn.
	while (tokens.Next())
	{
		if (tokens.Is("}"))
			return;
		if (tokens.Is("type"))
		{
			if (!tokens.Next())
				return;
			// Any other word leaves the type as it was. An entry that stays EFFECT_TYPE_NONE is
			// kept in the list, but StartEffect does nothing for it.
			if (tokens.Is("trail"))
				effect.m_iType = EFFECT_TYPE_TRAIL;
			else if (tokens.Is("sprite"))
				effect.m_iType = EFFECT_TYPE_SPRITE;
		}
		else if (tokens.Is("material"))
		{
			if (!tokens.Next())
				return;
			CopyName(effect.m_szMaterial, tokens.Text());
			CBaseEntity::PrecacheModelFile(effect.m_szMaterial);
		}
		else if (tokens.Is("attachment"))
		{
			if (!tokens.Next())
				return;
			CopyName(effect.m_szAttachment, tokens.Text());
		}
		else if (tokens.Is("color"))
		{
			if (!tokens.Next())
				return;
			// The four numbers must form one quoted token. sscanf writes only the numbers it can
			// read, so "0 128" sets red and green and leaves blue at 0 and alpha at 255. With %i a
			// leading 0 means octal: "010" is read as 8.
			sscanf(tokens.Text(), "%i %i %i %i", &effect.m_iR, &effect.m_iG, &effect.m_iB, &effect.m_iA);
		}
		else if (tokens.Is("scale"))
		{
			if (!tokens.Next())
				return;
			effect.m_flScale = static_cast<float>(atof(tokens.Text()));
		}
		else if (tokens.Is("texturescale"))
		{
			if (!tokens.Next())
				return;
			const float scale = static_cast<float>(atof(tokens.Text()));
			// A texturescale of 4 is stored as 0.25. Zero or less is stored as 0, which avoids the
			// division and stays distinct from the default of -1, the value that makes StartTrail
			// work out a resolution itself.
			effect.m_flTextureRes = scale > 0.0f ? 1.0f / scale : 0.0f;
		}
		else if (tokens.Is("fadetime"))
		{
			if (!tokens.Next())
				return;
			effect.m_flFadeTime = static_cast<float>(atof(tokens.Text()));
		}
		else if (tokens.Is("stopfollowonkill"))
		{
			if (!tokens.Next())
				return;
			effect.m_bStopFollowOnKill = atoi(tokens.Text()) != 0;
		}
	}
}
} // namespace

// ---------------------------------------------------------------------------
// env_effectscript.

BEGIN_DATADESC(CEnvEffectsScript)
	DEFINE_INPUTFUNC(FIELD_STRING, "SetSequence", InputSetSequence),
	DEFINE_KEYFIELD(m_iszScriptName, FIELD_STRING, "scriptfile"),
END_DATADESC()

void CEnvEffectsScript::PrecacheAssets()
{
	PrecacheModelFile(m_ModelName ? m_ModelName : "");
	if (m_iszScriptName && *m_iszScriptName)
		ParseScriptFile();
	else
		Warning("CEnvEffectsScript with no script!\n");
}

void CEnvEffectsScript::SpawnEntity()
{
	PrecacheAssets();
	BaseClass::SpawnEntity();
	AssignModel(m_ModelName ? m_ModelName : "");
	AddEffectFlags(EF_NODRAW);
	ScheduleThink(gpGlobals->m_flCurTime + kEffectScriptThinkInterval);
}

int CEnvEffectsScript::RecomputeTransmitState()
{
	// Sent to clients wherever they are: this entity is not drawn, but the trails and sprites that
	// follow it are.
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CEnvEffectsScript::RunThink()
{
	// The frame moves first, so events are checked against the new cycle. Scheduling again at the
	// end keeps the 0.1 second rhythm; without it the animation would stop after one think.
	AdvanceFrame();
	FireSequenceEvents(this);
	ScheduleThink(gpGlobals->m_flCurTime + kEffectScriptThinkInterval);
}

void CEnvEffectsScript::ParseScriptFile()
{
	// Emptied before the load is tried, so a failed read leaves no effects instead of the earlier
	// ones.
	m_ScriptElements.RemoveAll();
	const char *name = m_iszScriptName;
	void *file = IsGameRelativePath(name) ? UTIL_ReadGameFile(name) : nullptr;
	// An empty file counts as a failed load, but its buffer exists and still has to be freed.
	if (!file || !*static_cast<const char *>(file))
	{
		DevMsg(1, "CEnvEffectsScript:  failed to load %s\n", name ? name : "");
		if (file)
			UTIL_FreeGameFile(file);
		return;
	}
	ParseScriptText(static_cast<const char *>(file));
	// The entries hold copies of their strings, so nothing points into the buffer any more.
	UTIL_FreeGameFile(file);
}

void CEnvEffectsScript::ParseScriptText(const char *text)
{
	// The tokens are split by an engine call, so without the engine no text can be read.
	if (!engine)
		return;
	CScriptTokens tokens(text);
	while (tokens.Next())
	{
		if (!tokens.Is("effect"))
		{
			Warning("CEnvEffectsScript: Unknown entry type '%s'\n", tokens.Text());
			return;
		}
		CEffectScriptElement effect;
		if (tokens.Next())
			CopyName(effect.m_szEffectName, tokens.Text());
		bool opened = false;
		// Skips whatever stands between the name and "{". If another "effect" comes first, it is
		// pushed back for the outer loop: effect "a" effect "b" { } gives an entry "a" with
		// default values and then an entry "b".
		while (tokens.Next())
		{
			if (tokens.Is("{"))
			{
				opened = true;
				break;
			}
			if (tokens.Is("effect"))
			{
				tokens.PushBack();
				break;
			}
		}
		if (opened)
			ParseEffectBody(tokens, effect);
		m_ScriptElements.AddToTail(effect);
	}
}

// Names match without regard to case, and the first of several equal names wins. A null name finds
// nothing. The result points into the vector, so it must not be kept across a call that adds or
// removes entries.
CEffectScriptElement *CEnvEffectsScript::FindEffect(const char *name)
{
	for (int i = 0; i < m_ScriptElements.Count(); ++i)
	{
		if (name && !strcasecmp(m_ScriptElements[i].m_szEffectName, name))
			return &m_ScriptElements[i];
	}
	return nullptr;
}

void CEnvEffectsScript::OnAnimEvent(AnimEvent *event)
{
	// Start and stop events end here even when no entry has the name; other events go on to the
	// base class.
	if (event->m_nEvent == AE_START_SCRIPTED_EFFECT)
	{
		if (CEffectScriptElement *effect = FindEffect(event->m_pOptions))
			StartEffect(effect);
		return;
	}
	if (event->m_nEvent == AE_STOP_SCRIPTED_EFFECT)
	{
		if (CEffectScriptElement *effect = FindEffect(event->m_pOptions))
			StopEffect(effect);
		return;
	}
	BaseClass::OnAnimEvent(event);
}

void CEnvEffectsScript::StartEffect(CEffectScriptElement *effect)
{
	if (effect->m_iType == EFFECT_TYPE_TRAIL)
		StartTrail(*effect);
	else if (effect->m_iType == EFFECT_TYPE_SPRITE)
		StartSprite(*effect);
}

void CEnvEffectsScript::FollowAttachment(CBaseEntity *entity, const char *attachment)
{
	// The cast is valid only for a CSprite or a class derived from it, which is what StartTrail
	// and StartSprite pass.
	CSprite *sprite = static_cast<CSprite *>(entity);
	sprite->ShowSprite();
	sprite->m_hAttachedToEntity = this;
	// The handle is assigned directly, so its change has to be reported by hand for the network
	// code to notice it.
	sprite->NoteNetworkVarChanged(&sprite->m_hAttachedToEntity);
	StoreNetworkedField(sprite, sprite->m_nAttachment, FindAttachmentByName(attachment));
	sprite->AttachAndFollow(this, true);
}

void CEnvEffectsScript::StartTrail(CEffectScriptElement &effect)
{
	// A repeated start is ignored while the entry is active or its trail still exists. If
	// something else removes the trail, m_bActive stays set, and a stop event has to clear it
	// before the entry can start again.
	if (effect.m_bActive || effect.m_pTrail.Get())
		return;
	CSpriteTrail *trail = CSpriteTrail::MakeSpriteTrail(effect.m_szMaterial, CurrentAbsOrigin(), true);
	if (!trail)
		return;
	effect.m_pTrail = trail;
	trail->AttachAndFollow(this, true);
	trail->ApplyRenderStyle(effect.m_iRenderType, effect.m_iR, effect.m_iG, effect.m_iB, effect.m_iA, 0);
	trail->SetTrailStartWidth(effect.m_flScale);
	// With no texturescale in the script the resolution comes from the width: a scale of 2 gives 1
	// / (2 * 16) = 0.03125. A stored value of 0 or more is passed on unchanged.
	trail->SetTrailTextureResolution(
		effect.m_flTextureRes < 0.0f ? 1.0f / (effect.m_flScale * 16.0f) : effect.m_flTextureRes);
	trail->SetTrailLifetime(effect.m_flFadeTime);
	FollowAttachment(trail, effect.m_szAttachment);
	effect.m_bActive = true;
}

void CEnvEffectsScript::StartSprite(CEffectScriptElement &effect)
{
	if (effect.m_bActive || effect.m_pSprite.Get())
		return;
	CSprite *sprite = CSprite::CreateSprite(effect.m_szMaterial, CurrentAbsOrigin(), true);
	if (!sprite)
		return;
	effect.m_pSprite = sprite;
	sprite->AttachAndFollow(this, true);
	sprite->ApplyRenderStyle(effect.m_iRenderType, effect.m_iR, effect.m_iG, effect.m_iB, effect.m_iA, 0);
	sprite->SetScaleFade(effect.m_flScale, 0.0f);
	FollowAttachment(sprite, effect.m_szAttachment);
	effect.m_bActive = true;
}

void CEnvEffectsScript::StopEffect(CEffectScriptElement *effect)
{
	if (!effect->m_bActive)
		return;
	effect->m_bActive = false;
	if (effect->m_iType != EFFECT_TYPE_TRAIL && effect->m_iType != EFFECT_TYPE_SPRITE)
		return;
	CHandle<CBaseEntity> &handle = effect->m_iType == EFFECT_TYPE_TRAIL ? effect->m_pTrail : effect->m_pSprite;
	CSprite *sprite = static_cast<CSprite *>(handle.Get());
	if (sprite)
	{
		if (effect->m_bStopFollowOnKill)
		{
			Vector origin;
			// The attachment's position is read first and set as the absolute origin once the
			// sprite has let go of the model, so it fades at the place where it was released.
			// Without stopfollowonkill it goes on following while it fades.
			AttachmentOriginAxes(FindAttachmentByName(effect->m_szAttachment), origin);
			sprite->StopFollowing();
			sprite->m_hAttachedToEntity = nullptr;
			sprite->NoteNetworkVarChanged(&sprite->m_hAttachedToEntity);
			StoreNetworkedField(sprite, sprite->m_nAttachment, 0);
			sprite->SetAbsoluteOrigin(origin);
		}
		sprite->FadeAndDie(effect->m_flFadeTime);
	}
	// Clearing the handle lets the next start event create a new effect while the old one is still
	// fading.
	handle = nullptr;
}

void CEnvEffectsScript::InputSetSequence(inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	if (!name || !*name)
		return;
	const int sequence = FindSequenceByName(name);
	// An unknown name leaves the current sequence playing.
	if (sequence == -1)
		return;
	AssignSequence(sequence);
	RefreshSequenceInfo();
	// Back to the first frame at normal speed, so that the think plays the new sequence from its
	// beginning.
	StoreCycle(0.0f);
	m_flPlaybackRate = 1.0f;
}

// ---------------------------------------------------------------------------
// env_particlescript.

BEGIN_SEND_TABLE(DT_EnvParticleScript)
	MakeSendPropTable("baseclass", 0, &DT_BaseAnimating),
	MakeSendPropFloat("m_flSequenceScale", static_cast<int>(offsetof(CEnvParticleScript, m_flSequenceScale)), 4, 0,
		SPROP_NOSCALE),
END_SEND_TABLE(DT_EnvParticleScript)

IMPLEMENT_SERVER_CLASS_RECORD(CEnvParticleScript, DT_EnvParticleScript)

BEGIN_DATADESC(CEnvParticleScript)
	DEFINE_FIELD(m_flSequenceScale, FIELD_FLOAT),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetSequence", InputSetSequence),
END_DATADESC()

CEnvParticleScript::CEnvParticleScript()
{
	TurnOnClientSideAnimation();
}

CServerClassRecord *CEnvParticleScript::GetNetworkClass()
{
	return &g_CEnvParticleScript_ServerClass;
}

void CEnvParticleScript::PrecacheAssets()
{
	PrecacheModelFile(m_ModelName ? m_ModelName : "");
	// The model has to be assigned before the next call, which reads the events from the assigned
	// model's studio header.
	AssignModel(m_ModelName ? m_ModelName : "");
	PrecacheParticleMaterials();
}

void CEnvParticleScript::SpawnEntity()
{
	PrecacheAssets();
	BaseClass::SpawnEntity();
	AddEffectFlags(EF_NOSHADOW);
	AssignModel(m_ModelName ? m_ModelName : "");
}

void CEnvParticleScript::PrecacheParticleMaterials()
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !model->Header())
		return;
	const int sequences = model->SequenceCount();
	for (int i = 0; i < sequences; ++i)
	{
		const StudioSequenceDesc &sequence = model->SequenceDescAt(i);
		for (int e = 0; e < sequence.m_nEventCount; ++e)
		{
			const StudioEvent *event = sequence.EventAt(e);
			if (event->m_nEvent != AE_CL_CREATE_PARTICLE_EFFECT)
				continue;
			// The event's options fill a fixed array that may have no terminator, so they are
			// copied into a buffer one byte longer and ended there before sscanf reads them.
			char options[sizeof(event->m_szOptions) + 1];
			memcpy(options, event->m_szOptions, sizeof(event->m_szOptions));
			options[sizeof(event->m_szOptions)] = '\0';
			char effect[256], material[256];
			// Both words are needed: "smoke effects/a" precaches "effects/a", while "smoke" alone
			// precaches nothing. The width of 255 leaves room for the terminator in each 256-byte
			// buffer.
			if (sscanf(options, "%255s %255s", effect, material) == 2)
				PrecacheMaterialFile(material);
		}
	}
}

int CEnvParticleScript::RecomputeTransmitState()
{
	// Tested first, so a hidden entity is not sent even inside the sky box.
	if (m_fEffects & EF_NODRAW)
		return SetEdictTransmitFlags(FL_EDICT_DONTSEND);
	if (GetEngineFlags() & EFL_IN_SKYBOX)
		return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
	return SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
}

void CEnvParticleScript::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	UpdateSkyCameraFlag();
	// Looked up at level start and not at spawn, because the camera may be spawned after this
	// entity.
	CSkyCamera *camera = FindSkyCamera();
	const float scale = camera ? static_cast<float>(camera->m_skyboxData.scale) : 0.0f;
	StoreNetworkedField(this, m_flSequenceScale, scale != 0.0f ? scale : 1.0f);
	m_flPlaybackRate = 1.0f;
}

void CEnvParticleScript::InputSetSequence(inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	if (!name || !*name)
		return;
	const int sequence = FindSequenceByName(name);
	if (sequence != -1)
		AssignSequence(sequence);
}
