// The two colour-correction entities. Each names a colour lookup file,
// registers it with the engine's colour-correction system once (on its
// first update; a later name is not picked up) and sets the lookup's weight
// every frame. Neither is drawn; without the system they do nothing.
// - C_ColorCorrection ("CColorCorrection", table "DT_ColorCorrection"):
//   m_maxWeight while player 1 stands within m_minFalloff of m_vecOrigin,
//   falling linearly to 0 at m_maxFalloff; 0 while disabled. With the two
//   distances equal the weight steps from m_maxWeight to 0 beyond them.
// - C_ColorCorrectionVolume ("CColorCorrectionVolume", table
//   "DT_ColorCorrectionVolume"): the weight the server sends.
#pragma once

#include "client/core/entity/baseentity.h"

// The longest lookup file name, terminator included.
constexpr int COLOR_CORRECTION_FILENAME_LENGTH = 260;

class C_ColorCorrection : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_ColorCorrection"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_ColorCorrection"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void RunClientThink() override;
	bool WantsToBeDrawn() override { return false; }
	// The weight for a player d units from m_vecOrigin.
	float WeightAtDistance(float distance) const;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	float m_minFalloff = 0.0f;
	float m_maxFalloff = 0.0f;
	float m_maxWeight = 0.0f;
	char m_netLookupFilename[COLOR_CORRECTION_FILENAME_LENGTH] = {};
	bool m_bEnabled = false;
	int m_hLookup = -1;
};

class C_ColorCorrectionVolume : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_PREDICTION_DESC()

	const char *GetDeclaredClassName() override { return "C_ColorCorrectionVolume"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_ColorCorrectionVolume"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void RunClientThink() override;
	bool WantsToBeDrawn() override { return false; }

	float m_Weight = 0.0f;
	char m_lookupFilename[COLOR_CORRECTION_FILENAME_LENGTH] = {};
	int m_hLookup = -1;
};

// Registers the lookup under the file name: every-frame thinks, the lookup
// added, locked, loaded from that file and unlocked. Answers the handle.
int RegisterColorCorrectionLookup(C_BaseEntity *entity, const char *fileName);
