// A test entity that takes prop data: every field behind
// IBreakableWithPropData, plus the order in which sections changed its bullet
// multiplier (each new value's whole part appended, held to the int range:
// the values come from the prop-data text).
#pragma once

#include <string>

#include "server/core/entity/baseentity.h"
#include "game_shared/physics/propdata.h"
#include "tier1/clamptoint.h"

// Keeps what the prop-data code sets through the interface and hands it back unchanged through the
// getters, so a test can check the outcome of a parse. The plain setters overwrite, so the last
// section applied wins, while interactions add up as bits and the bullet multiplier also leaves a
// trail in m_BulletHistory. The line-of-sight and walkable flags have setters but no getter here,
// so tests read those fields directly.
class CPropDataEntity : public CBaseEntity, public IBreakableWithPropData
{
public:
	CPropDataEntity() : CBaseEntity(false) {}

	void SetDmgModBullet(float value) override
	{
		// Compared before the store below, so repeating the current value adds nothing: from the
		// initial 1.0, the calls 1.0, 0.5, 0.5 and 2.0 leave "02". No separator is written between
		// values.
		if (value != m_flDmgModBullet)
			m_BulletHistory += std::to_string(ClampToInt(value));
		m_flDmgModBullet = value;
	}
	void SetDmgModClub(float value) override { m_flDmgModClub = value; }
	void SetDmgModExplosive(float value) override { m_flDmgModExplosive = value; }
	float GetDmgModBullet() override { return m_flDmgModBullet; }
	float GetDmgModClub() override { return m_flDmgModClub; }
	float GetDmgModExplosive() override { return m_flDmgModExplosive; }
	void SetExplodeRadius(float value) override { m_explodeRadius = value; }
	void SetExplodeDamage(float value) override { m_explodeDamage = value; }
	float GetExplodeRadius() override { return m_explodeRadius; }
	float GetExplodeDamage() override { return m_explodeDamage; }
	void SetPhysicsDamageTable(string_t name) override { m_iszPhysicsDamageTableName = name; }
	string_t GetPhysicsDamageTable() override { return m_iszPhysicsDamageTableName; }
	void SetBreakableModel(string_t name) override { m_iszBreakableModel = name; }
	string_t GetBreakableModel() override { return m_iszBreakableModel; }
	void SetBreakableSkin(int skin) override { m_iBreakableSkin = skin; }
	int GetBreakableSkin() override { return m_iBreakableSkin; }
	void SetBreakableCount(int count) override { m_iBreakableCount = count; }
	int GetBreakableCount() override { return m_iBreakableCount; }
	void SetMaxBreakableSize(int size) override { m_iMaxBreakableSize = size; }
	int GetMaxBreakableSize() override { return m_iMaxBreakableSize; }
	void SetPropDataBlocksLOS(bool blocks) override { m_iBlocksLOS = blocks; }
	void SetPropDataIsAIWalkable(bool walkable) override { m_iWalkable = walkable; }
	// The argument is a bit index, not a mask: 3 sets 8, and a later 0 makes the field 9. It must
	// be non-negative and below the width of int for the shift to be defined.
	void SetInteraction(int interaction) override { m_iInteractions |= 1 << interaction; }
	bool HasInteraction(int interaction) override { return (m_iInteractions & (1 << interaction)) != 0; }
	void SetPhysicsMode(int mode) override { m_iPhysicsMode = mode; }
	int GetPhysicsMode() override { return m_iPhysicsMode; }
	void SetMultiplayerBreakMode(int mode) override { m_mpBreakMode = mode; }
	int GetMultiplayerBreakMode() override { return m_mpBreakMode; }
	void SetBasePropData(string_t name) override { m_iszBasePropData = name; }
	string_t GetBasePropData() override { return m_iszBasePropData; }

	std::string m_BulletHistory;
	float m_flDmgModBullet = 1.0f;
	float m_flDmgModClub = 1.0f;
	float m_flDmgModExplosive = 1.0f;
	float m_explodeRadius = 0.0f;
	float m_explodeDamage = 0.0f;
	string_t m_iszPhysicsDamageTableName = nullptr;
	string_t m_iszBreakableModel = nullptr;
	int m_iBreakableSkin = 0;
	int m_iBreakableCount = 0;
	int m_iMaxBreakableSize = -5;
	// The bool setter can store only 0 or 1, so -1 tells a flag that was never set from one set to
	// false; m_iWalkable works the same way.
	int m_iBlocksLOS = -1;
	int m_iWalkable = -1;
	int m_iInteractions = 0;
	int m_iPhysicsMode = 0;
	int m_mpBreakMode = 0;
	string_t m_iszBasePropData = nullptr;
};
