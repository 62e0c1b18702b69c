// The small temp-entity receivers: metal sparks, armour ricochets, energy
// splashes, smoke, blood sprites, sprites, glow sprites, sprite sprays,
// bubbles, bubble trails and fizz. Each hands its received fields, scaled or
// converted where needed, to one operation of the temp-entity manager
// (g_pTempEntityManager) or of the client's effects interface, and most then
// post a tool record. The temp-entity system's operations of the same names
// play the same with their arguments. Engine main client thread only.
#pragma once

#include "client/effects/basetempentity.h"
#include "tier1/vector.h"

// The name alone is enough here, as the classes only return pointers to it.
struct ReceivePropTable;

// Neither the metal sparks nor the energy splash declare a class name of
// their own (they answer C_BaseTempEntity's).
class C_TEMetalSparks : public C_BaseTempEntity
{
public:
	// Carries the C_ prefix; the name given at registration is "CTEMetalSparks".
	const char *GetNetworkClassName() override { return "C_TEMetalSparks"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// Plays whatever the fields hold at the time of the call, so they must be filled first. The
	// update type is ignored, and direct callers pass 0.
	void PostDataUpdate(int updateType) override;

	Vector m_vecPos{0.0f, 0.0f, 0.0f};
	// Passed on as given, without being normalised.
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
};

// Inherits both fields and adds none; what differs is the names, the table and the effect that
// PostDataUpdate plays.
class C_TEArmorRicochet : public C_TEMetalSparks
{
public:
	const char *GetDeclaredClassName() override { return "C_TEArmorRicochet"; }
	const char *GetNetworkClassName() override { return "C_TEArmorRicochet"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;
};

class C_TEEnergySplash : public C_BaseTempEntity
{
public:
	const char *GetNetworkClassName() override { return "C_TEEnergySplash"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecPos{0.0f, 0.0f, 0.0f};
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
	// Handed to the effects interface unchanged.
	bool m_bExplosive = false;
};

class C_TESmoke : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TESmoke"; }
	const char *GetNetworkClassName() override { return "C_TESmoke"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32 m_nModelIndex = 0;
	// Multiplied by ten when played; the record keeps this value.
	float m_fScale = 0.0f;
	int32 m_nFrameRate = 0;
};

class C_TEBloodSprite : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBloodSprite"; }
	const char *GetNetworkClassName() override { return "C_TEBloodSprite"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	// Its length matters: the blood is drawn at the origin plus four times this vector.
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	// Used in three forms: integers for the sprite, floats for FX_Blood and a Color for the
	// record.
	int32 r = 0, g = 0, b = 0, a = 0;
	// Filled from the global blood models by the direct operation and the replay; only a received
	// event brings its own indices for the spray and the drop.
	int32 m_nSprayModel = 0;
	int32 m_nDropModel = 0;
	int32 m_nSize = 0;
};

class C_TESprite : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TESprite"; }
	const char *GetNetworkClassName() override { return "C_TESprite"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32 m_nModelIndex = 0;
	float m_fScale = 0.0f;
	// Divided by 255 when played, so 255 gives 1.0; it is not clamped here.
	int32 m_nBrightness = 0;
};

// Unlike C_TESprite it has a life, loops its animation and sets a fade rate of 0.2 on the spawned
// sprite.
class C_TEGlowSprite : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEGlowSprite"; }
	const char *GetNetworkClassName() override { return "C_TEGlowSprite"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32 m_nModelIndex = 0;
	float m_fScale = 0.0f;
	float m_fLife = 0.0f;
	int32 m_nBrightness = 0;
};

class C_TESpriteSpray : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TESpriteSpray"; }
	const char *GetNetworkClassName() override { return "C_TESpriteSpray"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int32 m_nModelIndex = 0;
	// Multiplied by 100 and truncated when played, so 0.25 becomes 25.
	float m_fNoise = 0.0f;
	int32 m_nCount = 0;
	// Only a fifth of it reaches the manager, truncated, so speeds from -4 to 4 become 0.
	int32 m_nSpeed = 0;
};

class C_TEBubbles : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBubbles"; }
	const char *GetNetworkClassName() override { return "C_TEBubbles"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecMins{0.0f, 0.0f, 0.0f};
	Vector m_vecMaxs{0.0f, 0.0f, 0.0f};
	int32 m_nModelIndex = 0;
	// Takes the place that m_flWaterZ has in the bubble trail; the other fields of the two classes
	// match.
	float m_fHeight = 0.0f;
	int32 m_nCount = 0;
	float m_fSpeed = 0.0f;
};

// Posts no record, like the bubbles and the fizz.
class C_TEBubbleTrail : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBubbleTrail"; }
	const char *GetNetworkClassName() override { return "C_TEBubbleTrail"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	Vector m_vecMins{0.0f, 0.0f, 0.0f};
	Vector m_vecMaxs{0.0f, 0.0f, 0.0f};
	int32 m_nModelIndex = 0;
	float m_flWaterZ = 0.0f;
	int32 m_nCount = 0;
	float m_fSpeed = 0.0f;
};

class C_TEFizz : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEFizz"; }
	const char *GetNetworkClassName() override { return "C_TEFizz"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	// An index, resolved through the entity list on each play. The direct operation takes an
	// entity pointer and leaves this class out.
	int32 m_nEntity = 0;
	int32 m_nModelIndex = 0;
	int32 m_nDensity = 0;
	int32 m_nCurrent = 0;
};

// Shared by the network, the direct operations and the replays without any lock, which is why they
// belong to one thread. Set every field before calling PostDataUpdate, as old values remain.
extern C_TEMetalSparks g_TEMetalSparks;
// A separate object from g_TEMetalSparks, so a ricochet does not disturb the fields of the sparks.
extern C_TEArmorRicochet g_TEArmorRicochet;
extern C_TEEnergySplash g_TEEnergySplash;
extern C_TESmoke g_TESmoke;
extern C_TEBloodSprite g_TEBloodSprite;
extern C_TESprite g_TESprite;
extern C_TEGlowSprite g_TEGlowSprite;
extern C_TESpriteSpray g_TESpriteSpray;
extern C_TEBubbles g_TEBubbles;
extern C_TEBubbleTrail g_TEBubbleTrail;
extern C_TEFizz g_TEFizz;
