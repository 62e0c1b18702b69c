/*
 * Reads a studio model's local sequence table in place, by byte offsets from the start of its
 * header. The wrapper copies nothing and keeps only the two pointers it is given.
 */
#include "server/animation/studiomodelheader.h"

#include <cstring>

#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "server/core/engineinterfaces.h"

StudioModelHeader::StudioModelHeader(const StudioHeader *header, IModelCache *modelCache)
	: m_pHeader(header), m_pModelCache(modelCache)
{
}

int32 StudioModelHeader::ReadHeaderInt(int offset) const
{
	// Copied byte by byte, so the offset needs no particular alignment.
	int32 value;
	memcpy(&value, reinterpret_cast<const uint8 *>(m_pHeader) + offset, sizeof(value));
	return value;
}

int StudioModelHeader::SequenceCount() const
{
	return m_pHeader ? ReadHeaderInt(STUDIOHDR_LOCAL_SEQUENCE_COUNT) : 0;
}

const StudioSequenceDesc &StudioModelHeader::SequenceDescAt(int index) const
{
	// The upper clamp has to come first: with a count of 0 it turns index 0 into -1, which the
	// lower clamp lifts back to 0.
	const int count = SequenceCount();
	if (index >= count)
		index = count - 1;
	if (index < 0)
		index = 0;
	const uint8 *records = reinterpret_cast<const uint8 *>(m_pHeader) + ReadHeaderInt(STUDIOHDR_LOCAL_SEQUENCE_OFFSET);
	return reinterpret_cast<const StudioSequenceDesc *>(records)[index];
}

StudioModelHeader *PrepareModelForSoundCache(const char *modelPath)
{
	if (!engine || !modelinfo)
		return nullptr;
	const int index = engine->PrecacheModel(modelPath, true);
	const EngineModel *model = index >= 0 ? modelinfo->GetModel(index) : nullptr;
	if (!model)
		return nullptr;
	const StudioHeader *header = modelinfo->GetStudiomodel(model);
	if (!header)
		return nullptr;
	return new StudioModelHeader(header, mdlcache);
}
