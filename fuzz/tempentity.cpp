// Temp-entity bits through the host's decoder against every temp entity's
// send table, as a client would receive them: the first byte picks the
// table, the rest are the bits. Whatever the bits, decoding ends within the
// bits given and the values it keeps are bounded; a record encoded from the
// same table decodes whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/serverclass.h"
#include "host/net/tempentcodec.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/tedecals.h"
#include "server/effects/tempentity.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

namespace
{
std::vector<CBaseTempEntity *> TempEntities()
{
	std::vector<CBaseTempEntity *> kinds;
	for (CBaseTempEntity *entity = CBaseTempEntity::ListHead(); entity; entity = entity->NextInList())
	{
		if (entity->GetNetworkClass() && entity->GetNetworkClass()->GetTable())
			kinds.push_back(entity);
	}
	return kinds;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const std::vector<CBaseTempEntity *> kinds = TempEntities();
	if (size < 1 || size > 4096 || kinds.empty())
		return 0;
	SpewOutputFunc(QuietSpew);
	CBaseTempEntity *kind = kinds[data[0] % kinds.size()];
	const SendPropTable *table = kind->GetNetworkClass()->GetTable();

	CBitReader reader(data + 1, static_cast<int>(size - 1));
	TempEntityCodec::Fields fields;
	TempEntityCodec::Decode(table, reader, fields);
	if (fields.size() > static_cast<size_t>(TempEntityCodec::MAX_FIELDS) || reader.m_iCurBit > static_cast<int>((size - 1) * 8))
		abort();

	uint8 bytes[2048];
	CBitWriter writer(bytes, sizeof(bytes));
	if (!TempEntityCodec::Encode(table, kind, -1, writer))
		abort();
	CBitReader again(bytes, sizeof(bytes), writer.m_iCurBit);
	TempEntityCodec::Fields decoded;
	if (!TempEntityCodec::Decode(table, again, decoded) || again.m_iCurBit != writer.m_iCurBit)
		abort();
	SpewOutputFunc(nullptr);
	return 0;
}
