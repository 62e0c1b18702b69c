// Six small networked classes whose client halves mostly hand received
// values to a client system:
//   C_ShadowControl ("CShadowControl", "DT_ShadowControl"): the global shadow
//     direction, colour, distance and switch, handed to the shadow manager
//     after every update; never drawn.
//   C_Sun ("CSun", "DT_Sun"): two glow overlays in the sky, a core and an
//     outer glow that grows six times larger and fades as the view turns
//     away from the sun.
//   C_EnvDetailController ("CEnvDetailController", "DT_DetailController",
//     map class "env_detail_controller"): the level's cap on the detail
//     props' fade distances (CurrentDetailController).
//   C_Tesla ("CTesla", "DT_Tesla"): each entity message queues a discharge,
//     drawn on the next client think.
//   C_TEBeamFollow (client/effects/tebeams.h) completes the family.
//   C_Test_ProxyToggle_Networkable ("CTest_ProxyToggle_Networkable",
//     "DT_ProxyToggle"): one integer that the console command
//     "Test_ProxyToggle_EnsureValue" checks; a failed check stops the program.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/tesla.h"
#include "client/view/glowoverlay.h"
#include "tier1/utllinkedlist.h"

// The four colour bytes of a received 32-bit colour.
struct color32_rgba
{
	uint8 r, g, b, a;
};

class C_ShadowControl : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_ShadowControl"; }
	const char *GetNetworkClassName() override { return "C_ShadowControl"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Every update, without the base's work.
	void OnDataChanged(int updateType) override;
	bool WantsToBeDrawn() override { return false; }

	Vector m_shadowDirection{0.0f, 0.0f, 0.0f};
	color32_rgba m_shadowColor = {};
	float m_flShadowMaxDist = 0.0f;
	bool m_bDisableShadows = false;
};

// A sun overlay: the outer glow (fade by view angle) grows six times its
// sprite and fades out between 1.0 and 0.9 of the view's cosine to the sun.
class C_SunGlowOverlay : public CGlowOverlay
{
public:
	void ComputeSpriteLook(float dot, int sprite, float &horzSize, float &vertSize, Vector &color) override;

	bool m_bFadeByViewAngle = false;
};

class C_Sun : public C_BaseEntity
{
public:
	C_Sun();
	~C_Sun() override;
	const char *GetDeclaredClassName() override { return "C_Sun"; }
	const char *GetNetworkClassName() override { return "C_Sun"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Rebuilds both overlays and turns them on or off, every update.
	void OnDataChanged(int updateType) override;

	C_SunGlowOverlay *m_CoreOverlay;
	C_SunGlowOverlay *m_OuterGlowOverlay;
	color32_rgba m_clrOverlay = {};
	int m_nSize = 0;
	int m_nOverlaySize = 0;
	Vector m_vDirection{0.0f, 0.0f, 0.0f};
	bool m_bOn = false;
	int m_nMaterial = 0;
	int m_nOverlayMaterial = 0;
};

// The core colour of a sun's render colour: the brightest channel scaled to
// 1 (white for black); and the glow colour of its overlay colour (each
// channel over 255; the core colour for black).
Vector SunCoreColour(uint8 r, uint8 g, uint8 b);
Vector SunGlowColour(uint8 r, uint8 g, uint8 b, const Vector &coreColour);

class C_EnvDetailController : public C_BaseEntity
{
public:
	// The newest controller is the current one.
	C_EnvDetailController();
	~C_EnvDetailController() override;
	const char *GetDeclaredClassName() override { return "CEnvDetailController"; }
	const char *GetNetworkClassName() override { return "C_EnvDetailController"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// Answers 0; nothing on the client asks.
	virtual int SpareQueryDetail() { return 0; }

	float m_flFadeStartDist = 0.0f;
	float m_flFadeEndDist = 0.0f;
};
// The level's controller; none.
C_EnvDetailController *CurrentDetailController();

class C_Tesla : public C_BaseEntity
{
public:
	~C_Tesla() override;
	const char *GetDeclaredClassName() override { return "C_Tesla"; }
	const char *GetNetworkClassName() override { return "C_Tesla"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// One discharge: position, entity, radius, colour, beam count, width and
	// time visible; its sound plays at once and it is drawn next think.
	void ReceiveEntityMessage(int classID, CBitReader &message) override;
	// Draws the queued discharges in arrival order, then stops thinking.
	void RunClientThink() override;

	CUtlLinkedList<TeslaZapParams, unsigned short> m_PendingArcs;
	char m_SoundName[64] = {};
	char m_iszSpriteName[256] = {};
};

class C_Test_ProxyToggle_Networkable : public C_BaseEntity
{
public:
	C_Test_ProxyToggle_Networkable();
	~C_Test_ProxyToggle_Networkable() override;
	const char *GetDeclaredClassName() override { return "C_Test_ProxyToggle_Networkable"; }
	const char *GetNetworkClassName() override { return "C_Test_ProxyToggle_Networkable"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int m_WithProxy = 0;
};
extern C_Test_ProxyToggle_Networkable *g_pProxyToggleTestEntity;
