// Sprite, smoke, prop and surface temp entities: the glow sprite, sprite,
// sprite spray and smoke; fizz (bubbles in an entity's volume); the muzzle
// flash; a physics prop with position, rotation and velocity; a surface
// that shatters into shards; the impact (nothing fills it: it always sends
// zeros); and the removal of a player's attachments.
//
// "m_nPlayer" of the attachments kind travels in 5 bits, as the clients
// read it: player 32 of a 32-player game arrives as 0.
#pragma once

#include "server/effects/tempentity.h"

class CBaseEntity;

class CTEGlowSprite : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEGlowSprite)
	explicit CTEGlowSprite(const char *name) : CBaseTempEntity(name) {}
	// The smoke sprite at height 24, 50 ahead, 25 to the left.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	int32 m_nModelIndex{};
	float m_fScale{};
	float m_fLife{};
	int32 m_nBrightness{};
};

class CTESprite : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTESprite)
	explicit CTESprite(const char *name) : CBaseTempEntity(name) {}
	// The gun smoke sprite at height 24, 50 ahead, 25 to the left.
	void RunTest(const Vector &origin, const QAngle &angles) override;
	void PrecacheAssets() override;

	Vector m_vecOrigin{};
	int32 m_nModelIndex{};
	float m_fScale{};
	int32 m_nBrightness{};
};

class CTESpriteSpray : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTESpriteSpray)
	explicit CTESpriteSpray(const char *name) : CBaseTempEntity(name) {}
	// Five smoke sprites sprayed in a random direction (z, then y, then x
	// from the engine's stream), at height 24, 50 ahead, 25 to the left.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	Vector m_vecDirection{};
	int32 m_nModelIndex{};
	int32 m_nSpeed{};
	float m_fNoise{};
	int32 m_nCount{};
};

class CTESmoke : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTESmoke)
	explicit CTESmoke(const char *name) : CBaseTempEntity(name) {}
	// The smoke sprite at height 24, 50 ahead, 25 to the right.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	int32 m_nModelIndex{};
	float m_fScale{};
	int32 m_nFrameRate{};
};

class CTEFizz : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEFizz)
	explicit CTEFizz(const char *name) : CBaseTempEntity(name) {}
	// Bubbles in entity 1.
	void RunTest(const Vector &origin, const QAngle &angles) override;
	void PrecacheAssets() override;

	int32 m_nEntity{};
	int32 m_nModelIndex{};
	int32 m_nDensity{};
	int32 m_nCurrent{};   // signed drift
};

class CTEMuzzleFlash : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEMuzzleFlash)
	// The scale starts at 1.
	explicit CTEMuzzleFlash(const char *name) : CBaseTempEntity(name), m_flScale(1.0f) {}
	// Sends nothing.
	void RunTest(const Vector &origin, const QAngle &angles) override {}

	Vector m_vecOrigin{};
	Vector m_vecAngles{};   // pitch, yaw, roll
	float m_flScale{};
	int32 m_nType{};
};

class CTEPhysicsProp : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEPhysicsProp)
	explicit CTEPhysicsProp(const char *name) : CBaseTempEntity(name) {}
	// A gib with a random velocity (z, then y, then x from the engine's
	// stream), at height 24, 50 ahead, 25 to the right.
	void RunTest(const Vector &origin, const QAngle &angles) override;
	void PrecacheAssets() override;

	Vector m_vecOrigin{};
	QAngle m_angRotation{};
	Vector m_vecVelocity{};
	int32 m_nModelIndex{};
	int32 m_nSkin{};
	int32 m_nFlags{};
	int32 m_nEffects{};
};

