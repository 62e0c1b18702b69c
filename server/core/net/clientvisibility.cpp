// CServerGameClients::ClientSetupVisibility: the engine asks for a client's
// potentially visible set and area-portal state before each update.
#include "server/core/net/clientvisibility.h"

#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/util/checkclient.h"
#include "server/mapents/areaportal.h"
#include "server/mapents/pointcamera.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/utlvector.h"

// Zeroed, so an entry that no code has installed is null; each caller tests its entry before the
// call.
PlayerVisibilityServices g_PlayerVisibilityServices = {};

namespace
{
// Hands a batch of portal states to the engine and empties it.
void FlushPortalStates(int *numbers, int *open, int &count)
{
	if (count > 0)
		engine->SetAreaPortalStates(numbers, open, count);
	// count is a reference to the caller's counter, so this makes the loop fill the arrays from
	// slot 0 again.
	count = 0;
}
} // namespace

// The set is reset before anything is added to it. Without a player, the portals are still judged,
// from the world origin with a distance factor of 1, and their states still reach the engine; only
// the area bits go nowhere.
void CServerGameClients::ClientSetupVisibility(ServerEdict *viewEntity, ServerEdict *client, uint8 *visibleSet,
	int size)
{
	engine->ResetPVS(visibleSet, size);

	CBaseEntity *view = viewEntity ? EntityFromEdict(viewEntity) : nullptr;
	if (view)
		engine->AddOriginToPVS(view->GetEyePoint());

	Vector viewOrigin(0.0f, 0.0f, 0.0f);
	float distanceFactor = 1.0f;
	CBasePlayer *player = client ? ToBasePlayer(EntityFromEdict(client)) : nullptr;
	if (player)
	{
		viewOrigin = player->GetEyePoint();
		if (g_PlayerVisibilityServices.m_pfnSetupVisibility)
			g_PlayerVisibilityServices.m_pfnSetupVisibility(player, view, visibleSet, size);
		UTIL_SetClientExtraVisibleSet(client, visibleSet, size);
		// The in-world screens this client can see show their cameras.
		PointCameraSetupVisibility(player, engine->GetArea(viewOrigin), visibleSet, size);
		if (g_PlayerVisibilityServices.m_pfnFOVDistanceFactor)
			distanceFactor = g_PlayerVisibilityServices.m_pfnFOVDistanceFactor(player);
	}

	uint8 portalBits[AREA_PORTAL_BITS_BYTES];
	memset(portalBits, 0, sizeof(portalBits));
	// 600 portals lead to one call with 512 states from inside the loop and a last one with 88
	// after it.
	int numbers[AREA_PORTAL_STATE_BATCH];
	int open[AREA_PORTAL_STATE_BATCH];
	int batched = 0;
	for (unsigned short i = g_AreaPortals.Head(); i != AreaPortalList::InvalidIndex(); i = g_AreaPortals.Next(i))
	{
		CFuncAreaPortalBase *portal = g_AreaPortals[i];
		bool openOnClient = true;
		const bool isOpen = portal->UpdateVisibility(viewOrigin, distanceFactor, openOnClient);
		const int number = portal->m_portalNumber;
		// Stored before the number is checked, so a portal that gets no area bit still has its
		// state sent.
		numbers[batched] = number;
		open[batched] = isOpen ? 1 : 0;
		if (++batched == AREA_PORTAL_STATE_BATCH)
			FlushPortalStates(numbers, open, batched);

		// A portal of version 0 is open for the client whatever UpdateVisibility reported; the
		// state already batched is not changed by this.
		if (portal->m_iPortalVersion == 0)
			openOnClient = true;
		if (!openOnClient || number < 0)
			continue;
		if (number >= MAX_AREA_PORTAL_BITS)
		{
			// Not a stop: the portal simply gets no bit.
			Warning("ClientSetupVisibility: portal number (%d) too large\n", number);
			continue;
		}
		// Byte number / 8, bit number % 8: portal 19 sets bit 3 of byte 2, and portal 191, the
		// highest, bit 7 of byte 23.
		portalBits[number >> 3] |= static_cast<uint8>(1u << (number & 7));
	}
	// Sends the partly filled last batch; after an exact multiple of the batch size the count is 0
	// and no call is made.
	FlushPortalStates(numbers, open, batched);

	if (player && g_PlayerVisibilityServices.m_pfnUpdateAreaBits)
		g_PlayerVisibilityServices.m_pfnUpdateAreaBits(player, portalBits);
}

int TransmitRecipientSkyBoxArea(CBaseEntity *recipient)
{
	CBasePlayer *player = ToBasePlayer(recipient);
	if (!player)
		return -1;
	return player->m_Local.m_skybox3d.area;
}

bool TransmitRecipientIsBroadcastRelay(CBaseEntity *recipient)
{
	CBasePlayer *player = ToBasePlayer(recipient);
	return player && player->GetPlayerState()->hltv;
}
