#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "server/core/gameinterface.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "spewcapture.h"

namespace
{
// A block whose header data and body are fixed texts (written as bare
// bytes); on restore it reads back as many bytes as it wrote, so a block
// read from the wrong place shows other bytes. Every call is logged.
class CTextBlockHandler : public CDefSaveRestoreBlockHandler
{
public:
	CTextBlockHandler(std::string name, std::string header, std::string body, std::vector<std::string> &log)
		: m_Name(std::move(name)), m_Header(std::move(header)), m_Body(std::move(body)), m_Log(log)
	{
	}

	const char *GetBlockName() override { return m_Name.c_str(); }
	void PreSave(CSaveRestoreBuffer *buffer) override
	{
		m_pPreSaveBuffer = buffer;
		Log("PreSave");
	}
	void Save(ISave *save) override
	{
		Log("Save");
		if (!m_Body.empty())
			save->WriteData(m_Body.data(), static_cast<int>(m_Body.size()));
	}
	void WriteSaveHeaders(ISave *save) override
	{
		Log("WriteSaveHeaders");
		if (!m_Header.empty())
			save->WriteData(m_Header.data(), static_cast<int>(m_Header.size()));
	}
	void PostSave() override { Log("PostSave"); }
	void PreRestore() override { Log("PreRestore"); }
	void ReadRestoreHeaders(IRestore *restore) override
	{
		Log("ReadRestoreHeaders");
		m_ReadHeader = Read(restore, static_cast<int>(m_Header.size()) + m_nExtraHeaderRead);
	}
	void Restore(IRestore *restore, bool createPlayers) override
	{
		Log(createPlayers ? "Restore(players)" : "Restore");
		m_ReadBody = Read(restore, m_nBodyRead >= 0 ? m_nBodyRead : static_cast<int>(m_Body.size()));
	}
	void PostRestore() override { Log("PostRestore"); }

	std::string m_Name;
	std::string m_Header;
	std::string m_Body;
	int m_nExtraHeaderRead = 0;  // reads beyond its header data (into whatever follows)
	int m_nBodyRead = -1;        // bytes of the body it reads; -1: all
	CSaveRestoreBuffer *m_pPreSaveBuffer = nullptr;
	std::string m_ReadHeader = "<none>";
	std::string m_ReadBody = "<none>";

private:
	void Log(const char *phase) { m_Log.push_back(m_Name + ":" + phase); }
	static std::string Read(IRestore *restore, int size)
	{
		std::string text(static_cast<size_t>(size), '\0');
		if (size)
			restore->ReadData(text.data(), size, 0);
		return text;
	}

	std::vector<std::string> &m_Log;
};

// A save as the engine keeps it: the bodies are written first, the header
// area after them; the saved file holds the header area followed by the
// bodies, which is how a restore reads them.
struct SavedGame
{
	std::vector<char> data;
	std::vector<const char *> symbols;
	int headerAreaSize = 0;
};

class SaveRestoreBlockSetTest : public testing::Test
{
protected:
	SavedGame SaveWith(ISaveRestoreBlockSet &set)
	{
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(65536);
		EXPECT_NE(buffer, nullptr);
		SavedGame saved;
		{
			set.PreSave(buffer);
			CSave save(buffer);
			set.Save(&save);
			const int bodies = save.GetWritePos();
			set.WriteSaveHeaders(&save);
			const int end = save.GetWritePos();
			set.PostSave();
			EXPECT_FALSE(save.HasFailed());

			saved.headerAreaSize = end - bodies;
			saved.data.assign(buffer->m_pBaseData + bodies, buffer->m_pBaseData + end);
			saved.data.insert(saved.data.end(), buffer->m_pBaseData, buffer->m_pBaseData + bodies);
		}
		saved.symbols.assign(buffer->m_pSymbols, buffer->m_pSymbols + buffer->m_nSymbolCount);
		FreeSaveRestoreBuffer(buffer);
		return saved;
	}

