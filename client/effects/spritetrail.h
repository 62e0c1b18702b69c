// The sprite trail, C_SpriteTrail ("CSpriteTrail", table "DT_SpriteTrail"
// over "DT_Sprite"): a ribbon behind a moving point (the sprite's own
// position or its attachment), sampled into a ring of at most 64 points
// that each live for the trail's lifetime. A 65th point drops the oldest.
// Sampling happens at most once per lifetime / 64 and only when the head
// moved more than 2 units. A skybox trail keeps its points in skybox space
// and converts them when the received skybox origin or scale changes.
//
// The ring indices are kept inside the ring whatever they were set to (a
// restored count above 64 or a negative first step reads as a valid ring).
#pragma once

#include "client/effects/sprite.h"

struct TrailPoint_t
{
	DECLARE_DATADESC_MAP()

	Vector m_vecScreenPos;        // world (or skybox) space
	float m_flDieTime;            // game time
	float m_flTexCoord;           // along the ribbon
	float m_flWidthVariance;      // added to this point's width
};

class C_SpriteTrail : public C_Sprite
{
public:
	// The saved description lies over the entity base's (the sprite has
	// none of its own); prediction's over the sprite's, adding nothing.
	typedef C_Sprite BaseClass;
	DECLARE_DATADESC()
	DECLARE_PREDICTION_DESC()

	static constexpr int MAX_SPRITE_TRAIL_POINTS = 64;

	C_SpriteTrail();

	const char *GetDeclaredClassName() override { return "CSpriteTrail"; }
	const char *GetNetworkClassName() override { return "C_SpriteTrail"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The sprite's, then the model index of the map's sprite name when it
	// has one (which registers the model).
	void PrecacheAssets() override;
	void BeforeDataChange(int updateType) override;
	void OnDataChanged(int updateType) override;
	void RunClientThink() override;
	const Vector &GetDrawOrigin() override;
	const QAngle &GetDrawAngles() override;
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	// The ribbon from the oldest live point to the head; points that expire
	// are drawn once more (faded out) and leave the ring.
	int DrawModelNow(int flags) override;

	// The point i places after the oldest (0 is the oldest).
	TrailPoint_t *TrailPointAt(int i);
	int StepCount() const;
	void SampleTrail();
	void ComputeRenderBounds();
	void ConvertFromSkyboxSpace();

	// The trail's look in world units, kept in skybox units as the network
	// delivers it: widths and the fade length are divided by the skybox
	// scale, the texture resolution multiplied by it.
	void SetLifeTime(float lifeTime) { m_flLifeTime = lifeTime; }
	void SetStartWidth(float width) { m_flStartWidth = width / m_flSkyboxScale; }
	void SetEndWidth(float width) { m_flEndWidth = width / m_flSkyboxScale; }
	void SetStartWidthVariance(float variance) { m_flStartWidthVariance = variance / m_flSkyboxScale; }
	void SetMinFadeLength(float length) { m_flMinFadeLength = length / m_flSkyboxScale; }
	void SetTextureResolution(float resolution) { m_flTextureRes = resolution * m_flSkyboxScale; }
	// Moves the trail into (or, with origin zero and scale 1, out of) a 3-D
	// skybox: the stored look is converted from the old scale to the new
	// one, and the entity's skybox flag (EFL_IN_SKYBOX) follows.
	void SetSkybox(const Vector &origin, float scale);
	bool IsSkyboxTrail() const;

	TrailPoint_t m_vecSteps[MAX_SPRITE_TRAIL_POINTS] = {};
	int m_nFirstStep = 0;
	int m_nStepCount = 0;
	float m_flUpdateTime = 0.0f;
	Vector m_vecPrevSkyboxOrigin{0.0f, 0.0f, 0.0f};
	float m_flPrevSkyboxScale = 1.0f;
	Vector m_vecRenderMins{0.0f, 0.0f, 0.0f};
	Vector m_vecRenderMaxs{0.0f, 0.0f, 0.0f};
	float m_flLifeTime = 0.0f;
	float m_flStartWidth = 0.0f;
	float m_flEndWidth = -1.0f;
	float m_flStartWidthVariance = 0.0f;
	float m_flTextureRes = 0.0f;
	float m_flMinFadeLength = 0.0f;
	Vector m_vecSkyboxOrigin{0.0f, 0.0f, 0.0f};
	float m_flSkyboxScale = 1.0f;
	// The map's "spritename" and "animate" keys.
	string_t m_iszSpriteName = nullptr;
	bool m_bAnimate = false;

private:
	// Keeps the ring indices inside the ring.
	void NormaliseRing();
};
