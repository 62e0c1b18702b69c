// The identifier of an entity created while a user command runs, so that the
// copy a predicting client made and the server's can be matched. One 32-bit
// value, 0 when unset; bit 0 acknowledged, bits 1-5 the player index (the
// player's entity index minus 1), bits 6-15 the command number modulo 1024,
// bits 16-27 a hash of where the entity was created, bits 28-31 an instance
// number.
//
// This holds the value and the field accessors the entity core reads; making
// identifiers (hashing, instance counting) comes with the player code.
#pragma once

#include "tier0/platform.h"

class CPredictableEntityId
{
public:
	CPredictableEntityId() : m_Value(0) {}

	void Clear() { m_Value = 0; }
	bool IsActive() const { return m_Value != 0; }

	void SetPlayerIndex(int index) { SetBits(1, 5, static_cast<uint32>(index)); }
	int PlayerIndex() const { return static_cast<int>(GetBits(1, 5)); }
	void SetCommandNumber(int number) { SetBits(6, 10, static_cast<uint32>(number)); }
	int CommandNumber() const { return static_cast<int>(GetBits(6, 10)); }
	int Hash() const { return static_cast<int>(GetBits(16, 12)); }
	void SetInstance(int number) { SetBits(28, 4, static_cast<uint32>(number)); }
	int Instance() const { return static_cast<int>(GetBits(28, 4)); }
	void SetAcknowledged(bool acknowledged) { SetBits(0, 1, acknowledged ? 1u : 0u); }
	bool IsAcknowledged() const { return GetBits(0, 1) != 0; }

	uint32 Raw() const { return m_Value; }
	void SetRaw(uint32 value) { m_Value = value; }

private:
	uint32 GetBits(int first, int count) const { return (m_Value >> first) & ((1u << count) - 1u); }
	void SetBits(int first, int count, uint32 value)
	{
		uint32 mask = ((1u << count) - 1u) << first;
		m_Value = (m_Value & ~mask) | ((value << first) & mask);
	}

	uint32 m_Value;
};