	// A buffer whose data are exactly the saved bytes.
	CSaveRestoreBuffer *Load(const SavedGame &saved)
	{
		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(static_cast<int>(saved.data.size()));
		memcpy(buffer->m_pBaseData, saved.data.data(), saved.data.size());
		for (size_t i = 0; i < saved.symbols.size(); ++i)
			buffer->m_pSymbols[i] = saved.symbols[i];
		return buffer;
	}

	// Runs every restore phase; answers the position after the headers.
	int RestoreWith(ISaveRestoreBlockSet &set, const SavedGame &saved, bool createPlayers = false)
	{
		CSaveRestoreBuffer *buffer = Load(saved);
		CRestore restore(buffer);
		set.PreRestore();
		set.ReadRestoreHeaders(&restore);
		const int afterHeaders = restore.GetReadPos();
		set.Restore(&restore, createPlayers);
		m_nAfterBodies = restore.GetReadPos();
		set.PostRestore();
		FreeSaveRestoreBuffer(buffer);
		return afterHeaders;
	}

	CFakeEngine m_Engine;
	std::vector<std::string> m_Log;
	int m_nAfterBodies = -1;
};
} // namespace

TEST_F(SaveRestoreBlockSetTest, EveryPhaseRoundTripsAndEachHandlerGetsOnlyItsOwnBlock)
{
	CSaveRestoreBlockSet set("Test");
	EXPECT_STREQ(set.GetBlockName(), "Test");
	CTextBlockHandler first("Entities", "entity-header", "entity body", m_Log);
	CTextBlockHandler second("Physics", "", "physics body bytes", m_Log);
	CTextBlockHandler third("AI", "ai-hdr", "", m_Log);  // its empty body ends the data
	first.m_nExtraHeaderRead = 3;
	second.m_nBodyRead = 4;  // leaves the rest of its body unread
	third.m_nBodyRead = 4;   // reads at the end of the data: nothing is there
	set.AddBlockHandler(&first);
	set.AddBlockHandler(&second);
	set.AddBlockHandler(&third);

	const SavedGame saved = SaveWith(set);
	EXPECT_NE(first.m_pPreSaveBuffer, nullptr);
	const std::vector<std::string> savePhases = {"Entities:PreSave", "Physics:PreSave", "AI:PreSave", "Entities:Save",
		"Physics:Save", "AI:Save", "Entities:WriteSaveHeaders", "Physics:WriteSaveHeaders", "AI:WriteSaveHeaders",
		"Entities:PostSave", "Physics:PostSave", "AI:PostSave"};
	EXPECT_EQ(m_Log, savePhases);

	// The header area begins with its own size and the bodies' size.
	int32 sizes[2];
	memcpy(sizes, saved.data.data(), sizeof(sizes));
	EXPECT_EQ(sizes[0], saved.headerAreaSize);
	EXPECT_EQ(sizes[1], static_cast<int32>(saved.data.size()) - saved.headerAreaSize);

	m_Log.clear();
	const int afterHeaders = RestoreWith(set, saved, true);
	const std::vector<std::string> restorePhases = {"Entities:PreRestore", "Physics:PreRestore", "AI:PreRestore",
		"Entities:ReadRestoreHeaders", "Physics:ReadRestoreHeaders", "AI:ReadRestoreHeaders",
		"Entities:Restore(players)", "Physics:Restore(players)", "AI:Restore(players)", "Entities:PostRestore",
		"Physics:PostRestore", "AI:PostRestore"};
	EXPECT_EQ(m_Log, restorePhases);

	for (CTextBlockHandler *handler : {&first, &second, &third})
		EXPECT_EQ(handler->m_ReadHeader.substr(0, handler->m_Header.size()), handler->m_Header) << handler->m_Name;
	EXPECT_EQ(first.m_ReadBody, "entity body");
	EXPECT_EQ(second.m_ReadBody, "phys");
	EXPECT_EQ(third.m_ReadBody, std::string(4, '\0'));
	// Whatever the handlers read, the headers end at the first body and the
	// bodies at the end of the data.
	EXPECT_EQ(afterHeaders, saved.headerAreaSize);
	EXPECT_EQ(m_nAfterBodies, static_cast<int>(saved.data.size()));
}

