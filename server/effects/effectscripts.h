// Two invisible animated models that let an animation drive effects:
// - env_effectscript (CEnvEffectsScript) plays a sequence ("SetSequence")
//   on the server and, on its model's events 18 (start) and 19 (stop),
//   starts and stops the trail or sprite effects named in the event's
//   options, read from its script file ("scriptfile", under the game's
//   search paths only). The effects follow the model's attachments.
// - env_particlescript (CEnvParticleScript) animates on the clients only;
//   the server precaches the materials its model's particle events (6002)
//   name, and in a 3-D sky box scales the animation by the sky camera's
//   scale (1 without one, or for a scale of 0). Network table
//   "DT_EnvParticleScript": the animated model's, then m_flSequenceScale.
//
// The script is blocks of
//     effect "<name>"
//     {
//         type trail | sprite
//         material "<path>"        (precached)
//         attachment "<name>"
//         color "<r> <g> <b> <a>"
//         scale <float>            (trail start width or sprite scale)
//         texturescale <float>     (stored as 1 / x, 0 for x <= 0)
//         fadetime <float>         (trail life and the fade at stop)
//         stopfollowonkill <int>   (at stop, leave the effect where it is)
//     }
// Other words inside a block are skipped; any other word at the top ends
// the reading with a warning, keeping the effects read so far. Text that
// ends inside a block ends the block there (its effect is kept). Names,
// attachments and materials hold at most 127 characters.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/core/net/sendtable.h"
#include "tier1/utlvector.h"

enum EffectScriptType
{
	EFFECT_TYPE_NONE = 0,
	EFFECT_TYPE_TRAIL = 1,
	EFFECT_TYPE_SPRITE = 2,
};

// Animation events of the effect script.
#define AE_START_SCRIPTED_EFFECT 18
#define AE_STOP_SCRIPTED_EFFECT 19
// The particle event whose second word names a material.
#define AE_CL_CREATE_PARTICLE_EFFECT 6002

// One "effect" block of a script.
struct CEffectScriptElement
{
	char m_szEffectName[128] = {};
	CHandle<CBaseEntity> m_pTrail;
	CHandle<CBaseEntity> m_pSprite;
	int m_iType = EFFECT_TYPE_NONE;
	int m_iRenderType = 5;
	int m_iR = 255;
	int m_iG = 0;
	int m_iB = 0;
	int m_iA = 255;
	char m_szAttachment[128] = {};
	char m_szMaterial[128] = {};
	float m_flScale = 1.0f;
	float m_flFadeTime = 1.0f;
	float m_flTextureRes = -1.0f;
	bool m_bStopFollowOnKill = false;
	bool m_bActive = false;
};

class CEnvEffectsScript : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvEffectsScript"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int RecomputeTransmitState() override;
	void RunThink() override;
	void OnAnimEvent(AnimEvent *event) override;

	// Reads the script file into the effect list (emptied first).
	void ParseScriptFile();
	// Reads script text into the effect list (not emptied).
	void ParseScriptText(const char *text);
	CEffectScriptElement *FindEffect(const char *name);
	void StartEffect(CEffectScriptElement *effect);
	void StopEffect(CEffectScriptElement *effect);

	void InputSetSequence(inputdata_t &data);

	string_t m_iszScriptName = nullptr;
	CUtlVector<CEffectScriptElement> m_ScriptElements;   // not saved: rebuilt by precaching

private:
	void StartTrail(CEffectScriptElement &effect);
	void StartSprite(CEffectScriptElement &effect);
	// The trail or sprite on the model's attachment, following the model.
	void FollowAttachment(CBaseEntity *effect, const char *attachment);
};

class CEnvParticleScript : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	CEnvParticleScript();

	const char *GetDeclaredClassName() override { return "CEnvParticleScript"; }
	const char *GetNetworkClassName() override { return "CEnvParticleScript"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int RecomputeTransmitState() override;
	void ActivateOnLevelStart() override;

	// Precaches the second word of every particle event's options.
	void PrecacheParticleMaterials();
	void InputSetSequence(inputdata_t &data);

	float m_flSequenceScale = 0.0f;
};

DECLARE_SEND_TABLE(DT_EnvParticleScript)
