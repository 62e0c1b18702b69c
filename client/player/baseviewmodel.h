// C_BaseViewModel ("CBaseViewModel", classname "viewmodel"): the
// first-person model of the weapon in a player's hand. The server makes one
// or two per player and sends the model, sequence, animation parity, owner
// and weapon; the client places it at the eye every frame with the weapon's
// offset and bob, its own lag and a share of the screen shake (none of them
// while prediction runs a command), restarts its cycle when the parity
// changes and draws it with the view-model field of view.
//
// C_PredictedViewModel ("CPredictedViewModel", "predicted_viewmodel") is the
// view model the local player's weapons predict; it sways behind fast view
// turns by a history of the view angles ("cl_wpn_sway_interp" seconds back,
// "cl_wpn_sway_scale" strong).
//
// Received values are stored as they come; the animation parity is used
// modulo 8 only to compare.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/entity/interpolatedvar.h"
#include "client/view/clientleafsystem.h"
#include "tier1/utlvector.h"

class C_BaseCombatWeapon;
class C_BasePlayer;

class C_BaseViewModel : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;
	// Owner and weapon none, white, interpolated every frame.
	C_BaseViewModel();

	const char *GetDeclaredClassName() override { return "CBaseViewModel"; }
	const char *GetNetworkClassName() override { return "C_BaseViewModel"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_BaseViewModel".
	static ReceivePropTable *GetReceiveTable();

	void SpawnEntity() override;
	void UpdateFrameEffects() override;
	bool InterpolateForTime(float time) override;
	void OnDataChanged(int updateType) override;
	void PostDataUpdate(int updateType) override;
	void GetBoneControllerValues(float controllers[MAXSTUDIOBONECTRLS]) override;
	void ApplyRenderFxToBones(Matrix3x4 &rootBone) override {}
	bool IsViewModelEntity() override { return true; }
	// Attachments and points move between the frame's main view and the
	// view model's field of view.
	void MapViewModelAttachment(int attachment, Vector &origin, QAngle &angles) override;
	void UnmapViewModelPoint(Vector &point) override;
	void OnAnimEvent(const Vector &origin, const QAngle &angles, int event, const char *options) override;
	bool WantsToBeDrawn() override;
	// The view-model group: drawn in the view model's own pass, in its field
	// of view and in front of the world.
	int ChooseRenderGroup() override { return RENDER_GROUP_VIEW_MODEL_OPAQUE; }
	int GetShadowKind() override { return 0; }
	bool AcceptsProjectedTextures(int flags) override { return false; }
	int DrawModelNow(int flags) override;
	// The local player's translucency and blend while it draws the view
	// models itself; the entity's own otherwise.
	bool IsTranslucentModel() override;
	int GetBlendAmount() const override;
	bool AnimatesItself() override { return true; }

	// ------------------------------------------------------------------
	// Operations the class introduces, in slot order.

	// Plays the sequence from its start; the parity makes even the same
	// sequence restart.
	virtual void StartSequence(int sequence);
	// Shows the weapon's model; answers whether the model was found.
	virtual bool AssignWeaponModel(const char *modelPath, C_BaseCombatWeapon *weapon);
	// Lags the view model behind fast turns and moves it with the pitch.
	virtual void ApplyLag(Vector &origin, const QAngle &angles, const QAngle &unlaggedAngles);
	// Places the model at the eye for this frame.
	virtual void PositionForOwner(C_BasePlayer *owner, const Vector &eyePosition, const QAngle &eyeAngles);
	// The entities of m_hOwner and m_hWeapon (none when they do not resolve).
	virtual C_BaseEntity *Owner() const;
	virtual C_BaseCombatWeapon *Weapon() const;

	// The animation time the parity check restarts the cycle from.
	float CycleStartTime();

	int32 m_nViewModelIndex = 0;
	CBaseHandle m_hOwner;
	float m_flTimeWeaponIdle = 0.0f;
	int32 m_Activity = 0;
	int32 m_nAnimationParity = 0;
	int32 m_nUnusedA = 0;
	int32 m_nUnusedB = 0;
	int32 m_nOldAnimationParity = 0;
	Vector m_vecLastFacing{0.0f, 0.0f, 0.0f};
	CBaseHandle m_hWeapon;
	CUtlVector<CBaseHandle> m_hScreens;
};

class C_PredictedViewModel : public C_BaseViewModel
{
public:
	typedef C_BaseViewModel BaseClass;
	C_PredictedViewModel();

	const char *GetDeclaredClassName() override { return "CPredictedViewModel"; }
	const char *GetNetworkClassName() override { return "C_PredictedViewModel"; }
	CClientClassRecord *GetNetworkClass() override;
	// "DT_PredictedViewModel".
	static ReceivePropTable *GetReceiveTable();
	// Only the local player's view model is predicted.
	bool WantsPrediction() override;
	// Sways by the view angles of "cl_wpn_sway_interp" seconds ago.
	void ApplyLag(Vector &origin, const QAngle &angles, const QAngle &unlaggedAngles) override;

	CInterpolatedVar<QAngle> m_LagAnglesHistory;
	QAngle m_vLagAngles{0.0f, 0.0f, 0.0f};
};

// The view a point is remapped for: its origin and angles, its field of
// view and the view model's (degrees).
struct ViewModelFOVView
{
	Vector m_vecOrigin;
	QAngle m_angAngles;
	float m_flFOV;
	float m_flViewModelFOV;
};

// Moves a point between the view's and the view model's fields of view
// (inverse: back into the view's): its right and up parts relative to the
// view scale by tan(fov / 2) / tan(view-model fov / 2). A field of view
// outside 1 to 179 degrees (where the tangent is 0 or unbounded) leaves the
// point unchanged.
void RemapPointForViewModelFOV(Vector &point, bool inverse, const ViewModelFOVView &view);
// The frame's main view as the remapping reads it; false without a renderer.
bool MainViewForRemap(ViewModelFOVView &view);