TEST_F(SaveRestoreBlockSetTest, ASaveThatFillsTheBufferEndsAtItsEnd)
{
	CSaveRestoreBlockSet set("Game");
	CTextBlockHandler handler("Entities", "header", "body", m_Log);
	set.AddBlockHandler(&handler);
	const int size = static_cast<int>(SaveWith(set).data.size());

	// The same save into a data area of exactly its size: after the table
	// is rewritten the position goes back to the very end.
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(size);
	set.PreSave(buffer);
	CSave save(buffer);
	set.Save(&save);
	set.WriteSaveHeaders(&save);
	EXPECT_EQ(save.GetWritePos(), size);
	EXPECT_FALSE(save.HasFailed());
	set.PostSave();
	FreeSaveRestoreBuffer(buffer);
}

TEST_F(SaveRestoreBlockSetTest, OnlyBlocksOfExactlyTheHandlersNameAreRestored)
{
	const std::string longName(40, 'L');
	CSaveRestoreBlockSet saving("Game");
	CTextBlockHandler savedLower("physics", "lower-h", "lower-b", m_Log);
	CTextBlockHandler savedOnly("Orphan", "orphan-h", "orphan-b", m_Log);
	CTextBlockHandler savedLong(longName, "long-h", "long-b", m_Log);
	CTextBlockHandler savedKept("Kept", "kept-h", "kept-b", m_Log);
	for (CTextBlockHandler *handler : {&savedLower, &savedOnly, &savedLong, &savedKept})
		saving.AddBlockHandler(handler);
	const SavedGame saved = SaveWith(saving);

	// The restoring set has other handlers: one whose name differs in case,
	// one the save lacks, the over-long name, and one that matches.
	CSaveRestoreBlockSet restoring("Game");
	CTextBlockHandler upper("PHYSICS", "lower-h", "lower-b", m_Log);
	CTextBlockHandler added("Added", "added-h", "added-b", m_Log);
	CTextBlockHandler longHandler(longName, "long-h", "long-b", m_Log);
	CTextBlockHandler kept("Kept", "kept-h", "kept-b", m_Log);
	for (CTextBlockHandler *handler : {&upper, &added, &longHandler, &kept})
		restoring.AddBlockHandler(handler);

	m_Log.clear();
	RestoreWith(restoring, saved);
	for (CTextBlockHandler *handler : {&upper, &added, &longHandler})
	{
		EXPECT_EQ(handler->m_ReadHeader, "<none>") << handler->m_Name;
		EXPECT_EQ(handler->m_ReadBody, "<none>") << handler->m_Name;
	}
	EXPECT_EQ(kept.m_ReadHeader, "kept-h");
	EXPECT_EQ(kept.m_ReadBody, "kept-b");
	// Handlers without a block still take part in the restore's start and end.
	EXPECT_EQ(m_Log.front(), "PHYSICS:PreRestore");
	EXPECT_EQ(m_Log.back(), "Kept:PostRestore");
}

TEST_F(SaveRestoreBlockSetTest, AnEmptySetWritesTwelveBytes)
{
	CSaveRestoreBlockSet set("Game");
	const SavedGame saved = SaveWith(set);
	EXPECT_EQ(saved.headerAreaSize, 12);
	ASSERT_EQ(saved.data.size(), 12u);
	int32 words[3];
	memcpy(words, saved.data.data(), sizeof(words));
	EXPECT_EQ(words[0], 12);
	EXPECT_EQ(words[1], 0);
	EXPECT_EQ(words[2], 0);
	EXPECT_EQ(RestoreWith(set, saved), 12);
}

