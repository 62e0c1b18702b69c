// Ropes of a model's "Cables" key values: one rope a block, hung between two
// attachments of the entity. The rope entities are not built yet: each
// request is recorded (the newest 256) with what the block asks for, and no
// rope is answered. Engine thread only.
#pragma once

#include <string>
#include <vector>

class C_BaseAnimating;
class C_BaseEntity;
class KeyValues;

struct RecordedCableRope
{
	int m_hEntity;               // the entity handle's value
	std::string m_Block;         // the block's name
	int m_nStartAttachment;      // "StartAttachment" as the entity's attachment number
	int m_nEndAttachment;        // "EndAttachment" likewise
	int m_nSegments;             // "NumSegments", 0 when missing
	std::string m_Material;      // "Material", empty when missing
	float m_flWidth;             // "Width", 0.5 when missing
};

// The rope one block of the entity's "Cables" key values describes; none
// until rope entities exist (the request is recorded).
C_BaseEntity *SpawnRopeFromCableKeys(C_BaseAnimating *entity, KeyValues *block);

const std::vector<RecordedCableRope> &RecordedCableRopes();
void ClearRecordedCableRopes();
