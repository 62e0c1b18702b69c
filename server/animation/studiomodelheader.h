// Reading a compiled studio model in place: the engine's model cache owns the
// data and the model information hands out its header. This is what the
// entity core reads of it: the model's sequences and their animation events
// (the model-sounds cache walks them). Models that include other models are
// read by their own (local) sequences.
#pragma once

#include "engine/studio.h"
#include "tier0/platform.h"

class IModelCache;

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
