// A temp-entity manager for tests that records what it is asked to do
// instead of spawning local temp entities. Constructing one points
// g_pTempEntityManager at it; destroying it puts back what was there.
// Every call is kept with its operation's name and its arguments: the
// vectors and angles in order in m_Vectors, the integers (model indices,
// counts, flags, types, handle values) in m_Ints, the floats in m_Floats.
// The spawning operations that answer an entity answer none.
#pragma once

#include <string>
#include <vector>

#include "client/effects/itempents.h"

// Each operation builds a Call, sorts its arguments by type into the lists and appends it to
// m_Calls, the one log all operations share. A test runs client code while the object lives, then
// reads m_Calls for the overall order or CallsOf for a single operation. Nothing is spawned, freed
// or played, so a record shows what was asked for and not what came of it. The global pointer is
// swapped in the constructor and put back in the destructor, so nested recorders must go in
// reverse order of their making.
class CRecordingTempEntityManager final : public ITempEnts
{
public:
	// Within a list the arguments keep their parameter order, but the order between lists is lost.
	// A new operation must push in parameter order too, since tests read arguments by index.
	struct Call
	{
		std::string m_Name;
		std::vector<Vector> m_Vectors;
		std::vector<int> m_Ints;
		std::vector<float> m_Floats;
		// Only the address is kept: it is not owned and may dangle once the object is gone, so
		// compare it and do not dereference it. It is the address as the parameter's own type, so
		// compare it with a pointer converted to that type.
		const void *m_pObject = nullptr; // the entity or model argument, if any
	};

	// The initialiser reads the old pointer before the body overwrites it. The other way round,
	// the recorder would save itself and the old manager would be lost.
	CRecordingTempEntityManager() : m_pPrevious(g_pTempEntityManager) { g_pTempEntityManager = this; }
	~CRecordingTempEntityManager() override { g_pTempEntityManager = m_pPrevious; }
	// A copy's destructor would also write g_pTempEntityManager, possibly while the first recorder
	// is still in use.
	CRecordingTempEntityManager(const CRecordingTempEntityManager &) = delete;
	CRecordingTempEntityManager &operator=(const CRecordingTempEntityManager &) = delete;

	// Grows until the test clears it. A later call may reallocate it, so do not hold references
	// into it while client code runs.
	std::vector<Call> m_Calls;
	// The calls of one operation, in order.
	std::vector<Call> CallsOf(const std::string &name) const
	{
		// The result holds copies, so it stays valid as more calls arrive. It is empty when the
		// operation was never asked for.
		std::vector<Call> found;
		for (const Call &call : m_Calls)
		{
			// The match is exact and case-sensitive. A misspelt name gives an empty result, not an
			// error.
			if (call.m_Name == name)
				found.push_back(call);
		}
		return found;
	}

