// The entities drawn into a scratch pad: players and other entities in
// their colours, the labels the flags ask for, and the world left to the
// engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/util/scratchpad3d.h"
#include "memoryfilesystem.h"
#include "server/mapents/worldscratchpad.h"
#include "server/player/baseplayer.h"

namespace
{
// An engine that notes the flags of each world drawing it is asked for.
class CDrawingEngine : public CFakeEngine
{
public:
	void DrawMapToScratchPad(IScratchPad3D *pad, unsigned long flags) override
	{
		// The flags are noted so that a test can check both the number of world drawings and what
		// each was asked for. The point stands in for the map and must not count as a box edge:
		// the case with flag 0x1 alone expects no lines.
		m_MapDraws.push_back(flags);
		pad->ScratchPadDrawPoint(ScratchPadVertex(), 1.0f);
	}
	std::vector<unsigned long> m_MapDraws;
};

class ScratchPadEntitiesTest : public EntityTest<CDrawingEngine>
{
protected:
	// The tests read the commands back through Commands(), so automatic flushing is turned off.
	ScratchPadEntitiesTest() : m_Pad("entities.pad", &m_FileSystem) { m_Pad.ScratchPadSetAutoFlush(false); }

	std::vector<std::string> Described() const
	{
		std::vector<std::string> lines;
		for (const CScratchPad3D::CBaseCommand *command : m_Pad.Commands())
			lines.push_back(ScratchPadDescribeCommand(*command));
		return lines;
	}
	// The red, green and blue of a line's first vertex, as written.
	static Vector LineColour(const CScratchPad3D::CBaseCommand &line)
	{
		CUtlVector<unsigned char> bytes;
		CScratchPad3D::EncodeCommand(line, bytes);
		float rgb[3];
		// One type byte and the 12 bytes of the vertex position come before the colour, so red
		// starts at byte 13. That offset is not aligned for a float, hence the copy.
		std::memcpy(rgb, &bytes[1 + 12], sizeof(rgb));
		return Vector(rgb[0], rgb[1], rgb[2]);
	}

	// Declared before the pad, which takes its address: members are built in this order and
	// destroyed in reverse, so the file system outlives the pad.
	CMemoryFileSystem m_FileSystem;
	CScratchPad3D m_Pad;
};

TEST_F(ScratchPadEntitiesTest, PlayersAndEntitiesInTheirColoursWithTheLabelsAsked)
{
	CBasePlayer *player = Make<CBasePlayer>("player");
	CBaseEntity *crate = Make<CBaseEntity>("info_target", "crate");
	crate->CollisionProp()->SetCollisionBox(Vector(-8, -8, 0), Vector(8, 8, 16));

	struct Case
	{
		// As the cases below show, 0x1 draws the world, 0x2 players, 0x4 other entities, 0x8 adds
		// the class label and 0x10 the edict label.
		int flags;
		int boxes;
		// Points into the strings built below, which therefore have to outlive the loop.
		const char *firstLabel; // null: no label
		int mapDraws;
	};
	const std::string crateClass = "class: " + std::string(crate->GetClassname());
	const std::string playerEdict = "edict: " + std::to_string(player->EntityIndex());
	// With both label flags there is one text, edict first, and not two separate ones.
	const std::string both = playerEdict + ", class: " + player->GetClassname();
	for (const Case &c : {Case{0x2, 1, nullptr, 0}, Case{0x4 | 0x8, 1, crateClass.c_str(), 0},
			 Case{0x2 | 0x10, 1, playerEdict.c_str(), 0}, Case{0x2 | 0x8 | 0x10, 1, both.c_str(), 0},
			 Case{0x1, 0, nullptr, 1}, Case{0x1 | 0x2 | 0x4, 2, nullptr, 1}})
	{
		// The pad and the engine's notes both accumulate, so each case starts by emptying them.
		m_Pad.ScratchPadClear();
		m_Engine.m_MapDraws.clear();
		ScratchPadDrawEntities(&m_Pad, c.flags);
		const std::vector<std::string> lines = Described();
		ASSERT_FALSE(lines.empty());
		EXPECT_EQ(lines[0], "renderstate 0 0") << c.flags;
		int lineCount = 0;
		std::vector<std::string> texts;
		for (const std::string &line : lines)
		{
			lineCount += line == "line";
			if (line.rfind("text ", 0) == 0)
				texts.push_back(line);
		}
		// A box is drawn as its 12 edges, so the last case, with the player and the crate, gives
		// 24 lines.
		EXPECT_EQ(lineCount, 12 * c.boxes) << c.flags;
		if (c.firstLabel)
		{
			ASSERT_EQ(texts.size(), 1u) << c.flags;
			EXPECT_EQ(texts[0], "text \"" + std::string(c.firstLabel) + "\"");
		}
		else
		{
			EXPECT_TRUE(texts.empty()) << c.flags;
		}
		ASSERT_EQ(m_Engine.m_MapDraws.size(), static_cast<size_t>(c.mapDraws));
		if (c.mapDraws)
		{
			EXPECT_EQ(m_Engine.m_MapDraws[0], 0u) << "the world is drawn with flags 0";
		}
	}

	// Colours: orange players, blue others.
	m_Pad.ScratchPadClear();
	ScratchPadDrawEntities(&m_Pad, 0x2);
	// Command 0 is the render state, so the first edge of the box is command 1.
	EXPECT_EQ(LineColour(*m_Pad.Commands()[1]), Vector(1.0f, 0.5f, 0.0f));
	m_Pad.ScratchPadClear();
	ScratchPadDrawEntities(&m_Pad, 0x4);
	EXPECT_EQ(LineColour(*m_Pad.Commands()[1]), Vector(0.3f, 0.3f, 1.0f));
}

TEST_F(ScratchPadEntitiesTest, TheBoxIsTheWorldCollisionBoxAndTheLabelSitsAtItsCentre)
{
	CBaseEntity *crate = Make<CBaseEntity>("info_target", "crate");
	crate->SetAbsoluteOrigin(Vector(100, 0, 0));
	crate->CollisionProp()->SetCollisionBox(Vector(-8, -8, 0), Vector(8, 8, 16));
	ScratchPadDrawEntity(&m_Pad, 0x8, crate, Vector(1, 1, 1));
	// Drawing a single entity adds no render state: 12 edges come first and the label is command
	// 12.
	ASSERT_EQ(m_Pad.Commands().Count(), 13);
	CUtlVector<unsigned char> text;
	CScratchPad3D::EncodeCommand(*m_Pad.Commands()[12], text);
	// type, length, the text with its zero, then the parameters: position at 20,
	// letter width at 52.
	const int length = static_cast<int>(std::strlen("class: info_target")) + 1;
	float position[3];
	float letterWidth;
	// The text is 18 characters and its zero, so length is 19 and the parameters start at byte 24:
	// the position is read at 44 and the letter width at 76.
	std::memcpy(position, &text[1 + 4 + length + 20], sizeof(position));
	std::memcpy(&letterWidth, &text[1 + 4 + length + 52], sizeof(letterWidth));
	// The centre of the box is (0, 0, 8) relative to the crate, and the crate's origin adds 100 to
	// x.
	EXPECT_EQ(Vector(position[0], position[1], position[2]), Vector(100, 0, 8));
	EXPECT_EQ(letterWidth, 2.0f);
}
} // namespace
