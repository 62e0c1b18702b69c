// Closed captions in the real libraries on the host: "closecaption" is the
// client library's switch; set on the console, it lets the server send the
// one player of a one-slot game one "CloseCaption" user message for each
// captioned sound, in the sound's tick. In test_room alice opens room_door,
// which plays three script sounds (its start, move and arrival).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/enginehost.h"
#include "serverhost.h"

namespace
{
class Captions : public ServerHostTest
{
protected:
	// The door opened with the switch at the value; the journal's sound
	// starts and captions (empty when the host did not start).
	void OpenDoor(const char *closeCaption)
	{
		StartHost("zyrcaptions");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->LoadClientLibrary(GameLibraryPath("client.so").c_str()));
		ASSERT_TRUE(m_pHost->InitClientLibrary());
		Run("map test_room\nclient_connect alice\nclient_activate 1\nsv_cheats 1\n");
		ASSERT_TRUE(m_pHost->IsLevelActive());
		const std::string printed = Run((std::string("closecaption ") + closeCaption + "\n").c_str());
		EXPECT_EQ(printed.find("Unknown command"), std::string::npos) << printed;
		m_pHost->RunTicks(10);
		Run("client_command 1 ent_fire room_door Open\n");
		m_pHost->RunTicks(60);
		for (const CHostJournal::Entry *entry : m_pHost->GetJournal().OfKind("sound"))
		{
			if (entry->Field("event") == "start")
				m_Sounds.push_back(entry);
		}
		for (const CHostJournal::Entry *entry : m_pHost->GetJournal().OfKind("usermsg"))
		{
			if (entry->Field("name") == "CloseCaption")
				m_Captions.push_back(entry);
		}
	}

	std::vector<const CHostJournal::Entry *> m_Sounds;
	std::vector<const CHostJournal::Entry *> m_Captions;
};

TEST_F(Captions, SwitchedOnOneCaptionPerCaptionedSound)
{
	OpenDoor("1");
	// The CRC-32 of each lower-case sound name, in the message's byte order.
	const char *const hashes[] = {
		"0d4947d9", // doorsound.null
		"b54f07ad", // doorsound.defaultmove
		"d80f7f13", // doorsound.defaultarrive
	};
	ASSERT_EQ(m_Sounds.size(), 3u);
	ASSERT_EQ(m_Captions.size(), 3u);
	for (size_t i = 0; i < 3; ++i)
	{
		SCOPED_TRACE(m_Sounds[i]->Field("wave"));
		EXPECT_EQ(m_Captions[i]->m_nTick, m_Sounds[i]->m_nTick);
		EXPECT_EQ(m_Captions[i]->m_Recipients, std::vector<int>{1});
		EXPECT_EQ(m_Captions[i]->Field("data").substr(0, 8), hashes[i]);
	}
}

TEST_F(Captions, SwitchedOffNone)
{
	OpenDoor("0");
	EXPECT_EQ(m_Sounds.size(), 3u);
	EXPECT_TRUE(m_Captions.empty());
}
} // namespace
