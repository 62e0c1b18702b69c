/*
 * Builds the receive table of the fire-bullets event during static initialization and binds it to
 * the one static receiver. PostDataUpdate then turns the values held in that receiver into a
 * single FX_FireBullets call, so the fields must be filled before it runs.
 */
#include "client/game/tefirebullets.h"

#include <cstddef>

#include "client/core/receivetable.h"
#include "client/effects/tetable.h"
#include "engine/edict.h"
#include "game/clientclass.h"
#include "game_shared/player/firebullets.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define TE_FIRE_BULLETS_OFFSET(field) static_cast<int>(offsetof(C_TEFireBullets, field))

ReceiveProp s_Props[10];
ReceivePropTable s_Table;

struct FireBulletsTable
{
	FireBulletsTable()
	{
		ReceiveProp *p = s_Props;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		n = AddTempEntityFields(s_Props, n, {TE_PROPS_FIREBULLETS(TE_RECEIVE_PROP, C_TEFireBullets)});
		// Index 0 is the placeholder, so the table starts at p + 1 and n - 1 leaves it out of the
		// count.
		s_Table.Setup(p + 1, n - 1, "DT_TEFireBullets");
	}
} s_FireBulletsTable;
} // namespace

C_TEFireBullets g_TEFireBullets;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEFireBullets, "CTEFireBullets", g_TEFireBullets, &s_Table)

ReceivePropTable *C_TEFireBullets::GetReceiveTable()
{
	return &s_Table;
}

void C_TEFireBullets::PostDataUpdate(int /*updateType*/)
{
	// Only pitch and yaw are received.
	m_vecAngles.z = 0.0f;
	// The shooter's entity index; a player number no entity index can hold
	// names none (index 0, the world).
	const int shooter = m_iPlayer >= 0 && m_iPlayer < MAX_EDICTS - 1 ? m_iPlayer + 1 : 0;
	FX_FireBullets(shooter, m_vecOrigin, m_vecAngles, m_iWeaponID, m_iMode, m_iSeed, m_flSpread, m_bTracer);
}
