// The player's send tables: the properties the clients' receive tables name,
// in order, and the local data only for the player's own client.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/edict.h"
#include "entitytest.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/engineinterfaces.h"
#include "testgamerules.h"
#include "server/core/net/sendtable.h"
#include "server/player/baseplayer.h"

namespace
{
// A property without a name gives an empty string, so the list keeps one entry for each property
// and its positions match the table's.
std::vector<std::string> Names(const SendPropTable &table)
{
	std::vector<std::string> out;
	for (int i = 0; i < table.m_nProps; ++i)
		out.push_back(table.m_pProps[i].m_pszName ? table.m_pProps[i].m_pszName : "");
	return out;
}

TEST(PlayerSendTables, PropertiesInWireOrder)
{
	// The repeated m_hViewModel is intended: the table has two entries of that name in a row, and
	// dropping one would shift everything after it.
	const std::vector<std::string> basePlayer = {"baseclass", "pl", "m_hVehicle", "m_hUseEntity", "m_iHealth",
		"m_lifeState", "m_flMaxspeed", "m_fFlags", "m_iObserverMode", "m_hObserverTarget", "m_hViewModel",
		"m_hViewModel", "m_szLastPlaceName", "localdata"};
	EXPECT_EQ(Names(DT_BasePlayer), basePlayer);
	// For the two long tables the count stands in for a full list, so a property added or removed
	// shows here, while a change of order does not.
	EXPECT_EQ(DT_LocalPlayerExclusive.m_nProps, 23);
	EXPECT_EQ(DT_Local.m_nProps, 55);
	EXPECT_EQ(Names(DT_Local).back(), "m_audio.ent");
	EXPECT_EQ(Names(DT_PlayerState), std::vector<std::string>{"deadflag"});
}

TEST(PlayerSendTables, OnlyTheLowNineFlagBitsGoOut)
{
	const SendProp *flags = nullptr;
	for (int i = 0; i < DT_BasePlayer.m_nProps; ++i)
		if (std::string(DT_BasePlayer.m_pProps[i].m_pszName) == "m_fFlags")
			flags = &DT_BasePlayer.m_pProps[i];
	ASSERT_NE(flags, nullptr);
	// The nine low bits are 0x1FF. 0x10000 lies above them and must vanish, while 0x2 lies within
	// them and must stay.
	const int32 value = 0x10000 | 0x2;
	SendProxyValue out = {};
	flags->m_pfnValueProxy(flags, nullptr, &value, &out, 0, 0);
	EXPECT_EQ(out.m_Int, 0x2);
}

// The local table (tick base, velocity ...) goes to the player's own client
// only: for every other client the table proxy leaves no recipient.
class PlayerNetworkTest : public EntityTest<>
{
};

TEST_F(PlayerNetworkTest, LocalDataReachesOnlyTheOwnClient)
{
	const SendProp *local = nullptr;
	for (int i = 0; i < DT_BasePlayer.m_nProps; ++i)
		if (std::string(DT_BasePlayer.m_pProps[i].m_pszName) == "localdata")
			local = &DT_BasePlayer.m_pProps[i];
	ASSERT_NE(local, nullptr);
	m_Context.ReserveEdict(3);
	CBasePlayer *player = Make<CBasePlayer>("player");
	ASSERT_EQ(player->EntityIndex(), 3);
	SendProxyRecipients recipients;
	// Starting with every recipient set means that the proxy itself has to take the others out.
	recipients.SetAllRecipients();
	EXPECT_NE(local->m_pfnTableProxy(local, player, player, &recipients, 3), nullptr);
	// Recipients are numbered from 0 and player entities from 1, so the player with entity index 3
	// is client 2.
	for (int client = 0; client < 256; ++client)
		EXPECT_EQ(recipients.IsRecipient(client), client == 2) << client;
}

// What the player reports changed this frame: the offsets listed for its
// edict, and whether the whole entity is marked.
class PlayerChangeNoticeTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_pPlayer->StoreHealth(100);
		m_pPlayer->StoreTakeDamageMode(2);
		m_pEdict = m_pPlayer->GetEdict();
		ASSERT_NE(m_pEdict, nullptr);
		// Making the player and setting its health may already have noted changes. A new frame and
		// cleared flags leave only what the test itself causes.
		m_Engine.BeginFrame();
		m_pEdict->m_fStateFlags &= ~(FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
	}
	std::vector<int> Listed()
	{
		std::vector<int> offsets;
		const CEdictChangeRef *ref = m_Engine.GetEdictChangeInfo(m_pEdict);
		// A serial number that differs from the shared one means that the entry was not made in
		// the present frame, so its index must not be used and nothing counts as listed.
		if (ref->m_iChangeInfoSerialNumber != g_pSharedChangeInfo->m_iSerialNumber)
			return offsets;
		const CEdictChangeInfo &info = g_pSharedChangeInfo->m_ChangeInfos[ref->m_iChangeInfo];
		offsets.assign(info.m_ChangeOffsets, info.m_ChangeOffsets + info.m_nChangeOffsets);
		return offsets;
	}
	// The distance in bytes is counted from the start of the player, also for a field nested in
	// m_Local, because the listed offsets are relative to the entity.
	int OffsetOf(const void *field) const
	{
		return static_cast<int>(static_cast<const char *>(field) - reinterpret_cast<const char *>(m_pPlayer));
	}
	bool FullyChanged() const { return (m_pEdict->m_fStateFlags & FL_FULL_EDICT_CHANGED) != 0; }

