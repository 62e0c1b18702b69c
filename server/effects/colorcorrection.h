// Colour-correction lookups for the clients, which do the grading:
// - color_correction, a point entity that sends its position, its lookup
//   file name, the falloff distances and a maximum weight;
// - color_correction_volume, a trigger brush whose weight fades in over
//   "fadeDuration" seconds after something enters it and out after
//   something leaves it. A fade duration of 0 or less jumps straight to the
//   end weight (a division by it would send NaN weights for ever).
// Both are always sent to every client and never cross a level transition.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/mapents/triggers/basetrigger.h"

// Lookup file names: at most this many bytes with the terminator.
#define COLOR_CORRECTION_FILENAME_SIZE 260

class CColorCorrection : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CColorCorrection"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CColorCorrection"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	int RecomputeTransmitState() override;
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION; }

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	bool m_bStartDisabled = false;
	bool m_bEnabled = true;
	float m_Weight = 0.0f;
	float m_MinFalloff = 0.0f;
	float m_MaxFalloff = 1000.0f;
	float m_MaxWeight = 1.0f;
	char m_netlookupFilename[COLOR_CORRECTION_FILENAME_SIZE] = {};
	string_t m_lookupFilename = nullptr;
};

class CColorCorrectionVolume : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CColorCorrectionVolume"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CColorCorrectionVolume"; }
	void SpawnEntity() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	int RecomputeTransmitState() override;
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION; }
	// Any toucher marks an entry or an exit; no touch list is kept.
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;
	// Only the single-player host.
	bool AdmitsToucher(CBaseEntity *other) override;
	// Only the volume's own flag; the trigger's solid state is untouched.
	void InputEnable(inputdata_t &data) override;
	void InputDisable(inputdata_t &data) override;

	void ThinkFunc();

	float m_Weight = 0.0f;
	float m_MaxWeight = 1.0f;
	char m_lookupFilename[COLOR_CORRECTION_FILENAME_SIZE] = {};
	bool m_bEnabled = true;
	bool m_bStartDisabled = false;
	float m_LastEnterWeight = 0.0f;
	float m_LastEnterTime = 0.0f;
	float m_LastExitWeight = 0.0f;
	float m_LastExitTime = 0.0f;
	float m_FadeDuration = 0.0f;
};
