// Two networked entities that change the whole screen; neither is drawn.
// - C_EnvScreenOverlay ("CEnvScreenOverlay", table "DT_EnvScreenOverlay"):
//   a sequence of up to ten full-screen overlay materials, each shown for its
//   own time (-1: until the server picks another) through the view
//   renderer's overlay material. An empty name or the tenth overlay ends the
//   sequence; a material that cannot be found ends it with "env_screenoverlay
//   couldn't find overlay %s.". A received overlay index outside 0..9 shows
//   nothing (it ends the sequence), never reads past the ten names.
// - C_EnvScreenEffect ("CEnvScreenEffect", table "DT_EnvScreenEffect"):
//   its server twin's message (one byte: 0 start, 1 stop) starts or stops
//   the screen-space effect "episodic_stun" (type 0) or "episodic_intro"
//   (type 1, only at DirectX level 80 and above; stopping fades it out).
#pragma once

#include "client/core/entity/baseentity.h"
#include "game_shared/entity/envscreenoverlay_shared.h"

constexpr int SCREEN_OVERLAY_NAME_LENGTH = 255;

class C_EnvScreenOverlay : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_EnvScreenOverlay"; }
	const char *GetNetworkClassName() override { return "C_EnvScreenOverlay"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void BeforeDataUpdate(int updateType) override;
	void PostDataUpdate(int updateType) override;
	void RunClientThink() override;
	bool WantsToBeDrawn() override { return false; }

	void BeginSequence();
	void EndSequence();
	void ShowOverlay();

	char m_iszOverlayNames[MAX_SCREEN_OVERLAYS][SCREEN_OVERLAY_NAME_LENGTH] = {};
	float m_flOverlayTimes[MAX_SCREEN_OVERLAYS] = {};
	float m_flStartTime = 0.0f;
	int m_iDesiredOverlay = 0;
	bool m_bIsActive = false;

	bool m_bActiveBeforeUpdate = false;
	int m_iLastDesiredOverlay = 0;
	int m_iShownOverlay = 0;
	float m_flShownOverlayEnd = 0.0f;

private:
	void FollowDesiredOverlay();
};

class C_EnvScreenEffect : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_EnvScreenEffect"; }
	const char *GetNetworkClassName() override { return "C_EnvScreenEffect"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void ReceiveEntityMessage(int classID, CBitReader &message) override;
	bool WantsToBeDrawn() override { return false; }

	float m_flDuration = 0.0f;
	int m_nType = 0;
};