	CTestGameRules m_Rules;
	CBasePlayer *m_pPlayer = nullptr;
	ServerEdict *m_pEdict = nullptr;
};

TEST_F(PlayerChangeNoticeTest, DamageNotesTheHealthWithoutACommandRun)
{
	CBaseEntity *attacker = Make("info_target");
	m_pPlayer->TakeDamage(CTakeDamageInfo(attacker, attacker, 10.0f, DMG_BULLET));
	ASSERT_EQ(m_pPlayer->m_iHealth, 90);
	const std::vector<int> listed = Listed();
	// The health's offset is looked for among the others, since damage also notes more, such as
	// the view punch.
	EXPECT_NE(std::find(listed.begin(), listed.end(), OffsetOf(&m_pPlayer->m_iHealth)), listed.end());
	EXPECT_TRUE(m_pEdict->m_fStateFlags & FL_EDICT_CHANGED) << "the snapshot packs the player this tick";
	EXPECT_FALSE(FullyChanged());
}

TEST_F(PlayerChangeNoticeTest, AFieldOfViewAloneMarksOnlyThatProperty)
{
	ASSERT_TRUE(m_pPlayer->SetFieldOfView(m_pPlayer, 45, 0.0f));
	// The whole list is compared here, so a second field noted along with the zoom would fail the
	// test.
	EXPECT_EQ(Listed(), std::vector<int>{OffsetOf(&m_pPlayer->m_Local.m_iFOV)});
	EXPECT_FALSE(FullyChanged());
	// The same value again notes nothing more.
	ASSERT_TRUE(m_pPlayer->SetFieldOfView(m_pPlayer, 45, 0.0f));
	EXPECT_EQ(Listed().size(), 1u);
}

// What changes the player's own data between commands (damage, an item, a
// map's input, the level's fog) notes exactly that field, so the snapshot
// of that tick carries it to the client.
TEST_F(PlayerChangeNoticeTest, LocalDataChangedWithoutACommandIsNotedField)
{
	CBaseEntity *attacker = Make("info_target");
	CPlayerLocalData &local = m_pPlayer->m_Local;
	// Each row holds an action and the field it must note. The actions are stored as functions so
	// that each runs only after the loop has cleared the notes of the one before. The record rows
	// call the notice directly with a field's address, which tests how that address becomes an
	// offset in the player.
	const struct
	{
		const char *what;
		std::function<void()> change;
		const void *field;
	} cases[] = {
		{"damage kicks the view", [&] { m_pPlayer->TakeDamage(CTakeDamageInfo(attacker, attacker, 5.0f, DMG_BULLET)); },
			&local.m_vecPunchAngle},
		{"the suit is put on", [&] { m_pPlayer->PutOnSuit(); }, &local.m_bWearingSuit},
		{"the view model is hidden", [&] { m_pPlayer->ShowViewModel(false); }, &local.m_bDrawViewmodel},
		{"the crosshair is hidden", [&] { m_pPlayer->ShowCrosshair(false); }, &local.m_iHideHUD},
		{"a map's speed input", [&] { m_pPlayer->SetLaggedMovement(0.5f); }, &m_pPlayer->m_flLaggedMovementValue},
		{"the fog record's notice", [&] { local.m_fog.NetworkStateChanged(&local.m_fog.start); }, &local.m_fog.start},
		{"the sky record's notice", [&] { local.m_skybox3d.NetworkStateChanged(&local.m_skybox3d.area); },
			&local.m_skybox3d.area},
		{"the soundscape record's notice", [&] { local.m_audio.NetworkStateChanged(&local.m_audio.localBits); },
			&local.m_audio.localBits},
	};
	for (const auto &c : cases)
	{
		// Without a new frame the offsets of earlier rows would still be listed, and a row could
		// pass on another's change.
		m_Engine.BeginFrame();
		m_pEdict->m_fStateFlags &= ~(FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
		c.change();
		const std::vector<int> listed = Listed();
		EXPECT_NE(std::find(listed.begin(), listed.end(), OffsetOf(c.field)), listed.end()) << c.what;
		EXPECT_TRUE(m_pEdict->m_fStateFlags & FL_EDICT_CHANGED) << c.what;
		// One noted field must not mark the whole entity, or the list of offsets would no longer
		// narrow down what is sent.
		EXPECT_FALSE(FullyChanged()) << c.what;
	}
	// The local data's whole-record notice marks the whole player.
	m_pEdict->m_fStateFlags &= ~(FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
	// Called without an address, the notice cannot say which field changed, so the whole player is
	// marked.
	local.m_fog.NetworkStateChanged();
	EXPECT_TRUE(FullyChanged());
}

TEST_F(PlayerChangeNoticeTest, NoticesWithoutAFieldMarkTheWholePlayer)
{
	// HealthChanged passes no field, unlike the damage path above, which lists the health's offset
	// and leaves the full mark unset.
	m_pPlayer->HealthChanged();
	EXPECT_TRUE(FullyChanged());
}
} // namespace
