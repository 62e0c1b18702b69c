// The template store: instance names, the connection fix-up a point template
// asks for, and the saved block (round trip and damaged data).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entitytest.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/mapents/pointtemplate.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
class CTemplateProbe : public CBaseEntity
{
};
REGISTER_ENTITY_FACTORY(test_template_probe, CTemplateProbe);
REGISTER_ENTITY_FACTORY(test_point_template, CPointTemplate);
} // namespace

// The store, the instance counter and template_debug are globals, so they are reset before and
// after each test. Otherwise store indexes would not start at 0 and markers would take an earlier
// test's counter.
class TemplatesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		RemoveAllTemplates();
		g_iCurrentTemplateInstance = 0;
		template_debug.SetIntValue(0);
	}
	void TearDown() override
	{
		RemoveAllTemplates();
		g_iCurrentTemplateInstance = 0;
		template_debug.SetIntValue(0);
		EntityTest::TearDown();
	}
	// Registers an entity named name with the text; its store index.
	int Register(const char *name, const char *text)
	{
		CTemplateProbe *probe = Make<CTemplateProbe>("test_template_probe", name);
		return RegisterTemplateEntity(probe, text, static_cast<int>(strlen(text)));
	}
	// A point template over the store indexes.
	CPointTemplate *PointTemplate(std::initializer_list<int> indexes, int spawnflags = 0)
	{
		CPointTemplate *point = Make<CPointTemplate>("test_point_template", "maker");
		for (int index : indexes)
		{
			// Indexes are taken as given, so a test can pass ones the store does not hold. The
			// rest of the record stays zeroed.
			template_t record = {};
			record.iTemplateIndex = index;
			point->m_hTemplates.AddToTail(record);
		}
		point->m_spawnflags = spawnflags;
		return point;
	}
	// The index must be in the store: TemplateMapDataByIndex answers null outside it, and a
	// std::string cannot be built from null.
	static std::string Text(int index) { return TemplateMapDataByIndex(index); }
};

TEST_F(TemplatesTest, InstanceMarkersTakeTheCounter)
{
	// A marker is an ampersand with four zeros: one follows name and two follow x. The &12b has
	// another form and must come through unchanged.
	const int index = Register("name", "\"targetname\" \"name&0000\" \"target\" \"a&12b\" \"other\" \"x&0000&0000\" }");
	g_iCurrentTemplateInstance = 7;
	EXPECT_STREQ(TemplateFixedMapData(index), "\"targetname\" \"name&0007\" \"target\" \"a&12b\" \"other\" \"x&0007&0007\" }");
	// The store keeps its markers; the next copy starts from them again.
	EXPECT_EQ(Text(index), "\"targetname\" \"name&0000\" \"target\" \"a&12b\" \"other\" \"x&0000&0000\" }");
	g_iCurrentTemplateInstance = 12;
	EXPECT_STREQ(TemplateFixedMapData(index), "\"targetname\" \"name&0012\" \"target\" \"a&12b\" \"other\" \"x&0012&0012\" }");
}

TEST_F(TemplatesTest, CountersAbove9999WrapAndMarkersKeepTheirLength)
{
	const int index = Register("name", "\"targetname\" \"name&0000\" }");
	// A marker has room for four digits, so the counter is taken modulo 10000: 10007 becomes 0007,
	// and the text stays as long as it was.
	g_iCurrentTemplateInstance = 10007;
	EXPECT_STREQ(TemplateFixedMapData(index), "\"targetname\" \"name&0007\" }");
	g_iCurrentTemplateInstance = 9999;
	EXPECT_STREQ(TemplateFixedMapData(index), "\"targetname\" \"name&9999\" }");
	// A negative counter wraps upwards instead of printing a sign: -3 + 10000 gives 9997.
	g_iCurrentTemplateInstance = -3;
	EXPECT_STREQ(TemplateFixedMapData(index), "\"targetname\" \"name&9997\" }");
}

TEST_F(TemplatesTest, IndexesOutsideTheStoreAnswerNothing)
{
	Register("one", "\"targetname\" \"one\" }");
	EXPECT_EQ(TemplateCount(), 1);
	// With one template stored only index 0 is valid, so these are one below, the first one past
	// the end, and one far beyond.
	for (int index : {-1, 1, 1000})
	{
		EXPECT_FALSE(TemplateNeedsEntityIOFixup(index));
		EXPECT_EQ(TemplateMapDataByIndex(index), nullptr);
		EXPECT_EQ(TemplateMapDataLength(index), 0);
		EXPECT_EQ(TemplateFixedMapData(index), nullptr);
	}
}

