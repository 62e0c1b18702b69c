// A temp-entity system for tests that records what it is asked to send
// instead of sending it (no prediction rule). Constructing one points
// g_pTempEnts at it; destroying it puts back what was there.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "server/effects/effectdispatch.h"
#include "server/effects/tempentssystem.h"

// Copies the arguments of each overridden call into public members, so a test can run effect code
// and then inspect what it asked for. The recipient filter and the unnamed float after it are
// dropped throughout. Most kinds append to a vector in call order, but the blood colour and the
// bubble trail's details hold only the latest call. No method clears the records, so they build up
// over the object's life unless the test empties them.
class CRecordingTempEnts final : public CTempEntsSystem
{
public:
	struct SentEffect
	{
		std::string name;
		CEffectParams params;
	};
	// Every decal kind: the operation's name and what it carried.
	struct SentDecal
	{
		std::string kind;   // "Decal", "WorldDecal", "BSPDecal", "ProjectDecal"
		// Decal kinds that lack a field store zero in it, so check kind before reading the rest:
		// entityIndex 0 in a "WorldDecal" record is filler, not an argument.
		Vector origin, start;
		QAngle angles;
		float distance;
		// Records are built by position from brace lists, so the declaration order must match the
		// push_back calls; swapping two ints here would still compile and mix up their values.
		int entityIndex, hitbox, decalIndex;
	};
	struct SentSmoke
	{
		Vector origin;
		int modelIndex;
		float scale;
		int frameRate;
	};
	struct SentDust
	{
		Vector position, direction;
		float size, speed;
	};
	struct SentSparks
	{
		Vector position;
		int magnitude, trailLength;
		bool hasDirection;
	};
	struct SentExplosion
	{
		Vector position;
		int modelIndex;
		float scale;
		int frameRate, flags, radius, magnitude;
		unsigned char material;
	};
	struct SentGlow
	{
		Vector position;
		int modelIndex;
		float life, size;
		int brightness;
	};

	// The initializer reads g_pTempEnts before the body overwrites it, which is what lets
	// recorders nest. Nested ones must be destroyed in reverse order of construction, or a stale
	// pointer is put back.
	CRecordingTempEnts() : m_pPrevious(g_pTempEnts) { g_pTempEnts = this; }
	~CRecordingTempEnts() override { g_pTempEnts = m_pPrevious; }

	void DispatchEffect(IRecipientFilter &, float, const Vector &, const char *name,
		const CEffectParams &params) override
	{
		// The name becomes a std::string, so the record doesn't depend on the caller's buffer; it
		// must not be null.
		m_Effects.push_back({name, params});
	}
	void Decal(IRecipientFilter &, float, const Vector *origin, const Vector *start, int entityIndex, int hitbox,
		int decalIndex) override
	{
		// Both vectors are copied during the call, so the caller's may be temporaries, but neither
		// pointer may be null.
		m_Decals.push_back({"Decal", *origin, *start, QAngle(0, 0, 0), 0.0f, entityIndex, hitbox, decalIndex});
	}
	void WorldDecal(IRecipientFilter &, float, const Vector *origin, int decalIndex) override
	{
		m_Decals.push_back({"WorldDecal", *origin, Vector(0, 0, 0), QAngle(0, 0, 0), 0.0f, 0, 0, decalIndex});
	}
	void BSPDecal(IRecipientFilter &, float, const Vector *origin, int entityIndex, int decalIndex) override
	{
		m_Decals.push_back({"BSPDecal", *origin, Vector(0, 0, 0), QAngle(0, 0, 0), 0.0f, entityIndex, 0, decalIndex});
	}
	void ProjectDecal(IRecipientFilter &, float, const Vector *origin, const QAngle *angles, float distance,
		int decalIndex) override
	{
		m_Decals.push_back({"ProjectDecal", *origin, Vector(0, 0, 0), *angles, distance, 0, 0, decalIndex});
	}
	void BloodStream(IRecipientFilter &, float, const Vector *, const Vector *, int r, int g, int b, int a,
		int amount) override
	{
		// Amounts add up while the colour is replaced: streams of 5 and then 9 leave {5, 9} here
		// and only the second stream's four colour values.
		m_Streams.push_back(amount);
		m_StreamColour = {r, g, b, a};
	}
	void PlayerDecal(IRecipientFilter &, float, const Vector *, int player, int entity) override
	{
		m_PlayerDecals.push_back({player, entity});
	}
	void Bubbles(IRecipientFilter &, float, const Vector *, const Vector *, float height, int, int count, float) override
	{
		// Both vectors grow together, so the same index in each describes the same call.
		m_BubbleHeights.push_back(height);
		m_BubbleCounts.push_back(count);
	}
	void BubbleTrail(IRecipientFilter &, float, const Vector *from, const Vector *to, float level, int, int count,
		float) override
	{
		m_TrailFrom = *from;
		m_TrailTo = *to;
		m_TrailLevel = level;
		m_TrailCount = count;
		++m_nTrails;
	}
	void Smoke(IRecipientFilter &, float, const Vector *origin, int modelIndex, float scale, int frameRate) override
	{
		m_Smokes.push_back({*origin, modelIndex, scale, frameRate});
	}
	void Sparks(IRecipientFilter &, float, const Vector *position, int magnitude, int trailLength,
		const Vector *direction) override
	{
		// A null direction is valid here and is kept only as hasDirection being false;
		// MetalSparks, by contrast, reads through its direction pointer.
		m_Sparks.push_back({*position, magnitude, trailLength, direction != nullptr});
	}

