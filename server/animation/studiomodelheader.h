// Reading a compiled studio model in place: the engine's model cache owns the
// data and the model information hands out its header. This is what the
// entity core reads of it: the model's sequences and their animation events
// (the model-sounds cache walks them). Models that include other models are
// read by their own (local) sequences.
#pragma once

#include "tier0/platform.h"

struct StudioHeader;
class IModelCache;

// One animation event of a sequence (80 bytes).
struct StudioEvent
{
	float m_flCycle;         // the cycle at which it fires
	int32 m_nEvent;          // event number
	int32 m_nType;           // type bits: 0x400 named by text, 0x10 a client-side event
	char m_szOptions[64];    // options text (not always terminated in the data)
	int32 m_nNameOffset;     // the event name, relative to this record
};
static_assert(sizeof(StudioEvent) == 80, "the model data's 80-byte event record");

// One sequence's description (212 bytes); the fields the entity core reads.
struct StudioSequenceDesc
{
	int32 m_nBaseOffset;
	int32 m_nLabelOffset;        // the sequence label, relative to this record
	int32 m_nActivityNameOffset;
	int32 m_nFlags;
	int32 m_nActivity;
	int32 m_nActivityWeight;
	int32 m_nEventCount;
	int32 m_nEventOffset;        // the StudioEvent records, relative to this record
	uint8 m_Rest[180];

	const char *Label() const { return reinterpret_cast<const char *>(this) + m_nLabelOffset; }
	const StudioEvent *EventAt(int index) const
	{
		return reinterpret_cast<const StudioEvent *>(reinterpret_cast<const uint8 *>(this) + m_nEventOffset) + index;
	}
};
static_assert(sizeof(StudioSequenceDesc) == 212, "the model data's 212-byte sequence record");

// Byte offsets of the header fields read here.
#define STUDIOHDR_LOCAL_SEQUENCE_COUNT 188
#define STUDIOHDR_LOCAL_SEQUENCE_OFFSET 192

class StudioModelHeader
{
public:
	StudioModelHeader(const StudioHeader *header, IModelCache *modelCache);

	bool HasHeader() const { return m_pHeader != nullptr; }
	const StudioHeader *Header() const { return m_pHeader; }
	// The model cache that included models would be looked up in.
	IModelCache *ModelCache() const { return m_pModelCache; }
	int SequenceCount() const;
	// The index is clamped into 0 .. count - 1 (a model without sequences
	// gives the record at local index 0).
	const StudioSequenceDesc &SequenceDescAt(int index) const;

private:
	int32 ReadHeaderInt(int offset) const;

	const StudioHeader *m_pHeader;
	IModelCache *m_pModelCache;
};

// Precaches the model (preloaded) and wraps its studio header; none when the
// engine has no model record or no studio header for it. The caller deletes
// the wrapper.
StudioModelHeader *PrepareModelForSoundCache(const char *modelPath);
