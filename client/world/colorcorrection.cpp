/*
 * Receives two kinds of entity and turns their state into weights for colour lookups. The receive
 * tables write network values straight into the entities' fields; the creation update then
 * registers the named lookup and keeps its handle, and each later think sets a weight on that
 * handle. Registration also schedules the thinks, so it comes before any weight is set. One entity
 * derives its weight from the player's distance, the other passes the received weight on
 * unchanged.
 */
#include "client/world/colorcorrection.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "client/core/clientthinklist.h"
#include "client/core/clientutil.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/player/baseplayer.h"
#include "engine/icolorcorrection.h"
#include "game/clientclass.h"
#include "tier1/appsystems.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define CC_OFFSET(field) static_cast<int>(offsetof(C_ColorCorrection, field))
#define CCV_OFFSET(field) static_cast<int>(offsetof(C_ColorCorrectionVolume, field))

// The property names are the server's (what the wire carries).
ReceiveProp s_ColorCorrectionProps[8];
ReceivePropTable s_ColorCorrectionTable;
ReceiveProp s_VolumeProps[4];
ReceivePropTable s_VolumeTable;

struct ColorCorrectionTables
{
	ColorCorrectionTables()
	{
		ReceiveProp *p = s_ColorCorrectionProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropVector(p[n++], "m_vecOrigin", CC_OFFSET(m_vecOrigin), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropFloatDefault(p[n++], "m_MinFalloff", CC_OFFSET(m_minFalloff), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MaxFalloff", CC_OFFSET(m_maxFalloff), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MaxWeight", CC_OFFSET(m_maxWeight), 4);
		MakeReceivePropString(p[n++], "m_netlookupFilename", CC_OFFSET(m_netLookupFilename),
			COLOR_CORRECTION_FILENAME_LENGTH);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEnabled", CC_OFFSET(m_bEnabled));
		// Setup starts at the second entry, so the placeholder at index 0 stays out of the table:
		// 8 entries are filled and 7 handed over. A new property needs a larger array as well.
		s_ColorCorrectionTable.Setup(p + 1, n - 1, "DT_ColorCorrection");

		p = s_VolumeProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_Weight", CCV_OFFSET(m_Weight), 4);
		MakeReceivePropString(p[n++], "m_lookupFilename", CCV_OFFSET(m_lookupFilename),
			COLOR_CORRECTION_FILENAME_LENGTH);
		s_VolumeTable.Setup(p + 1, n - 1, "DT_ColorCorrectionVolume");
	}
} s_ColorCorrectionTables;

CClientClassRecord s_ColorCorrectionClass("CColorCorrection", CreateNetworkedEntityOf<C_ColorCorrection>, nullptr,
	&s_ColorCorrectionTable);
CClientClassRecord s_VolumeClass("CColorCorrectionVolume", CreateNetworkedEntityOf<C_ColorCorrectionVolume>,
	nullptr, &s_VolumeTable);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ColorCorrection, s_ColorCorrectionClass, s_ColorCorrectionTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_ColorCorrectionVolume, s_VolumeClass, s_VolumeTable)

BEGIN_PREDICTION_DESC(C_ColorCorrectionVolume)
	DEFINE_PRED_FIELD(m_Weight, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

int RegisterColorCorrectionLookup(C_BaseEntity *entity, const char *fileName)
{
	entity->ScheduleClientThink(CLIENT_THINK_ALWAYS);
	// The received buffer always ends in a terminator; copied to be sure.
	char name[COLOR_CORRECTION_FILENAME_LENGTH];
	// strncpy adds no terminator when it cuts a name off at 259 characters, so the last byte is
	// set by hand.
	std::strncpy(name, fileName, sizeof(name) - 1);
	name[sizeof(name) - 1] = '\0';
	const int handle = g_pColorCorrection->AddLookup(name);
	g_pColorCorrection->LockLookup(handle);
	g_pColorCorrection->LoadLookup(handle, name);
	g_pColorCorrection->UnlockLookup(handle);
	return handle;
}

void C_ColorCorrection::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// If the system is absent on the creation update, the handle stays -1 and later updates do not
	// try again.
	if (updateType == DATA_UPDATE_CREATED && g_pColorCorrection)
		m_hLookup = RegisterColorCorrectionLookup(this, m_netLookupFilename);
}

// With falloff 100 to 300 and a maximum weight of 0.8, distance 150 gives f = 0.25 and a weight of
// 0.6. Distance 50 gives f = -0.25, clamped to 0, so the full 0.8; distance 400 gives 1.5, clamped
// to 1, so 0.
float C_ColorCorrection::WeightAtDistance(float distance) const
{
	const float span = m_maxFalloff - m_minFalloff;
	// Equal distances: full weight up to them, none beyond.
	float f = span != 0.0f ? (distance - m_minFalloff) / span : (distance > m_maxFalloff ? 1.0f : 0.0f);
	f = std::clamp(f, 0.0f, 1.0f);
	return m_maxWeight * (1.0f - f);
}

void C_ColorCorrection::RunClientThink()
{
	if (!g_pColorCorrection)
		return;
	if (!m_bEnabled)
	{
		g_pColorCorrection->SetLookupWeight(m_hLookup, 0.0f);
		return;
	}
	C_BasePlayer *player = GetClientPlayerByIndex(1);
	// Until the player exists, the think ends without setting a weight.
	if (!player)
		return;
	const float distance = (player->GetAbsoluteOrigin() - m_vecOrigin).Length();
	g_pColorCorrection->SetLookupWeight(m_hLookup, WeightAtDistance(distance));
	C_BaseEntity::RunClientThink();
}

void C_ColorCorrectionVolume::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED && g_pColorCorrection)
		m_hLookup = RegisterColorCorrectionLookup(this, m_lookupFilename);
}

void C_ColorCorrectionVolume::RunClientThink()
{
	// The handle belongs to the lookup named at creation, while the weight follows whatever value
	// the entity holds now.
	if (g_pColorCorrection)
		g_pColorCorrection->SetLookupWeight(m_hLookup, m_Weight);
}