	void StartUp() override
	{
		Call c;
		c.m_Name = "StartUp";
		m_Calls.push_back(c);
	}
	// Leaves m_Calls as it is, so records from before a shutdown can still be read after it.
	void ShutDown() override
	{
		Call c;
		c.m_Name = "ShutDown";
		m_Calls.push_back(c);
	}
	void LoadLevelAssets() override
	{
		Call c;
		c.m_Name = "LoadLevelAssets";
		m_Calls.push_back(c);
	}
	void ReleaseLevel() override
	{
		Call c;
		c.m_Name = "ReleaseLevel";
		m_Calls.push_back(c);
	}
	// Adds a record for each frame run, so fixed indices into m_Calls shift with the number of
	// frames. CallsOf avoids that.
	void RunFrame() override
	{
		Call c;
		c.m_Name = "RunFrame";
		m_Calls.push_back(c);
	}
	// Frees nothing and keeps the earlier records; a test sees the request by its place in
	// m_Calls.
	void FreeAll() override
	{
		Call c;
		c.m_Name = "FreeAll";
		m_Calls.push_back(c);
	}
	void SpawnBloodSprite(const Vector &origin, int red, int green, int blue, int alpha, int modelIndex, int secondModelIndex, float size) override
	{
		Call c;
		c.m_Name = "SpawnBloodSprite";
		c.m_Vectors.push_back(Vector(origin[0], origin[1], origin[2]));
		// The colour takes m_Ints[0] to [3], the two model indices [4] and [5].
		c.m_Ints.push_back(static_cast<int>(red));
		c.m_Ints.push_back(static_cast<int>(green));
		c.m_Ints.push_back(static_cast<int>(blue));
		c.m_Ints.push_back(static_cast<int>(alpha));
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		c.m_Ints.push_back(static_cast<int>(secondModelIndex));
		c.m_Floats.push_back(size);
		m_Calls.push_back(c);
	}
	void SpawnRicochetSprite(const Vector &position, const EngineModel *model, float duration, float scale) override
	{
		Call c;
		c.m_Name = "SpawnRicochetSprite";
		c.m_Vectors.push_back(Vector(position[0], position[1], position[2]));
		c.m_pObject = model;
		c.m_Floats.push_back(duration);
		c.m_Floats.push_back(scale);
		m_Calls.push_back(c);
	}
	void MuzzleFlashAt(const Vector &position, const QAngle &angles, int type, CBaseHandle entity, bool firstPerson) override
	{
		Call c;
		c.m_Name = "MuzzleFlashAt";
		c.m_Vectors.push_back(Vector(position[0], position[1], position[2]));
		// Angles go into the vector list component by component: QAngle(0, 90, 0) reads back as
		// Vector(0, 90, 0).
		c.m_Vectors.push_back(Vector(angles[0], angles[1], angles[2]));
		c.m_Ints.push_back(static_cast<int>(type));
		// The entity comes as a handle, so its integer value lands in m_Ints[1] and m_pObject
		// stays null.
		c.m_Ints.push_back(static_cast<int>(entity.ToInt()));
		c.m_Ints.push_back(static_cast<int>(firstPerson));
		m_Calls.push_back(c);
	}
	void MuzzleFlashOnAttachment(int type, CBaseHandle entity, int attachment, bool firstPerson) override
	{
		Call c;
		c.m_Name = "MuzzleFlashOnAttachment";
		c.m_Ints.push_back(static_cast<int>(type));
		c.m_Ints.push_back(static_cast<int>(entity.ToInt()));
		c.m_Ints.push_back(static_cast<int>(attachment));
		// A bool is stored as 0 or 1. It is m_Ints[3] here but m_Ints[2] in MuzzleFlashAt, which
		// has no attachment.
		c.m_Ints.push_back(static_cast<int>(firstPerson));
		m_Calls.push_back(c);
	}
	void EjectShell(const Vector &position, const QAngle &angles, const QAngle &gunAngles, int shellType) override
	{
		Call c;
		c.m_Name = "EjectShell";
		c.m_Vectors.push_back(Vector(position[0], position[1], position[2]));
		c.m_Vectors.push_back(Vector(angles[0], angles[1], angles[2]));
		c.m_Vectors.push_back(Vector(gunAngles[0], gunAngles[1], gunAngles[2]));
		c.m_Ints.push_back(static_cast<int>(shellType));
		m_Calls.push_back(c);
	}
	C_LocalTempEntity *SpawnModelTent(const EngineModel *model, const Vector &origin, const QAngle &angles,
		const Vector &velocity, float lifetime, int flags) override
	{
		Call c;
		c.m_Name = "SpawnModelTent";
		c.m_pObject = model;
		c.m_Vectors = {origin, Vector(angles[0], angles[1], angles[2]), velocity};
		c.m_Floats.push_back(lifetime);
		c.m_Ints.push_back(flags);
		m_Calls.push_back(c);
		// Null stands for no entity made, so the calling code must check the result before it uses
		// it.
		return nullptr;
	}
	C_LocalTempEntity *SpawnAnimatedSprite(const Vector &position, int spriteModelIndex, float frameRate) override
	{
		Call c;
		c.m_Name = "SpawnAnimatedSprite";
		c.m_Vectors.push_back(position);
		c.m_Ints.push_back(spriteModelIndex);
		c.m_Floats.push_back(frameRate);
		m_Calls.push_back(c);
		return nullptr;
	}
	C_LocalTempEntity *SpawnSpriteTent(const Vector &position, const Vector &direction, float scale, int modelIndex,
		int renderMode, int renderEffect, float alpha, float lifetime, int flags, const Vector &normal) override
	{
		Call c;
		c.m_Name = "SpawnSpriteTent";
		// The normal is the last parameter but the third vector, because the scalars between go to
		// the other lists.
		c.m_Vectors = {position, direction, normal};
		c.m_Floats = {scale, alpha, lifetime};
		c.m_Ints = {modelIndex, renderMode, renderEffect, flags};
		m_Calls.push_back(c);
		return nullptr;
	}
	void SpawnBreakPieces(const Vector &position, const QAngle &angles, const Vector &size, const Vector &direction, float randomness, float lifetime, int count, int modelIndex, unsigned char breakFlags) override
	{
		Call c;
		c.m_Name = "SpawnBreakPieces";
		c.m_Vectors.push_back(Vector(position[0], position[1], position[2]));
		c.m_Vectors.push_back(Vector(angles[0], angles[1], angles[2]));
		c.m_Vectors.push_back(Vector(size[0], size[1], size[2]));
		c.m_Vectors.push_back(Vector(direction[0], direction[1], direction[2]));
		c.m_Floats.push_back(randomness);
		c.m_Floats.push_back(lifetime);
		c.m_Ints.push_back(static_cast<int>(count));
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		// Widened from unsigned char, so a flag byte of 0x80 reads back as 128 and not as a
		// negative number.
		c.m_Ints.push_back(static_cast<int>(breakFlags));
		m_Calls.push_back(c);
	}
	void SpawnBubbleBox(const Vector &mins, const Vector &maxs, float height, int modelIndex, int count, float speed) override
	{
		Call c;
		c.m_Name = "SpawnBubbleBox";
		c.m_Vectors.push_back(Vector(mins[0], mins[1], mins[2]));
		c.m_Vectors.push_back(Vector(maxs[0], maxs[1], maxs[2]));
		// Height 64, model 5, count 10 and speed 8 give m_Floats {64, 8} and m_Ints {5, 10}.
		c.m_Floats.push_back(height);
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		c.m_Ints.push_back(static_cast<int>(count));
		c.m_Floats.push_back(speed);
		m_Calls.push_back(c);
	}
	// Laid out as in SpawnBubbleBox, with the two vectors being the ends of the line; m_Name tells
	// the two apart.
	void SpawnBubbleLine(const Vector &start, const Vector &end, float waterHeight, int modelIndex, int count, float speed) override
	{
		Call c;
		c.m_Name = "SpawnBubbleLine";
		c.m_Vectors.push_back(Vector(start[0], start[1], start[2]));
		c.m_Vectors.push_back(Vector(end[0], end[1], end[2]));
		c.m_Floats.push_back(waterHeight);
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		c.m_Ints.push_back(static_cast<int>(count));
		c.m_Floats.push_back(speed);
		m_Calls.push_back(c);
	}
	void StyleExplosionSprite(C_LocalTempEntity *entity, float scale, int explosionFlags) override
	{
		Call c;
		c.m_Name = "StyleExplosionSprite";
		// The entity is not touched, so null is recorded like any other address. An entity taken
		// from this recorder's own spawning calls shows up here as null.
		c.m_pObject = entity;
		c.m_Floats.push_back(scale);
		c.m_Ints.push_back(static_cast<int>(explosionFlags));
		m_Calls.push_back(c);
	}
	void SpawnFizz(const C_BaseEntity *entity, int modelIndex, int density, int current) override
	{
		Call c;
		c.m_Name = "SpawnFizz";
		c.m_pObject = entity;
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		c.m_Ints.push_back(static_cast<int>(density));
		c.m_Ints.push_back(static_cast<int>(current));
		m_Calls.push_back(c);
	}
	void StyleSmokeSprite(C_LocalTempEntity *entity, float scale) override
	{
		Call c;
		c.m_Name = "StyleSmokeSprite";
		c.m_pObject = entity;
		c.m_Floats.push_back(scale);
		m_Calls.push_back(c);
	}
	void AttachTentToPlayer(int playerIndex, int modelIndex, float heightOffset, float lifetime) override
	{
		Call c;
		c.m_Name = "AttachTentToPlayer";
		c.m_Ints.push_back(static_cast<int>(playerIndex));
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		c.m_Floats.push_back(heightOffset);
		c.m_Floats.push_back(lifetime);
		m_Calls.push_back(c);
	}
	// The AttachTentToPlayer records stay; match them to this call by the player index, m_Ints[0]
	// in both.
	void KillAttachedTents(int playerIndex) override
	{
		Call c;
		c.m_Name = "KillAttachedTents";
		c.m_Ints.push_back(static_cast<int>(playerIndex));
		m_Calls.push_back(c);
	}
	void SpawnSpriteSpray(const Vector &position, const Vector &direction, int modelIndex, int count, int speed, int spread) override
	{
		Call c;
		c.m_Name = "SpawnSpriteSpray";
		c.m_Vectors.push_back(Vector(position[0], position[1], position[2]));
		c.m_Vectors.push_back(Vector(direction[0], direction[1], direction[2]));
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		c.m_Ints.push_back(static_cast<int>(count));
		// Speed is an integer in this operation, so it is m_Ints[2]; the bubble operations keep
		// theirs in m_Floats.
		c.m_Ints.push_back(static_cast<int>(speed));
		c.m_Ints.push_back(static_cast<int>(spread));
		m_Calls.push_back(c);
	}
	void SpawnSpriteLine(const Vector &start, const Vector &end, int modelIndex, int count, float lifetime, float size, float amplitude, int renderAmount, float speed) override
	{
		Call c;
		c.m_Name = "SpawnSpriteLine";
		c.m_Vectors.push_back(Vector(start[0], start[1], start[2]));
		c.m_Vectors.push_back(Vector(end[0], end[1], end[2]));
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		c.m_Ints.push_back(static_cast<int>(count));
		c.m_Floats.push_back(lifetime);
		c.m_Floats.push_back(size);
		c.m_Floats.push_back(amplitude);
		// Stands between floats in the parameter list, yet becomes m_Ints[2], while the speed
		// after it is m_Floats[3].
		c.m_Ints.push_back(static_cast<int>(renderAmount));
		c.m_Floats.push_back(speed);
		m_Calls.push_back(c);
	}
	void SpawnFlareGlow(const Vector &position) override
	{
		Call c;
		c.m_Name = "SpawnFlareGlow";
		c.m_Vectors.push_back(Vector(position[0], position[1], position[2]));
		m_Calls.push_back(c);
	}
	void IgnoredRequest(int arg0, int arg1, int arg2, int arg3) override
	{
		Call c;
		c.m_Name = "IgnoredRequest";
		c.m_Ints.push_back(static_cast<int>(arg0));
		c.m_Ints.push_back(static_cast<int>(arg1));
		c.m_Ints.push_back(static_cast<int>(arg2));
		c.m_Ints.push_back(static_cast<int>(arg3));
		m_Calls.push_back(c);
	}
	void EjectCaliberShell(const Vector &position, const QAngle &angles, int speed, int caliberType, C_BasePlayer *owner) override
	{
		Call c;
		c.m_Name = "EjectCaliberShell";
		c.m_Vectors.push_back(Vector(position[0], position[1], position[2]));
		c.m_Vectors.push_back(Vector(angles[0], angles[1], angles[2]));
		c.m_Ints.push_back(static_cast<int>(speed));
		c.m_Ints.push_back(static_cast<int>(caliberType));
		c.m_pObject = owner;
		m_Calls.push_back(c);
	}
	void PlayBounceSound(C_LocalTempEntity *entity, float damping) override
	{
		Call c;
		c.m_Name = "PlayBounceSound";
		c.m_pObject = entity;
		c.m_Floats.push_back(damping);
		m_Calls.push_back(c);
	}
	void PhysicsProp(int modelIndex, int skin, const Vector &position, const QAngle &angles, const Vector &velocity, int flags, int effectFlags) override
	{
		Call c;
		c.m_Name = "PhysicsProp";
		c.m_Ints.push_back(static_cast<int>(modelIndex));
		c.m_Ints.push_back(static_cast<int>(skin));
		c.m_Vectors.push_back(Vector(position[0], position[1], position[2]));
		c.m_Vectors.push_back(Vector(angles[0], angles[1], angles[2]));
		c.m_Vectors.push_back(Vector(velocity[0], velocity[1], velocity[2]));
		// The vectors before it go to their own list, so flags is m_Ints[2] and effectFlags
		// m_Ints[3].
		c.m_Ints.push_back(static_cast<int>(flags));
		c.m_Ints.push_back(static_cast<int>(effectFlags));
		m_Calls.push_back(c);
	}
	void AttachViewFlashModel(int arg0, C_BaseEntity *entity, int arg2, int arg3) override
	{
		Call c;
		c.m_Name = "AttachViewFlashModel";
		c.m_Ints.push_back(static_cast<int>(arg0));
		// The entity leaves no gap in the integers: arg2 is m_Ints[1] and arg3 is m_Ints[2].
		c.m_pObject = entity;
		c.m_Ints.push_back(static_cast<int>(arg2));
		c.m_Ints.push_back(static_cast<int>(arg3));
		m_Calls.push_back(c);
	}

private:
	// Not owned, and no call is passed on to it. It may be null, which is then what the destructor
	// puts back.
	ITempEnts *m_pPrevious;
};