class CTEShatterSurface : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEShatterSurface)
	// A 16 x 16 pane of 3-unit shards, white on both sides.
	explicit CTEShatterSurface(const char *name)
		: CBaseTempEntity(name), m_flWidth(16.0f), m_flHeight(16.0f), m_flShardSize(3.0f),
		  m_uchFrontColor{255, 255, 255}, m_uchBackColor{255, 255, 255}
	{
	}
	// Only the origin: the surface point ahead of the tester.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	Vector m_vecOrigin{};
	Vector m_vecAngles{};
	Vector m_vecForce{};
	Vector m_vecForcePos{};
	float m_flWidth{};
	float m_flHeight{};
	float m_flShardSize{};
	int32 m_nSurfaceType{};
	uint8 m_uchFrontColor[3]{};
	uint8 m_uchBackColor[3]{};
};

class CTEImpact : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEImpact)
	explicit CTEImpact(const char *name) : CBaseTempEntity(name) {}
	void PrecacheAssets() override {}

	Vector m_vecOrigin{};
	Vector m_vecNormal{};
	int32 m_iType{};
};

class CTEKillPlayerAttachments : public CBaseTempEntity
{
public:
	DECLARE_TEMP_ENTITY_CLASS(CTEKillPlayerAttachments)
	explicit CTEKillPlayerAttachments(const char *name) : CBaseTempEntity(name) {}
	// Player 1.
	void RunTest(const Vector &origin, const QAngle &angles) override;

	int32 m_nPlayer{};   // 5 bits
};

DECLARE_SEND_TABLE(DT_TEGlowSprite)
DECLARE_SEND_TABLE(DT_TESprite)
DECLARE_SEND_TABLE(DT_TESpriteSpray)
DECLARE_SEND_TABLE(DT_TESmoke)
DECLARE_SEND_TABLE(DT_TEFizz)
DECLARE_SEND_TABLE(DT_TEMuzzleFlash)
DECLARE_SEND_TABLE(DT_TEPhysicsProp)
DECLARE_SEND_TABLE(DT_TEShatterSurface)
DECLARE_SEND_TABLE(DT_TEImpact)
DECLARE_SEND_TABLE(DT_TEKillPlayerAttachments)

extern CTEGlowSprite g_TEGlowSprite;
extern CTESprite g_TESprite;
extern CTESpriteSpray g_TESpriteSpray;
extern CTESmoke g_TESmoke;
extern CTEFizz g_TEFizz;
extern CTEMuzzleFlash g_TEMuzzleFlash;
extern CTEPhysicsProp g_TEPhysicsProp;
extern CTEShatterSurface g_TEShatterSurface;
extern CTEImpact g_TEImpact;
extern CTEKillPlayerAttachments g_TEKillPlayerAttachments;

// Each fills every field of its kind (the impact: none) and plays it back
// with the delay; vectors and angles left out are sent as zeros.
// The life comes before the size here, the other way round on the wire.
void TE_GlowSprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float life,
	float size, int brightness);
void TE_Sprite(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float size,
	int brightness);
void TE_SpriteSpray(IRecipientFilter &filter, float delay, const Vector *position, const Vector *direction,
	int modelIndex, int speed, float noise, int count);
void TE_Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
	int frameRate);
// The entity must have an edict; sends nothing for one without (or none).
void TE_Fizz(IRecipientFilter &filter, float delay, const CBaseEntity *entity, int modelIndex, int density,
	int current);
void TE_MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &start, const QAngle &angles, float scale,
	int type);
void TE_PhysicsProp(IRecipientFilter &filter, float delay, int modelIndex, int skin, const Vector *position,
	const QAngle *angles, const Vector *velocity, int flags, int effects);
void TE_ShatterSurface(IRecipientFilter &filter, float delay, const Vector *position, const QAngle *angles,
	const Vector *force, const Vector *forcePos, float width, float height, float shardSize, int surfaceType,
	int frontRed, int frontGreen, int frontBlue, int backRed, int backGreen, int backBlue);
void TE_Impact(IRecipientFilter &filter, float delay);
void TE_KillPlayerAttachments(IRecipientFilter &filter, float delay, int player);