TEST_F(TemplatesTest, ConnectionsToTemplatesGetInstanceNames)
{
	// A connection value lists target, input, parameter, delay and number of firings. Two of the
	// three OnPressed values name door1, which is registered below; lamp is in no template.
	const int button = Register("button1",
		"\"classname\" \"func_button\" \"targetname\" \"button1\" \"OnPressed\" \"door1,Open,,0,-1\" "
		"\"OnPressed\" \"door1,Close,,2,-1\" \"OnPressed\" \"lamp,TurnOn,,0,-1\" }");
	const int door = Register("door1", "\"classname\" \"func_door\" \"targetname\" \"door1\" \"speed\" \"100\" }");
	FixupTemplateConnections(PointTemplate({button, door}));

	EXPECT_EQ(Text(button),
		"\"classname\" \"func_button\" \"targetname\" \"button1\" \"OnPressed\" \"door1&0000,Open,,0,-1\" "
		"\"OnPressed\" \"door1&0000,Close,,2,-1\" \"OnPressed\" \"lamp,TurnOn,,0,-1\" }")
		<< "every occurrence, in place; names outside the template kept";
	// The target's own name gets the same marker as the connections to it, so one counter value
	// gives both sides the same name and each copy's button opens its own door.
	EXPECT_EQ(Text(door), "\"classname\" \"func_door\" \"targetname\" \"door1&0000\" \"speed\" \"100\" }");
	EXPECT_TRUE(TemplateNeedsEntityIOFixup(button));
	EXPECT_TRUE(TemplateNeedsEntityIOFixup(door));

	g_iCurrentTemplateInstance = 3;
	EXPECT_NE(std::string(TemplateFixedMapData(button)).find("\"door1&0003,Open,,0,-1\""), std::string::npos);
	EXPECT_NE(std::string(TemplateFixedMapData(door)).find("\"targetname\" \"door1&0003\""), std::string::npos);
}

TEST_F(TemplatesTest, DebugPrintsEveryConnectionFound)
{
	const int button =
		Register("button1", "\"targetname\" \"button1\" \"OnPressed\" \"door1,Open,,0,-1\" }");
	const int door = Register("door1", "\"targetname\" \"door1\" }");
	template_debug.SetIntValue(1);
	// Capturing starts after the registrations, so the whole text compared below comes from the
	// fix-up. The 0 and the 1 in it are the store indexes of button and door.
	CSpewCapture spew;
	FixupTemplateConnections(PointTemplate({button, door}));
	EXPECT_EQ(spew.Text(), "Template Connection Found: Key OnPressed (\"door1\") in entity named \"button1\"(0) matches "
						   "entity 1's targetname\n");
}

TEST_F(TemplatesTest, KeepingNamesChangesNothing)
{
	const char *buttonText = "\"targetname\" \"button1\" \"OnPressed\" \"door1,Open,,0,-1\" }";
	const char *doorText = "\"targetname\" \"door1\" }";
	const int button = Register("button1", buttonText);
	const int door = Register("door1", doorText);
	// With this flag a pair of texts that would otherwise be linked keeps its plain names, and
	// neither is marked for fix-up, so all copies share the names.
	FixupTemplateConnections(PointTemplate({button, door}, SF_POINTTEMPLATE_DONTFIXUP));
	EXPECT_EQ(Text(button), buttonText);
	EXPECT_EQ(Text(door), doorText);
	EXPECT_FALSE(TemplateNeedsEntityIOFixup(button));
	EXPECT_FALSE(TemplateNeedsEntityIOFixup(door));
}

TEST_F(TemplatesTest, RecordsOutsideTheStoreAreSkipped)
{
	const int door = Register("door1", "\"targetname\" \"door1\" }");
	// Neither 42 nor -1 is in the store, so door1 is the only usable record. No connection points
	// to it, and a name gets a marker only when one does.
	FixupTemplateConnections(PointTemplate({42, door, -1}));
	EXPECT_EQ(Text(door), "\"targetname\" \"door1\" }");
}

