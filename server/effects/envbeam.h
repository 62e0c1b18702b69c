// env_beam (CEnvBeam): the mapper's beam between named entities
// ("LightningStart", "LightningEnd"), either
// - continuous ("life" 0): a networked beam that may hurt what crosses it
//   ("damage" per second, dealt in steps of at least 0.1 s) and fire
//   "OnTouchedByEntity" for the kinds "TouchType" names (1 players, 2 AI
//   characters, 3 both, 4 also "prop_physics"; a "filtername" filter has
//   the last word); after firing it stops updating until turned on again;
// - or striking (lightning): beam temp entities of "life" seconds every
//   life + "StrikeTime" seconds (a random pause up to "StrikeTime" with
//   spawn flag 4), between the two entities (a ring with spawn flag 8),
//   from the start entity to a random surface within "Radius", or between
//   two random surfaces when neither is named. A strike deals "damage" once.
// "texture" is used with ".vmt" appended when it lacks one; "TextureScroll"
// is held to 0..100 and "NoiseAmplitude" to 64. Spawn flags: 1 start on,
// 0x10/0x20 sparks at the ends, 0x40 decals, 0x80 shade in, 0x100 shade
// out, 0x200 taper out.
#pragma once

#include "server/core/io/entityoutput.h"
#include "server/effects/beam.h"

#define SF_ENVBEAM_STARTON 0x0001
#define SF_ENVBEAM_RANDOM 0x0004
#define SF_ENVBEAM_RING 0x0008
#define SF_ENVBEAM_SHADEIN 0x0080
#define SF_ENVBEAM_SHADEOUT 0x0100
#define SF_ENVBEAM_TAPEROUT 0x0200

// Beam flags sent with the beam.
#define FBEAM_SHADEIN 0x0040
#define FBEAM_SHADEOUT 0x0080

class CEnvBeam : public CBeam
{
public:
	typedef CBeam BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvBeam"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;
	const char *GetDecalName() override { return m_iszDecal ? m_iszDecal : ""; }

	// One strike between the start and end entities (random ones of their
	// names); nothing when either is missing.
	void Strike();
	// The continuous beam between the first entities of the two names.
	void BeamUpdateVars();
	bool PassesTouchFilters(CBaseEntity *entity);
	void TurnOn();
	void TurnOff();
	bool IsStriking() const;

	void StrikeThink();
	void UpdateThink();

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputStrikeOnce(inputdata_t &data);

	int32 m_active = 0;
	int32 m_spriteTexture = 0;
	string_t m_iszStartEntity = nullptr;
	string_t m_iszEndEntity = nullptr;
	float m_life = 0.0f;
	float m_boltWidth = 0.0f;
	float m_noiseAmplitude = 0.0f;
	int32 m_speed = 0;
	float m_restrike = 0.0f;
	string_t m_iszSpriteName = nullptr;
	int32 m_frameStart = 0;
	float m_radius = 0.0f;
	int32 m_TouchType = 0;
	string_t m_iFilterName = nullptr;
	CHandle<CBaseEntity> m_hFilter;
	string_t m_iszDecal = nullptr;
	CBaseEntityOutput m_OnTouchedByEntity;

private:
	void RandomArea();
	void RandomPoint(const Vector &source);
	// A point-to-point strike: the temp entity to every player, then sparks.
	void Zap(const Vector &start, const Vector &end);
	void TraceStrike(const Vector &start, const Vector &end, CBaseEntity *ignore, CTraceResult &trace);
};