	void Dust(IRecipientFilter &, float, const Vector &position, const Vector &direction, float size,
		float speed) override
	{
		m_Dusts.push_back({position, direction, size, speed});
	}
	void MetalSparks(IRecipientFilter &, float, const Vector *position, const Vector *direction) override
	{
		m_MetalSparks.push_back({*position, *direction});
	}

	void Explosion(IRecipientFilter &, float, const Vector *position, int modelIndex, float scale, int frameRate,
		int flags, int radius, int magnitude, const Vector *, unsigned char material) override
	{
		m_Explosions.push_back({*position, modelIndex, scale, frameRate, flags, radius, magnitude, material});
	}
	void GlowSprite(IRecipientFilter &, float, const Vector *position, int modelIndex, float life, float size,
		int brightness) override
	{
		m_Glows.push_back({*position, modelIndex, life, size, brightness});
	}

	// The physics-prop temp entity: model, skin and flags.
	void PhysicsProp(IRecipientFilter &, float, int modelIndex, int skin, const Vector *, const QAngle *,
		const Vector *, int flags, int) override
	{
		m_PhysicsProps.push_back({modelIndex, skin, flags});
	}

	std::vector<SentEffect> Named(const char *name) const
	{
		// Matches the whole name, case included, and returns copies in call order, so the result
		// stays valid when later effects make m_Effects grow.
		std::vector<SentEffect> found;
		for (const SentEffect &effect : m_Effects)
		{
			if (effect.name == name)
				found.push_back(effect);
		}
		return found;
	}

	std::vector<SentEffect> m_Effects;
	std::vector<std::vector<int>> m_PhysicsProps;   // {model index, skin, flags} each
	std::vector<SentDecal> m_Decals;
	std::vector<int> m_Streams;
	std::vector<int> m_StreamColour;
	std::vector<std::pair<int, int>> m_PlayerDecals;
	std::vector<float> m_BubbleHeights;
	std::vector<int> m_BubbleCounts;
	// These describe the last trail alone; check that m_nTrails is above zero before relying on
	// them.
	Vector m_TrailFrom, m_TrailTo;
	float m_TrailLevel = 0.0f;
	int m_TrailCount = 0;
	int m_nTrails = 0;
	std::vector<SentSmoke> m_Smokes;
	std::vector<SentSparks> m_Sparks;
	std::vector<SentDust> m_Dusts;
	std::vector<std::pair<Vector, Vector>> m_MetalSparks;  // position, direction
	std::vector<SentExplosion> m_Explosions;
	std::vector<SentGlow> m_Glows;

private:
	// Held only to be put back, never deleted here, so the previous system must outlive this
	// object.
	ITempEntsSystem *m_pPrevious;
};