TEST_F(SaveRestoreBlockSetTest, RemovingKeepsTheOrderAndIgnoresStrangers)
{
	CSaveRestoreBlockSet set("Game");
	CTextBlockHandler a("A", "", "", m_Log), b("B", "", "", m_Log), c("C", "", "", m_Log), stranger("S", "", "", m_Log);
	set.AddBlockHandler(&a);
	set.AddBlockHandler(&b);
	set.AddBlockHandler(&c);
	set.AddBlockHandler(&a);
	set.RemoveBlockHandler(&stranger);
	EXPECT_EQ(set.GetBlockHandlerCount(), 4);
	set.RemoveBlockHandler(&a);
	ASSERT_EQ(set.GetBlockHandlerCount(), 3);
	EXPECT_EQ(set.GetBlockHandler(0), &b);
	EXPECT_EQ(set.GetBlockHandler(1), &c);
	EXPECT_EQ(set.GetBlockHandler(2), &a);
}

// ---------------------------------------------------------------------------
// Damaged saves: the table of contents is written by hand.

namespace
{
struct TableCase
{
	const char *what;
	int32 headerAreaSize;  // -1: the true size
	int32 bodiesSize;      // -1: the true size
	int32 keptLocBody;     // -1: the true position
	int32 keptLocHeader;   // -1: the true position
	bool keptRestored;
	const char *message;
};

// The blocks "Kept" (header "kh", body "kb") and "Other" (header "oh",
// body "ob"), with the sizes and positions the case gives.
SavedGame WriteTable(const TableCase &c, const char *keptName)
{
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	CSave save(buffer);
	CUtlVector<SaveRestoreBlockHeader_t> headers;
	headers.SetCount(2);
	memset(headers.Base(), 0, sizeof(SaveRestoreBlockHeader_t) * 2);
	memcpy(headers[0].szName, keptName, strlen(keptName) < 32 ? strlen(keptName) + 1 : 32);
	strcpy(headers[1].szName, "Other");
	CUtlVectorDataOps<SaveRestoreBlockHeader_t> ops;
	const SaveRestoreFieldInfo info = {&headers, nullptr, nullptr};

	// A first pass finds the table's size (zero fields are not written, so
	// the body positions must be final; header positions are never zero).
	headers[0].locBody = c.keptLocBody != -1 ? c.keptLocBody : 0;
	headers[1].locBody = 2;
	headers[0].locHeader = 1000;
	headers[1].locHeader = 1000;
	int32 placeholder = 0;
	save.WriteInt(&placeholder, 1);
	save.WriteInt(&placeholder, 1);
	ops.Save(info, &save);
	const int tableEnd = save.GetWritePos();
	headers[0].locHeader = c.keptLocHeader != -1 ? c.keptLocHeader : tableEnd;
	headers[1].locHeader = tableEnd + 2;

	const int32 headerAreaSize = c.headerAreaSize != -1 ? c.headerAreaSize : tableEnd + 4;
	const int32 bodiesSize = c.bodiesSize != -1 ? c.bodiesSize : 4;
	save.SetWritePos(0);
	save.WriteInt(&headerAreaSize, 1);
	save.WriteInt(&bodiesSize, 1);
	ops.Save(info, &save);
	EXPECT_EQ(save.GetWritePos(), tableEnd);
	save.WriteData("khohkbob", 8);

	SavedGame saved;
	saved.headerAreaSize = tableEnd + 4;
	saved.data.assign(buffer->m_pBaseData, buffer->m_pBaseData + save.GetWritePos());
	saved.symbols.assign(buffer->m_pSymbols, buffer->m_pSymbols + buffer->m_nSymbolCount);
	FreeSaveRestoreBuffer(buffer);
	return saved;
}
} // namespace

