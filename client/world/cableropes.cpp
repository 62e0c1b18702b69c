/*
 * Each request reads its block into a record at the end of one list shared by the three public
 * functions, so callers see the outcome through that list and not through the return value, which
 * is null on every path.
 */
#include "client/world/cableropes.h"

#include "client/animation/baseanimating.h"
#include "tier1/keyvalues.h"

namespace
{
constexpr size_t kMaxRecorded = 256;

std::vector<RecordedCableRope> &Recorded()
{
	static std::vector<RecordedCableRope> s_Recorded;
	return s_Recorded;
}
} // namespace

C_BaseEntity *SpawnRopeFromCableKeys(C_BaseAnimating *entity, KeyValues *block)
{
	if (!entity || !block)
		return nullptr;
	RecordedCableRope rope;
	rope.m_hEntity = static_cast<int>(entity->GetEntityHandle().ToInt());
	rope.m_Block = block->GetKeyNameText();
	rope.m_nSegments = block->ReadInt("NumSegments", 0);
	rope.m_Material = block->ReadString("Material", "");
	rope.m_flWidth = block->ReadFloat("Width", 0.5f);
	rope.m_nStartAttachment = entity->FindAttachment(block->ReadString("StartAttachment", ""));
	rope.m_nEndAttachment = entity->FindAttachment(block->ReadString("EndAttachment", ""));
	std::vector<RecordedCableRope> &recorded = Recorded();
	// The oldest record sits at the front; dropping it before the push keeps the list at 256 or
	// fewer, oldest first.
	if (recorded.size() >= kMaxRecorded)
		recorded.erase(recorded.begin());
	recorded.push_back(rope);
	return nullptr;
}

const std::vector<RecordedCableRope> &RecordedCableRopes()
{
	return Recorded();
}

void ClearRecordedCableRopes()
{
	Recorded().clear();
}