// Runs the store's save handler on one memory buffer. The body starts at position 0 and the
// headers follow it; m_nHeaders remembers where they begin, because Restore has to read them
// before the body.
class TemplateBlockTest : public TemplatesTest
{
protected:
	void SetUp() override
	{
		TemplatesTest::SetUp();
		m_pBuffer = InitSaveRestoreBuffer(16384);
		ASSERT_NE(m_pBuffer, nullptr);
	}
	void TearDown() override
	{
		FreeSaveRestoreBuffer(m_pBuffer);
		TemplatesTest::TearDown();
	}
	// Writes the block: the headers after the body, as the block set does.
	void Save()
	{
		ISaveRestoreBlockHandler *handler = GetTemplateSaveRestoreBlockHandler();
		CSave save(m_pBuffer);
		handler->Save(&save);
		m_nHeaders = save.GetWritePos();
		handler->WriteSaveHeaders(&save);
	}
	void Restore()
	{
		ISaveRestoreBlockHandler *handler = GetTemplateSaveRestoreBlockHandler();
		// The headers come first because they carry the version that decides whether the body is
		// read at all.
		m_pBuffer->SetPosition(m_nHeaders);
		CRestore headers(m_pBuffer);
		handler->ReadRestoreHeaders(&headers);
		m_pBuffer->SetPosition(0);
		CRestore restore(m_pBuffer);
		handler->Restore(&restore, false);
	}
	// A block with one template whose described text size is the given one.
	void SaveDamaged(int16 count, int32 mapDataLength)
	{
		CSave save(m_pBuffer);
		// Written by hand in the order the handler reads: counter, count, then for each template
		// its data record, name and text.
		int32 counter = 4;
		save.WriteInt(&counter);
		save.WriteShort(&count);
		if (count > 0)
		{
			TemplateEntityData_t data = {};
			data.iMapDataLength = mapDataLength;
			save.WriteAll(&data, &TemplateEntityData_t::m_DataMap);
			save.WriteString("name");
			save.WriteString("\"targetname\" \"name\" }");
		}
		m_nHeaders = save.GetWritePos();
		GetTemplateSaveRestoreBlockHandler()->WriteSaveHeaders(&save);
	}

	CSaveRestoreBuffer *m_pBuffer = nullptr;
	int m_nHeaders = 0;
};

TEST_F(TemplateBlockTest, TheStoreComesBackWithTheCounter)
{
	const int button = Register("button1", "\"targetname\" \"button1\" \"OnPressed\" \"door1,Open,,0,-1\" }");
	const int door = Register("door1", "\"targetname\" \"door1\" }");
	FixupTemplateConnections(PointTemplate({button, door}));
	g_iCurrentTemplateInstance = 21;
	const std::string buttonText = Text(button);
	const int buttonLength = TemplateMapDataLength(button);
	Save();

	RemoveAllTemplates();
	g_iCurrentTemplateInstance = 0;
	Restore();
	ASSERT_EQ(TemplateCount(), 2);
	EXPECT_EQ(g_iCurrentTemplateInstance, 21);
	EXPECT_EQ(Text(0), buttonText);
	EXPECT_EQ(Text(1), "\"targetname\" \"door1&0000\" }");
	EXPECT_EQ(TemplateMapDataLength(0), buttonLength);
	EXPECT_TRUE(TemplateNeedsEntityIOFixup(0));
	EXPECT_STREQ(TemplateFixedMapData(1), "\"targetname\" \"door1&0021\" }");
}

TEST_F(TemplateBlockTest, ABlockOfAnotherVersionLeavesTheStore)
{
	Register("kept", "\"targetname\" \"kept\" }");
	CSave save(m_pBuffer);
	// The buffer holds only a header with another version number. Restore must stop there, since
	// position 0 holds no body to read.
	const int16 version = 2;
	save.WriteShort(&version);
	m_nHeaders = 0;
	Restore();
	EXPECT_EQ(TemplateCount(), 1);
}

TEST_F(TemplateBlockTest, TextSizesTheDataCannotHoldFailTheRestore)
{
	// The text really takes 22 bytes with its terminator. Zero and a negative number are no size,
	// and 1 << 30 is 1073741824 bytes, far more than the 16384 of the buffer.
	for (int32 length : {0, -5, 1 << 30})
	{
		// The old template shows that a failed restore still empties the store, since the count
		// drops from 1 to 0.
		Register("old", "\"targetname\" \"old\" }");
		m_pBuffer->SetPosition(0);
		SaveDamaged(1, length);
		CSpewCapture spew;
		Restore();
		EXPECT_EQ(TemplateCount(), 0) << length;
		EXPECT_EQ(spew.Text(), "Templates: saved template 0 has a text size of " + std::to_string(length) +
								   " bytes; no template is restored\n");
	}
}

TEST_F(TemplateBlockTest, NegativeCountsFailTheRestore)
{
	SaveDamaged(-2, 0);
	CSpewCapture spew;
	Restore();
	EXPECT_EQ(TemplateCount(), 0);
	EXPECT_EQ(spew.Text(), "Templates: the saved block claims -2 templates; none is restored\n");
}
