// CBaseViewModel ("viewmodel"): the first-person model of the weapon in a
// player's hand. Each player owns up to two (index 0 and 1, made by
// CBasePlayer::MakeViewModel); the weapon in hand tells its view model which
// model to show and which sequence to play. Only the owning player receives
// it, and nobody while it is hidden. "DT_BaseViewModel" carries no base
// table: 15 properties of its own.
//
// CPredictedViewModel ("predicted_viewmodel") is the variant whose lag the
// predicting client computes; on the server its lag does nothing.
#pragma once

#include "server/animation/baseanimating.h"
#include "tier1/utlvector.h"

class CBaseCombatWeapon;
class CBasePlayer;

class CBaseViewModel : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	// Owner and weapon none, render colour (255, 255, 255, 255).
	CBaseViewModel();

	const char *GetDeclaredClassName() override { return "CBaseViewModel"; }
	const char *GetNetworkClassName() override { return "CBaseViewModel"; }
	CServerClassRecord *GetNetworkClass() override;
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	int RecomputeTransmitState() override;
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	void SpawnEntity() override;
	void PrecacheAssets() override {}
	bool CanBeViewed() override { return false; }

	// Operations the class introduces, in slot order.
	// Plays the sequence from its start; the parity tells the client to
	// restart even the same sequence.
	virtual void StartSequence(int sequence);
	// Shows the weapon's model; the same path text (by identity) changes
	// nothing.
	virtual void AssignWeaponModel(const char *modelPath, CBaseCombatWeapon *weapon);
	// Lags the view model behind fast turns and moves it with the pitch.
	virtual void ApplyLag(Vector &origin, const QAngle &angles, const QAngle &unlaggedAngles);
	virtual void PositionForOwner(CBasePlayer *owner, const Vector &eyePosition, const QAngle &eyeAngles) {}
	virtual CBaseEntity *OwnerEntity() const;
	virtual CBaseCombatWeapon *WeaponEntity() const;
	virtual bool AnswersTrue() { return true; }

	void SetOwnerPlayer(CBaseEntity *owner);
	void SetIndex(int index);
	int Index() const { return m_nViewModelIndex; }
	const char *LastModelName() const { return m_pszModelName; }

	int32 m_nViewModelIndex = 0;
	CHandle<CBaseEntity> m_hOwner;
	float m_flTimeWeaponIdle = 0.0f;
	int32 m_nAnimationParity = 0;
	const char *m_pszModelName = nullptr;
	Vector m_vecLastFacing{0.0f, 0.0f, 0.0f};
	CHandle<CBaseEntity> m_hWeapon;
	CUtlVector<CHandle<CBaseEntity>> m_hScreens;
};

class CPredictedViewModel : public CBaseViewModel
{
public:
	typedef CBaseViewModel BaseClass;

	const char *GetDeclaredClassName() override { return "CPredictedViewModel"; }
	const char *GetNetworkClassName() override { return "CPredictedViewModel"; }
	CServerClassRecord *GetNetworkClass() override;
	void ApplyLag(Vector &origin, const QAngle &angles, const QAngle &unlaggedAngles) override {}
};

DECLARE_SEND_TABLE(DT_BaseViewModel)
DECLARE_SEND_TABLE(DT_PredictedViewModel)
