// env_smokestack (CSmokeStack): a map-placed column of smoke. The clients
// emit, move and light the particles; the server holds the emitter's
// parameters, its wind, the particles' material (or a numbered series of
// them: "SmokeMaterial" particle/smoke1 also loads particle/smoke2, ... as
// long as the files exist) and two lights taken at level start from the
// "env_particlelight" entities whose "PSName" is the stack's name (the
// directional one, and the ambient one), and switches emission ("TurnOn",
// "TurnOff", "Toggle"; "InitialState" emits from spawn). "JetLength",
// "SpreadSpeed", "Speed" and "Rate" are keys and float inputs. The wind
// comes from "Wind" (a vector) or from "WindAngle" and "WindSpeed", the
// later key winning. Without a material it uses "particle/SmokeStack.vmt"
// from its level start on, the network sending 0 until then.
//
// Network table "DT_SmokeStack": the particle base's, then m_SpreadSpeed,
// m_Speed, m_StartSize, m_EndSize, m_Rate, m_JetLength (raw floats), m_bEmit
// (1 bit), m_flBaseSpread, m_flRollSpeed, m_DirLight.m_vPos,
// m_DirLight.m_vColor, m_DirLight.m_flIntensity, m_AmbientLight.m_vPos,
// m_AmbientLight.m_vColor, m_AmbientLight.m_flIntensity, m_vWind, m_flTwist
// (raw), m_iMaterialModel (16 bits, sent plus one so that none travels as 0).
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/effects/baseparticleentity.h"

class CSmokeStack;

// One light of a stack. Writing a field marks the stack's whole network
// state changed.
class CSmokeStackLightInfo
{
public:
	DECLARE_DATADESC_MAP()

	void SetPosition(const Vector &position);
	void SetColor(const Vector &color);
	void SetIntensity(float intensity);

	Vector m_vPos;
	Vector m_vColor;
	float m_flIntensity = 0.0f;
	CSmokeStack *m_pStack = nullptr;   // not saved: set by the stack
};

class CSmokeStack : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	static constexpr float kColorScale = 0.003921569f;   // 1 / 255

	CSmokeStack();

	const char *GetDeclaredClassName() override { return "CSmokeStack"; }
	const char *GetNetworkClassName() override { return "CSmokeStack"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	void ActivateOnLevelStart() override;

	void UpdateWindVector();
	// The material and the numbered ones after it (see above).
	void SetSmokeMaterial(const char *value);
	void SetEmit(int emit);
	void SetFloatField(float &field, float value);

	void InputTurnOn(inputdata_t &data) { SetEmit(1); }
	void InputTurnOff(inputdata_t &data) { SetEmit(0); }
	void InputToggle(inputdata_t &data) { SetEmit(m_bEmit ? 0 : 1); }
	void InputJetLength(inputdata_t &data) { SetFloatField(m_JetLength, data.ValueAsFloat()); }
	void InputSpreadSpeed(inputdata_t &data) { SetFloatField(m_SpreadSpeed, data.ValueAsFloat()); }
	void InputSpeed(inputdata_t &data) { SetFloatField(m_Speed, data.ValueAsFloat()); }
	void InputRate(inputdata_t &data) { SetFloatField(m_Rate, data.ValueAsFloat()); }

	float m_SpreadSpeed = 0.0f;
	float m_Speed = 0.0f;
	float m_StartSize = 0.0f;
	float m_EndSize = 0.0f;
	float m_Rate = 0.0f;
	float m_JetLength = 0.0f;
	float m_flRollSpeed = 0.0f;
	int32 m_bEmit = 0;
	float m_flBaseSpread = 0.0f;
	CSmokeStackLightInfo m_AmbientLight;
	CSmokeStackLightInfo m_DirLight;
	float m_flTwist = 0.0f;
	string_t m_strMaterialModel = nullptr;
	int32 m_iMaterialModel = -1;
	int32 m_WindAngle = 0;
	int32 m_WindSpeed = 0;
	Vector m_vWind;
	bool m_InitialState = false;
};

DECLARE_SEND_TABLE(DT_SmokeStack)
