// env_ziziv (and env_steamjet, which faces the other way): a jet of gas the
// clients simulate and draw. The server holds its parameters and switches
// its emission on and off ("TurnOn", "TurnOff", "Toggle"); "JetLength",
// "SpreadSpeed", "Speed" and "Rate" set their fields.
#pragma once

#include "server/effects/baseparticleentity.h"

class CZizivJet : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CZizivJet"; }
	const char *GetNetworkClassName() override { return "CZizivJet"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;

	// Each networked field notes its change when it takes a new value.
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
	int m_bEmit = 0;
	bool m_bFaceLeft = false;
	bool m_InitialState = false;
	int m_nType = 0;
	float m_flRollSpeed = 8.0f;
};