TEST_F(SaveRestoreBlockSetTest, DamagedTablesAreReportedAndNeverReadOutsideTheData)
{
	const TableCase cases[] = {
		{"sound", -1, -1, -1, -1, true, nullptr},
		{"header area shorter than the table", 8, -1, -1, -1, false, "damaged block table"},
		{"negative bodies", -1, -5, -1, -1, false, "damaged block table"},
		{"bodies beyond the data", -1, 100000, -1, -1, false, "damaged block table"},
		{"header area beyond the data", 0x7FFFFFF0, -1, -1, -1, false, "damaged block table"},
		{"body position beyond the bodies", -1, -1, 5, -1, false, "\"Kept\" has damaged positions"},
		{"negative body position", -1, -1, -3, -1, false, "\"Kept\" has damaged positions"},
		{"header position inside the table", -1, -1, -1, 4, false, "\"Kept\" has damaged positions"},
		{"header position beyond the area", -1, -1, -1, 5000, false, "\"Kept\" has damaged positions"},
	};
	for (const TableCase &c : cases)
	{
		const SavedGame saved = WriteTable(c, "Kept");
		CSaveRestoreBlockSet set("Game");
		CTextBlockHandler kept("Kept", "kh", "kb", m_Log);
		CTextBlockHandler other("Other", "oh", "ob", m_Log);
		set.AddBlockHandler(&kept);
		set.AddBlockHandler(&other);

		CSpewCapture capture;
		RestoreWith(set, saved);
		EXPECT_EQ(kept.m_ReadBody == "kb" && kept.m_ReadHeader == "kh", c.keptRestored) << c.what;
		if (c.message)
			EXPECT_NE(capture.Text(SPEW_WARNING).find(c.message), std::string::npos) << c.what << ": " << capture.Text();
		else
			EXPECT_EQ(capture.Text(), "") << c.what;
		// A damaged header costs only its own block.
		const bool tableSound = !c.message || strstr(c.message, "table") == nullptr;
		EXPECT_EQ(other.m_ReadBody == "ob" && other.m_ReadHeader == "oh", tableSound) << c.what;
	}
}

TEST_F(SaveRestoreBlockSetTest, UnterminatedSavedNamesAreCutNotOverrun)
{
	const TableCase sound = {"sound", -1, -1, -1, -1, true, nullptr};
	const std::string longName(32, 'N');
	const SavedGame saved = WriteTable(sound, longName.c_str());

	CSaveRestoreBlockSet set("Game");
	CTextBlockHandler full(longName, "kh", "kb", m_Log);
	CTextBlockHandler cut(longName.substr(0, 31), "kh", "kb", m_Log);
	set.AddBlockHandler(&full);
	set.AddBlockHandler(&cut);
	RestoreWith(set, saved);
	EXPECT_EQ(full.m_ReadBody, "<none>");
	EXPECT_EQ(cut.m_ReadBody, "kb");
}

// ---------------------------------------------------------------------------
// The server's saved-game slots drive the server's set.

TEST_F(SaveRestoreBlockSetTest, ServerSlotsDriveTheGameSet)
{
	CTextBlockHandler handler("SlotTest", "slot-h", "slot-b", m_Log);
	g_pGameSaveRestoreBlockSet->AddBlockHandler(&handler);

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	g_ServerGameDLL.PrepareSave(buffer);
	g_ServerGameDLL.SaveBlocks(buffer);
	const int bodies = buffer->GetPosition();
	g_ServerGameDLL.WriteBlockHeaders(buffer);
	const int end = buffer->GetPosition();
	EXPECT_EQ(m_Log, (std::vector<std::string>{"SlotTest:PreSave", "SlotTest:Save", "SlotTest:WriteSaveHeaders",
						 "SlotTest:PostSave"}));
	SavedGame saved;
	saved.data.assign(buffer->m_pBaseData + bodies, buffer->m_pBaseData + end);
	saved.data.insert(saved.data.end(), buffer->m_pBaseData, buffer->m_pBaseData + bodies);
	saved.symbols.assign(buffer->m_pSymbols, buffer->m_pSymbols + buffer->m_nSymbolCount);
	FreeSaveRestoreBuffer(buffer);

	m_Log.clear();
	CSaveRestoreBuffer *loaded = Load(saved);
	g_ServerGameDLL.ReadBlockHeaders(loaded);
	g_ServerGameDLL.RestoreBlocks(loaded, true);
	FreeSaveRestoreBuffer(loaded);
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(&handler);

	EXPECT_EQ(m_Log, (std::vector<std::string>{"SlotTest:PreRestore", "SlotTest:ReadRestoreHeaders",
						 "SlotTest:Restore(players)", "SlotTest:PostRestore"}));
	EXPECT_EQ(handler.m_ReadHeader, "slot-h");
	EXPECT_EQ(handler.m_ReadBody, "slot-b");
}
