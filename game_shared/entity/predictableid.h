// The identifier of an entity created while a user command runs, so that the
// copy a predicting client made and the server's can be matched. One 32-bit
// value, 0 when unset; bit 0 acknowledged, bits 1-5 the player index (the
// player's entity index minus 1), bits 6-15 the command number modulo 1024,
// bits 16-27 a hash of where the entity was created (class name, source
// module and line), bits 28-31 an instance number that counts identifiers of
// one creation place within one command (modulo 16).
//
// The instance numbers come from one library-wide table of at most 256
// creation places per command; it starts over when the command number
// changes and when ResetInstanceCounters runs (before every command). A
// 257th place within one command gets instance 0.
#pragma once

#include "tier0/platform.h"

class CPredictableEntityId
{
public:
	CPredictableEntityId() : m_Value(0) {}

	// Player and command fields take the low 5 and 10 bits of their
	// arguments (the acknowledged bit keeps its value); the hash is the low
	// 12 bits of ClassFileLineHash; the instance is the next instance of that
	// hash within the command, modulo 16.
	void Init(int playerIndex, int commandNumber, const char *className, const char *moduleName, int line);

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

	uint32 GetRaw() const { return m_Value; }
	void SetRaw(uint32 value) { m_Value = value; }

	// The same object, or equal player, command, hash and instance (the
	// acknowledged bit is ignored).
	bool Matches(const CPredictableEntityId &other) const
	{
		return this == &other || (m_Value & ~1u) == (other.m_Value & ~1u);
	}
	bool Differs(const CPredictableEntityId &other) const { return !Matches(other); }

	// "pl(%i) cmd(%i) hash(%i) inst(%i) ack(%s)", in one shared buffer of
	// 128 characters that the next call overwrites.
	const char *Describe() const;

	// Empties the library-wide instance table (command -1).
	static void ResetInstanceCounters();

private:
	uint32 GetBits(int first, int count) const { return (m_Value >> first) & ((1u << count) - 1u); }
	void SetBits(int first, int count, uint32 value)
	{
		uint32 mask = ((1u << count) - 1u) << first;
		m_Value = (m_Value & ~mask) | ((value << first) & mask);
	}

	uint32 m_Value;
};

// CRC-32 over the class name and the module name, each lower-cased within a
// 512-byte buffer (longer names are cut at 511 characters), then the line
// number's 4 bytes.
uint32 ClassFileLineHash(const char *className, const char *moduleName, int line);
// The instance number of the hash within the command: counts from 0 per
// hash; a new command number empties the table first; with all 256 entries
// in use an unknown hash answers 0.
int NextPredictionInstance(int commandNumber, int hash);
